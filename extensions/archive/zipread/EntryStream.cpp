#include "archive/zipread/EntryStream.h"

#include <algorithm>

#include "archive/zipformat/ZipRecords.h"

namespace {

constexpr uint32_t kInputSize = 16384;

}  // namespace

EntryStream::~EntryStream() { Close(); }

ZipResult EntryStream::Open(unzFile zip, const unz_file_info64& info, const std::optional<std::string>& password) {
  Close();
  const bool encrypted = (info.flag & kFlagEncrypted) != 0;
  if ((info.compression_method != kMethodStored && info.compression_method != kMethodDeflated) ||
      (info.flag & kFlagStrongEncryption))
    return kZipCodecFailed;
  // A stored entry holds its bytes as they are, after the encryption header.
  if (info.compression_method == kMethodStored &&
      info.compressed_size != info.uncompressed_size + (encrypted ? ZipCipher::kHeaderSize : 0))
    return kZipCodecFailed;
  // Raw: minizip positions and bounds the stored bytes, the decoding is ours.
  if (unzOpenCurrentFile2(zip, nullptr, nullptr, 1) != UNZ_OK) return kZipCodecFailed;
  zip_ = zip;
  method_ = static_cast<uint32_t>(info.compression_method);
  expectedCrc_ = static_cast<uint32_t>(info.crc);
  expectedSize_ = info.uncompressed_size;
  if (encrypted) {
    cipher_.emplace(password.value_or(std::string()));
    // With a data descriptor the CRC is not known when the header is made:
    // the check byte is then the high byte of the DOS time.
    checkByte_ = static_cast<uint8_t>((info.flag & kFlagDataDescriptor) ? (info.dosDate >> 8) & 0xFF
                                                                         : expectedCrc_ >> 24);
  }
  headerChecked_ = !encrypted;
  crc_ = static_cast<uint32_t>(crc32(0, nullptr, 0));
  if (method_ == kMethodDeflated) {
    if (inflateInit2(&inflater_, -MAX_WBITS) != Z_OK) {
      Close();
      return kZipCodecFailed;
    }
    inflating_ = true;
    input_.resize(kInputSize);
  }
  return kZipOk;
}

void EntryStream::Close() {
  if (inflating_) inflateEnd(&inflater_);
  if (zip_ != nullptr) unzCloseCurrentFile(zip_);
  zip_ = nullptr;
  inflater_ = z_stream{};
  inflating_ = inputEnded_ = streamEnded_ = finished_ = headerChecked_ = false;
  cipher_.reset();
  total_ = 0;
}

ZipResult EntryStream::Read(uint8_t* out, uint32_t capacity, uint32_t* produced) {
  *produced = 0;
  if (zip_ == nullptr) return kZipCodecFailed;
  if (finished_) return kZipOk;
  if (!headerChecked_) {
    const ZipResult header = CheckEncryptionHeader();
    if (header != kZipOk) return header;
  }
  const ZipResult result =
      method_ == kMethodStored ? ReadStored(out, capacity, produced) : ReadDeflated(out, capacity, produced);
  if (result != kZipOk) return result;
  crc_ = static_cast<uint32_t>(crc32(crc_, out, *produced));
  total_ += *produced;
  const bool atEnd = method_ == kMethodStored ? total_ == expectedSize_ : streamEnded_;
  return atEnd ? Verify() : kZipOk;
}

ZipResult EntryStream::CheckEncryptionHeader() {
  uint8_t header[ZipCipher::kHeaderSize];
  uint32_t have = 0;
  while (have < sizeof header) {
    uint32_t got = 0;
    const ZipResult result = ReadRaw(header + have, sizeof header - have, &got);
    if (result != kZipOk) return result;
    if (got == 0) return kZipCodecFailed;
    have += got;
  }
  if (header[ZipCipher::kHeaderSize - 1] != checkByte_) return kZipWrongPassword;
  headerChecked_ = true;
  return kZipOk;
}

ZipResult EntryStream::ReadRaw(uint8_t* buffer, uint32_t size, uint32_t* got) {
  const int n = unzReadCurrentFile(zip_, buffer, size);
  if (n < 0) return kZipCodecFailed;
  *got = static_cast<uint32_t>(n);
  if (cipher_)
    for (uint32_t i = 0; i < *got; ++i) buffer[i] = cipher_->Decrypt(buffer[i]);
  return kZipOk;
}

ZipResult EntryStream::ReadStored(uint8_t* out, uint32_t capacity, uint32_t* produced) {
  const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(capacity, expectedSize_ - total_));
  while (*produced < wanted) {
    uint32_t got = 0;
    const ZipResult result = ReadRaw(out + *produced, wanted - *produced, &got);
    if (result != kZipOk) return result;
    if (got == 0) return kZipCodecFailed;  // the archive ends inside the entry
    *produced += got;
  }
  return kZipOk;
}

ZipResult EntryStream::ReadDeflated(uint8_t* out, uint32_t capacity, uint32_t* produced) {
  const ZipResult result = Inflate(out, capacity, produced);
  if (result != kZipOk) return result;
  // All announced bytes are out but the stream has not said so yet: run it to
  // its end, so that a block of exactly the entry's size completes the entry.
  if (!streamEnded_ && total_ + *produced >= expectedSize_) {
    uint8_t excess;
    uint32_t extra = 0;
    const ZipResult tail = Inflate(&excess, 1, &extra);
    if (tail != kZipOk) return tail;
    if (extra != 0 || !streamEnded_) return BadData();  // longer than announced
  }
  return kZipOk;
}

// Inflates until `capacity` bytes are out or the stream ends. Once all stored
// bytes are consumed the inflater may still hold output of its last block:
// only a stream that needs input it cannot get is cut short.
ZipResult EntryStream::Inflate(uint8_t* out, uint32_t capacity, uint32_t* produced) {
  while (*produced < capacity && !streamEnded_) {
    if (inflater_.avail_in == 0 && !inputEnded_) {
      uint32_t got = 0;
      const ZipResult result = ReadRaw(input_.data(), kInputSize, &got);
      if (result != kZipOk) return result;
      inputEnded_ = got == 0;
      inflater_.next_in = input_.data();
      inflater_.avail_in = got;
    }
    inflater_.next_out = out + *produced;
    inflater_.avail_out = capacity - *produced;
    const int rc = inflate(&inflater_, Z_NO_FLUSH);
    *produced = capacity - inflater_.avail_out;
    if (rc == Z_STREAM_END)
      streamEnded_ = true;
    else if (rc == Z_BUF_ERROR && inputEnded_)
      return kZipCodecFailed;  // the data ends before the stream does
    else if (rc != Z_OK)
      return BadData();
  }
  return kZipOk;
}

// The check byte lets one wrong password in 256 through; its data then fails
// here, and is reported as what it most likely is.
ZipResult EntryStream::BadData() const { return cipher_ ? kZipWrongPassword : kZipCodecFailed; }

ZipResult EntryStream::Verify() {
  if (total_ != expectedSize_ || crc_ != expectedCrc_) return BadData();
  finished_ = true;
  return kZipOk;
}
