/*
 * Opens an archive file, accepts it only after searching its tail backwards for an end record, and
 * then serves it to minizip through static callbacks. Functions puts these callbacks into
 * minizip's table, and the object itself travels as the stream pointer, so Open must have
 * succeeded before minizip starts. Seeks change position_ alone; ReadAt sets the file pointer anew
 * for each access, and small reads go through the block in ahead_.
 */
#include "archive/zipread/ArchiveInput.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/zipformat/LittleEndian.h"
#include "archive/zipformat/ZipRecords.h"

namespace {

constexpr uint32_t kMaxCommentSize = 0xFFFF;
// The end record lies within the last 22 + 65535 bytes, the zip64 locator
// directly in front of it.
constexpr uint32_t kTailSize = kZip64LocatorSize + kEndRecordSize + kMaxCommentSize;
constexpr uint64_t kMaxArchiveSize = 0xFFFFFFFF;

}  // namespace

ArchiveInput::~ArchiveInput() { Close(); }

ZipResult ArchiveInput::Open(const char* path) {
  Close();
  if (path == nullptr || *path == '\0') return kZipOpenFailed;
  file_ = platform::CreateFileA(path, platform::GENERIC_READ, platform::FILE_SHARE_READ, nullptr,
                                platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == platform::INVALID_HANDLE_VALUE) return kZipOpenFailed;
  platform::DWORD high = 0;
  const platform::DWORD low = platform::GetFileSize(file_, &high);
  size_ = uint64_t{high} << 32 | low;
  // HasReadableEndRecord comes last because it reads through file_ and relies on a valid size_.
  if (platform::GetFileType(file_) != platform::FILE_TYPE_DISK || low == platform::INVALID_FILE_SIZE ||
      size_ > kMaxArchiveSize || !HasReadableEndRecord()) {
    Close();
    return kZipOpenFailed;
  }
  return kZipOk;
}

void ArchiveInput::Close() {
  if (file_ != platform::INVALID_HANDLE_VALUE) platform::CloseHandle(file_);
  file_ = platform::INVALID_HANDLE_VALUE;
  // Emptying the read-ahead block matters when the object is opened again: otherwise bytes of the
  // previous file would answer reads at the same offsets.
  size_ = position_ = aheadStart_ = 0;
  aheadLength_ = 0;
  failed_ = false;
}

int64_t ArchiveInput::ReadAt(uint64_t offset, uint8_t* buffer, uint32_t size) {
  platform::LONG high = static_cast<platform::LONG>(offset >> 32);
  // INVALID_SET_FILE_POINTER can also be the low half of a real position, so it counts as a
  // failure only together with an error code.
  if (platform::SetFilePointer(file_, static_cast<platform::LONG>(offset), &high, platform::FILE_BEGIN) ==
          platform::INVALID_SET_FILE_POINTER &&
      platform::GetLastError() != platform::ERROR_SUCCESS)
    return -1;
  platform::DWORD got = 0;
  if (!platform::ReadFile(file_, buffer, size, &got, nullptr)) return -1;
  return got;
}

// The last end-record signature must start a whole record (a cut archive
// would otherwise read as an empty one), and the archive must not be zip64: no
// zip64 locator in front of the record, no record field set to all ones.
bool ArchiveInput::HasReadableEndRecord() {
  const uint32_t tail = static_cast<uint32_t>(std::min<uint64_t>(size_, kTailSize));
  std::vector<uint8_t> bytes(tail);
  if (tail < 4 || ReadAt(size_ - tail, bytes.data(), tail) != tail) return false;
  // The decrement in the condition makes the unsigned index run from tail - 4 down to 0. For a
  // bare 22-byte record it starts at 18 and meets the signature at 0.
  for (uint32_t at = tail - 4 + 1; at-- > 0;) {
    if (ReadLE32(&bytes[at]) != kEndRecordSignature) continue;
    if (tail - at < kEndRecordSize) return false;
    const uint8_t* end = &bytes[at];
    if (ReadLE16(end + 8) == 0xFFFF || ReadLE16(end + 10) == 0xFFFF || ReadLE32(end + 12) == 0xFFFFFFFF ||
        ReadLE32(end + 16) == 0xFFFFFFFF)
      return false;
    // The tail is long enough for this look: with a 65535-byte comment the record starts at 65577
    // - 65557 = 20, and a locator would fill bytes 0 to 19.
    return at < kZip64LocatorSize || ReadLE32(&bytes[at - kZip64LocatorSize]) != kZip64LocatorSignature;
  }
  return false;
}

zlib_filefunc64_def ArchiveInput::Functions() {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenStream;
  functions.zread_file = ReadStream;
  functions.zwrite_file = WriteStream;
  functions.ztell64_file = TellStream;
  functions.zseek64_file = SeekStream;
  functions.zclose_file = CloseStream;
  functions.zerror_file = StreamError;
  functions.opaque = nullptr;
  return functions;
}

voidpf ArchiveInput::OpenStream(voidpf, const void* input, int) {
  // minizip hands on the path given to unzOpen2_64, which is this object; its file is already
  // open, so opening only rewinds.
  auto* self = static_cast<ArchiveInput*>(const_cast<void*>(input));
  self->position_ = 0;
  return self;
}

// minizip reads the directory records a few bytes at a time: small reads are
// served from a block read ahead, large ones go to the file directly.
uLong ArchiveInput::ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* self = static_cast<ArchiveInput*>(stream);
  auto* out = static_cast<uint8_t*>(buffer);
  uLong done = 0;
  // A refill adds nothing to `done`; the next round copies from the block. With bytes 0 to 4095
  // held, a 46-byte read at 4090 copies 6 bytes, refills from 4096 and copies the other 40.
  while (done < size) {
    const uint64_t at = self->position_ + done;
    if (at >= self->aheadStart_ && at < self->aheadStart_ + self->aheadLength_) {
      const uLong n = std::min<uLong>(size - done, self->aheadStart_ + self->aheadLength_ - at);
      std::memcpy(out + done, self->ahead_ + (at - self->aheadStart_), n);
      done += n;
      continue;
    }
    const bool small = size - done < sizeof self->ahead_;
    uint8_t* target = small ? self->ahead_ : out + done;
    const int64_t n = self->ReadAt(at, target, small ? uint32_t{sizeof self->ahead_} : uint32_t(size - done));
    if (n < 0) {
      self->failed_ = true;
      break;
    }
    // The end of the file gives a short count without setting failed_, so StreamError reports only
    // real read errors.
    if (n == 0) break;
    if (small) {
      self->aheadStart_ = at;
      self->aheadLength_ = static_cast<uint32_t>(n);
    } else {
      done += static_cast<uLong>(n);
    }
  }
  self->position_ += done;
  return done;
}

uLong ArchiveInput::WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ArchiveInput::TellStream(voidpf, voidpf stream) { return static_cast<ArchiveInput*>(stream)->position_; }

long ArchiveInput::SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* self = static_cast<ArchiveInput*>(stream);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = self->position_; break;
    case ZLIB_FILEFUNC_SEEK_END: base = self->size_; break;
    default: return -1;
  }
  const uint64_t target = base + offset;
  // The end itself is a valid target, which lets minizip find the file size by seeking there and
  // asking for the position.
  if (target > self->size_) return -1;
  self->position_ = target;
  return 0;
}

int ArchiveInput::CloseStream(voidpf, voidpf) { return 0; }  // the reader closes the file itself

int ArchiveInput::StreamError(voidpf, voidpf stream) { return static_cast<ArchiveInput*>(stream)->failed_ ? 1 : 0; }
