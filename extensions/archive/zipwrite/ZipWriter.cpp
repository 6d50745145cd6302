#include "archive/zipwrite/ZipWriter.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "archive/zipformat/ZipEntry.h"

std::atomic<ZipResult> LastWriterResult{kZipOk};

namespace {

// Names ending in these (from their last ".", any case) are archives already:
// they are stored, not deflated.
constexpr const char* kStoredExtensions[] = {".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};

bool StoredByExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const char* extension = name.c_str() + dot;
  for (const char* stored : kStoredExtensions) {
    if (strcasecmp(extension, stored) == 0) return true;
  }
  return false;
}

// The stored form of an entry name: "/" separators, a folder ending in "/".
ZipResult EntryName(const char* given, bool folder, std::string* name) {
  if (given == nullptr || given[0] == '\0') return kZipBadArgument;
  *name = given;
  for (char& c : *name) {
    if (c == '\\') c = '/';
  }
  if (folder && name->back() != '/') name->push_back('/');
  if (name->size() > static_cast<size_t>(kZipNameMaxLength)) return kZipBadArgument;
  return kZipOk;
}

// The deflate option bits of the general-purpose flags: fast for levels 1
// and 2, maximum for level 8.
uint16_t CompressionOptionFlags(int32_t level) {
  if (level <= 2) return kFlagFastCompression;
  return level >= 8 ? kFlagMaximumCompression : 0;
}

// Kind of the entries AddEmpty makes; never a kind callers pass.
constexpr int32_t kEmptyEntryKind = -1;

ZipResult Store(ZipResult result) {
  LastWriterResult = result;
  return result;
}

}  // namespace

ZipResult ZipWriter::Create(const char* target, uint32_t length, const char* password, int32_t kind) {
  if (output_.IsOpen()) return kZipAlreadyOpen;
  ZipResult result;
  if (kind == kZipDataFile) {
    if (target == nullptr || target[0] == '\0') return kZipBadArgument;
    result = output_.CreateFile(target);
  } else if (kind == kZipDataMemory) {
    result = output_.CreateMemory(length);
  } else {
    return kZipBadArgument;
  }
  if (result == kZipOk && password != nullptr) password_ = password;
  return result;
}

int32_t ZipWriter::ReadInput(uint8_t* dst, uint32_t size_bytes) { return input_.Read(dst, size_bytes); }

void ZipWriter::WriteOutput(const uint8_t* src, uint32_t size_bytes) { Write(src, size_bytes); }

bool ZipWriter::Write(const uint8_t* data, uint32_t size) {
  if (encrypting_) {
    if (encryption_buffer_.size() < size) encryption_buffer_.resize(2 * size_t{size});
    for (uint32_t i = 0; i < size; i++) encryption_buffer_[i] = cipher_->Encrypt(data[i]);
    data = encryption_buffer_.data();
  }
  return output_.Write(data, size);
}

bool ZipWriter::WriteRecord(const std::vector<uint8_t>& record) {
  return Write(record.data(), static_cast<uint32_t>(record.size()));
}

ZipResult ZipWriter::OpenInput(const void* source, uint32_t length, int32_t kind) {
  switch (kind) {
    case kZipDataFile:
      if (source == nullptr) return kZipBadArgument;
      return input_.OpenFile(static_cast<const char*>(source));
    case kZipDataMemory:
      return input_.OpenMemory(source, length);
    case kZipDataFolder:
      input_.OpenFolder();
      return kZipOk;
    case kEmptyEntryKind:
      input_.OpenEmpty();
      return kZipOk;
    default:
      return kZipBadArgument;
  }
}

void ZipWriter::StartEntry(ZipWriterEntry& entry, const std::string& name, uint16_t method, bool encrypt) {
  int64_t announced = input_.announced_size();
  entry.flags = encrypt ? kFlagDataDescriptor | kFlagEncrypted : kFlagDataDescriptor;
  // Names are UTF-8 here; readers take a name without this bit as code page 437.
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (!ascii) entry.flags |= kFlagUtf8Name;
  entry.method = method;
  entry.dos_time = input_.dos_time();
  entry.crc = 0;
  // The sizes known before the data: what a stored entry will take, nothing
  // for a deflated one; 0xFFFFFFFF for an input of unknown size.
  if (method == kMethodStored) {
    entry.compressed_size = static_cast<uint32_t>(announced);
    if (encrypt && announced >= 0) entry.compressed_size += kEncryptionHeaderSize;
  } else {
    entry.compressed_size = 0;
  }
  entry.uncompressed_size = static_cast<uint32_t>(announced);
  entry.name = name;
  entry.name_length = static_cast<uint16_t>(name.size());
  entry.local_flags = entry.flags;
  entry.external_attributes = input_.external_attributes();
  entry.local_header_offset = static_cast<uint32_t>(Position());
  SetTimestampBlocks(entry, input_.times());
}

// Traditional encryption: keys from the password, then a header of random
// bytes whose last byte is the check byte readers test the password with
// (the high byte of the DOS time, as the entry has a data descriptor).
void ZipWriter::WriteEncryptionHeader(const ZipWriterEntry& entry, bool encrypt) {
  if (!encrypt) return;
  cipher_ = std::make_unique<ZipCipher>(password_);
  uint8_t header[kEncryptionHeaderSize];
  random_->Fill(header, kEncryptionHeaderSize);
  header[kEncryptionHeaderSize - 1] = static_cast<uint8_t>(entry.dos_time >> 8);
  for (uint8_t& b : header) b = cipher_->Encrypt(b);
  output_.Write(header, kEncryptionHeaderSize);
  written_ += kEncryptionHeaderSize;
}

// Writes the entry's data; returns false when the compressor failed.
bool ZipWriter::CompressEntry(ZipWriterEntry& entry, int32_t level, uint64_t* compressed_bytes) {
  *compressed_bytes = 0;
  if (entry.method == kMethodDeflated) {
    if (engine_ == nullptr) engine_ = std::make_unique<DeflateEngine>();
    *compressed_bytes = engine_->DeflateEntry(*this, buffer_, level);
    if (engine_->ErrorMessage() != nullptr) return false;
    entry.flags |= CompressionOptionFlags(level);
    return true;
  }
  int32_t n;
  while ((n = input_.Read(buffer_.data(), static_cast<uint32_t>(buffer_.size()))) > 0) {
    Write(buffer_.data(), static_cast<uint32_t>(n));
    *compressed_bytes += static_cast<uint32_t>(n);
  }
  return true;
}

// Brings the local header up to date: rewritten in place on an output that
// can be positioned (unless encrypted), else a data descriptor follows.
ZipResult ZipWriter::FinishLocalHeader(ZipWriterEntry& entry, bool encrypt, uint32_t first_compressed_size) {
  std::vector<uint8_t> record;
  if (output_.Seekable() && !encrypt) {
    if ((entry.flags & kFlagEncrypted) == 0) entry.flags &= static_cast<uint16_t>(~kFlagDataDescriptor);
    entry.local_flags = entry.flags;
    AppendLocalHeader(record, entry);
    if (ZipResult r = output_.Seek(entry.local_header_offset - output_.Offset()); r != kZipOk) return r;
    if (!WriteRecord(record)) return kZipWriteFailed;
    if (ZipResult r = output_.Seek(static_cast<uint32_t>(written_)); r != kZipOk) return r;
    return kZipOk;
  }
  if (entry.method == kMethodStored && entry.compressed_size != first_compressed_size) return kZipStoredSizeChanged;
  AppendDataDescriptor(record, entry);
  WriteRecord(record);
  written_ += kDataDescriptorSize;
  entry.flags = entry.local_flags;
  return kZipOk;
}

// ALGORITHM: an add writes the local header with what is known before the
// data (sizes of a stored input, no CRC-32), then the optional encryption
// header and the data, and finally completes the header: rewritten in place
// when possible, else through a data descriptor behind the data. The entry is
// listed for the central directory only when all of it was written.
ZipResult ZipWriter::Add(const char* entry_name, const void* source, uint32_t length, int32_t kind, int32_t level) {
  if (kind == kEmptyEntryKind) return kZipBadArgument;
  return AddOpened(entry_name, kind, source, length, level);
}

ZipResult ZipWriter::AddEmpty(const char* entry_name) {
  return AddOpened(entry_name, kEmptyEntryKind, nullptr, 0, 0);
}

ZipResult ZipWriter::AddOpened(const char* entry_name, int32_t kind, const void* source, uint32_t length,
                               int32_t level) {
  if (output_.Error() != kZipOk) return kZipWriterFailed;
  if (directory_written_) return kZipDirectoryWritten;
  if (entries_.size() >= kZipMaxEntries) return kZipBadArgument;

  bool folder = kind == kZipDataFolder;
  bool encrypt = !password_.empty() && !folder;
  std::string name;
  if (ZipResult r = EntryName(entry_name, folder, &name); r != kZipOk) return r;
  bool stored = folder || kind == kEmptyEntryKind || StoredByExtension(name);
  uint16_t method = stored ? kMethodStored : kMethodDeflated;
  if (ZipResult r = OpenInput(source, length, kind); r != kZipOk) return r;

  ZipWriterEntry entry;
  StartEntry(entry, name, method, encrypt);
  uint32_t first_compressed_size = entry.compressed_size;
  std::vector<uint8_t> record;
  AppendLocalHeader(record, entry);
  if (!WriteRecord(record)) {
    input_.Close();
    return output_.Error();
  }
  written_ += record.size();

  WriteEncryptionHeader(entry, encrypt);
  uint64_t compressed_bytes = 0;
  encrypting_ = encrypt;
  bool compressed = folder || CompressEntry(entry, level, &compressed_bytes);
  encrypting_ = false;

  input_.Close();
  ZipResult result = kZipOk;
  if (!compressed) {
    result = kZipWriteFailed;
  } else if (input_.too_large()) {
    result = kZipBadArgument;
  } else if (input_.announced_size() >= 0 &&
             static_cast<uint64_t>(input_.announced_size()) != input_.bytes_read()) {
    result = kZipSizeMismatch;
  }
  written_ += compressed_bytes;
  CheckPosition();
  if (output_.Error() != kZipOk) return output_.Error();
  if (result != kZipOk) return result;

  entry.compressed_size = static_cast<uint32_t>(compressed_bytes + (encrypt ? kEncryptionHeaderSize : 0));
  entry.crc = input_.crc();
  entry.uncompressed_size = static_cast<uint32_t>(input_.bytes_read());
  if (ZipResult r = FinishLocalHeader(entry, encrypt, first_compressed_size); r != kZipOk) return r;
  CheckPosition();
  if (output_.Error() != kZipOk) return output_.Error();
  entries_.push_back(std::move(entry));
  return kZipOk;
}

// The next local header or the central directory must start where a 32-bit
// offset reaches; past that the archive cannot go on.
void ZipWriter::CheckPosition() {
  if (Position() > kZip32Max) output_.MarkFailed(kZipWriteFailed);
}

ZipResult ZipWriter::WriteCentralDirectory() {
  uint64_t start = written_;
  bool failed = Position() > kZip32Max;  // the directory's offset would not fit
  std::vector<uint8_t> record;
  for (const ZipWriterEntry& entry : entries_) {
    if (failed) break;
    record.clear();
    AppendCentralHeader(record, entry);
    if (!WriteRecord(record)) failed = true;
    written_ += record.size();
  }
  uint16_t count = static_cast<uint16_t>(entries_.size());
  entries_.clear();
  if (failed) return kZipWriteFailed;

  record.clear();
  AppendEndRecord(record, count, static_cast<uint32_t>(written_ - start), static_cast<uint32_t>(output_.Offset() + start));
  if (!WriteRecord(record)) return kZipWriteFailed;
  written_ += kEndRecordSize;
  return kZipOk;
}

ZipResult ZipWriter::Memory(const uint8_t** address, uint32_t* length) {
  if (!output_.IsMemory()) return kZipNotInMemory;
  ZipResult result = kZipOk;
  if (!directory_written_) result = WriteCentralDirectory();
  directory_written_ = true;
  if (address != nullptr) *address = output_.Memory();
  if (length != nullptr) *length = static_cast<uint32_t>(written_);
  if (result != kZipOk) return result;
  return output_.Error();
}

ZipResult ZipWriter::Close() {
  ZipResult result = kZipOk;
  if (!directory_written_) result = WriteCentralDirectory();
  directory_written_ = true;
  output_.Close();
  return result;
}

ZipWriter* WriterCreate(const char* target, uint32_t length, const char* password, int32_t kind) {
  auto writer = std::make_unique<ZipWriter>();
  ZipResult result = writer->Create(target, length, password, kind);
  Store(result);
  return result == kZipOk ? writer.release() : nullptr;
}

ZipResult ZipWriterAdd(ZipWriter* handle, const char* entry_name, const void* source, uint32_t length, int32_t kind,
                       int32_t level) {
  if (handle == nullptr) return Store(kZipBadArgument);
  return Store(handle->Add(entry_name, source, length, kind, level));
}

ZipResult ZipWriterAddFile(ZipWriter* handle, const char* entry_name, const char* path, int32_t level) {
  return ZipWriterAdd(handle, entry_name, path, 0, kZipDataFile, level);
}

ZipResult ZipWriterAddMemory(ZipWriter* handle, const char* entry_name, const void* data, uint32_t length,
                             int32_t level) {
  return ZipWriterAdd(handle, entry_name, data, length, kZipDataMemory, level);
}

ZipResult ZipWriterAddFolder(ZipWriter* handle, const char* entry_name) {
  return ZipWriterAdd(handle, entry_name, nullptr, 0, kZipDataFolder, 0);
}

ZipResult ZipWriterAddEmpty(ZipWriter* handle, const char* entry_name) {
  if (handle == nullptr) return Store(kZipBadArgument);
  return Store(handle->AddEmpty(entry_name));
}

ZipResult WriterMemory(ZipWriter* handle, const uint8_t** address, uint32_t* length) {
  if (handle == nullptr) return Store(kZipBadArgument);
  return Store(handle->Memory(address, length));
}

ZipResult WriterClose(ZipWriter* handle) {
  if (handle == nullptr) return Store(kZipBadArgument);
  ZipResult result = handle->Close();
  delete handle;
  return Store(result);
}
