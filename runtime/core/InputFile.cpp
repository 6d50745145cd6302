/*
 * Reads typed values and blocks from a file or from memory through one interface. The base class
 * builds words and dwords out of ReadByte, and arrays out of Read, which the buffered file reader
 * and the memory reader supply themselves. The file reader keeps an absolute position, a
 * read-ahead buffer and an optional range of the file; the memory reader walks a cursor through
 * one block. A reader must be given its source by an open, attach or alloc call before it can
 * deliver data.
 */
#include <algorithm>
#include <cstring>

#include "runtime/core/ErrorCodes.h"
#include "runtime/core/FileApi.h"
#include "runtime/core/FileNames.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/core/Memory.h"
#include "runtime/core/WideText.h"

using namespace korvex;
using platform::HANDLE;
using platform::INVALID_HANDLE_VALUE;


namespace {
bool array_bytes(int32_t count, uint32_t unit, uint32_t& bytes) {
  // The product is formed in 64 bits: 0x40000000 dwords would need 2^32 bytes and are refused,
  // where a 32-bit product would wrap to 0.
  if (count < 0 || uint64_t(count) * unit > 0xFFFFFFFFu) return false;
  bytes = uint32_t(count) * unit;
  return true;
}

template <typename T>
void reverse_each(T* values, int32_t count) {
  // Swaps each value in place. File bytes 12 34, loaded on a little-endian machine as 0x3412,
  // become 0x1234.
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* b = reinterpret_cast<uint8_t*>(values + i);
    std::reverse(b, b + sizeof(T));
  }
}
}  // namespace

// ---- CInputFile: the shared typed reads; the rest report a read error.

void* CInputFile::operator new(size_t bytes) noexcept {
  void* block = nullptr;
  // Because this operator is noexcept, a null result makes the new expression yield null without
  // running a constructor; New therefore returns null when memory is short.
  return bytes <= 0xFFFFFFFFu && MemAlloc(uint32_t(bytes), &block) ? block : nullptr;
}
void CInputFile::operator delete(void* block) noexcept { FreeAndNull(&block); }

CInputFile::~CInputFile() = default;
// Destroys the object and returns its memory through the class's own operator delete, so it is
// meant for objects made with new, not for locals or members.
void CInputFile::Delete() { delete this; }
uint32_t CInputFile::Read(void*, uint32_t, uint32_t* count) {
  if (count) *count = 0;
  return ErrRead;
}
uint32_t CInputFile::ReadExact(void*, uint32_t) { return ErrRead; }
uint32_t CInputFile::ReadByte(uint8_t*) { return ErrRead; }

// Least significant byte first. If the second byte is missing, the first has still been consumed
// and *out is left as it was.
uint32_t CInputFile::ReadWord(uint16_t* out) {
  uint8_t lo, hi;
  if (uint32_t s = ReadByte(&lo)) return s;
  if (uint32_t s = ReadByte(&hi)) return s;
  *out = uint16_t(lo | hi << 8);
  return ErrNone;
}

// The first byte is the high one: 12 34 gives 0x1234.
uint32_t CInputFile::ReadWordBE(uint16_t* out) {
  uint8_t hi, lo;
  if (uint32_t s = ReadByte(&hi)) return s;
  if (uint32_t s = ReadByte(&lo)) return s;
  *out = uint16_t(lo | hi << 8);
  return ErrNone;
}

// The low word comes first, so 78 56 34 12 gives 0x12345678.
uint32_t CInputFile::ReadDword(uint32_t* out) {
  uint16_t lo, hi;
  if (uint32_t s = ReadWord(&lo)) return s;
  if (uint32_t s = ReadWord(&hi)) return s;
  *out = uint32_t(lo) | uint32_t(hi) << 16;
  return ErrNone;
}

uint32_t CInputFile::ReadDwordBE(uint32_t* out) {
  uint16_t hi, lo;
  if (uint32_t s = ReadWordBE(&hi)) return s;
  if (uint32_t s = ReadWordBE(&lo)) return s;
  *out = uint32_t(lo) | uint32_t(hi) << 16;
  return ErrNone;
}

uint32_t CInputFile::ReadLong(uint32_t* out) { return ReadDword(out); }
uint32_t CInputFile::ReadLongBE(uint32_t* out) { return ReadDwordBE(out); }

uint32_t CInputFile::ReadWords(uint16_t* buffer, int32_t count) {
  uint32_t bytes, got;
  if (!array_bytes(count, 2, bytes)) return ErrRead;
  // The bytes go straight into the array, so the values appear in the machine's own byte order,
  // unlike ReadWord, which assembles them.
  return Read(buffer, bytes, &got);
}

uint32_t CInputFile::ReadDwords(uint32_t* buffer, int32_t count) {
  uint32_t bytes, got;
  if (!array_bytes(count, 4, bytes)) return ErrRead;
  return Read(buffer, bytes, &got);
}

uint32_t CInputFile::ReadLongs(uint32_t* buffer, int32_t count) { return ReadDwords(buffer, count); }

uint32_t CInputFile::ReadWordsBE(uint16_t* buffer, int32_t count) {
  const uint32_t status = ReadWords(buffer, count);
  // Swapped after a complete read only; after an error, whatever arrived is still in file order.
  if (status == ErrNone) reverse_each(buffer, count);
  return status;
}

uint32_t CInputFile::ReadDwordsBE(uint32_t* buffer, int32_t count) {
  const uint32_t status = ReadDwords(buffer, count);
  if (status == ErrNone) reverse_each(buffer, count);
  return status;
}

uint32_t CInputFile::ReadLongsBE(uint32_t* buffer, int32_t count) { return ReadDwordsBE(buffer, count); }
uint32_t CInputFile::Tell() { return 0; }
uint32_t CInputFile::GetSize() { return 0; }
uint32_t CInputFile::Seek(int32_t, int32_t) { return 0; }
uint32_t CInputFile::AttachHandle(HANDLE) { return ErrRead; }
HANDLE CInputFile::Detach() { return INVALID_HANDLE_VALUE; }

void* CInputFile::ReadAlloc(uint32_t size) {
  if (size == 0) return nullptr;
  void* block = nullptr;
  if (!MemAlloc(size, &block)) return nullptr;
  // All or nothing: a short read frees the block, and the pointer cleared by FreeAndNull is what
  // the caller gets.
  if (ReadExact(block, size) != ErrNone) FreeAndNull(&block);
  return block;
}

// Matches the ReadAlloc above. The memory reader has its own pair, so a block must go back to the
// reader it came from.
void CInputFile::FreeAlloc(void* block) { FreeAndNull(&block); }
const char* CInputFile::GetFileNameA() { return nullptr; }
const char16_t* CInputFile::GetFileNameW() { return nullptr; }

// ---- CInputBufFile

CInputBufFile::~CInputBufFile() {
  void* block = buffer;
  FreeAndNull(&block);
  // Names are recorded when a file is opened by path, so holding one marks the handle as the
  // reader's to close. A reader that was only ever given a handle leaves it open.
  if ((wide_name || ansi_name) && handle != INVALID_HANDLE_VALUE) platform::CloseHandle(handle);
  free_names();
}

CInputBufFile* CInputBufFile::New() { return new CInputBufFile(); }

void CInputBufFile::free_names() { FreeFileNames(&wide_name, &ansi_name); }

// Limits reading to length bytes from start; a length of 0 sets no limit on reads. The range is
// stored even for an invalid handle, which is accepted without an error.
uint32_t CInputBufFile::AttachRange(HANDLE file, uint32_t start, uint32_t length) {
  range_start = start;
  range_length = length;
  if (file == INVALID_HANDLE_VALUE) return ErrNone;
  // The buffer is allocated on first use and kept for later files. This happens before the handle
  // is stored, so a failure here leaves the previous handle in place.
  if (!buffer) {
    void* block = nullptr;
    if (!MemAlloc(kInputBufferBytes, &block)) return ErrNoMemory;
    buffer = static_cast<uint8_t*>(block);
  }
  handle = file;
  // The position counts from the start of the file, not of the range; Tell subtracts range_start.
  position = start;
  FileSeek(file, int32_t(start));
  cursor = buffer;
  left = 0;
  return ErrNone;
}

uint32_t CInputBufFile::AttachHandle(HANDLE file) {
  range_start = range_length = 0;
  if (file == INVALID_HANDLE_VALUE) return ErrNone;
  if (!buffer) {
    void* block = nullptr;
    if (!MemAlloc(kInputBufferBytes, &block)) return ErrNoMemory;
    buffer = static_cast<uint8_t*>(block);
  }
  handle = file;
  range_start = position = FileTell(file);
  range_length = platform::GetFileSize(file, nullptr);
  cursor = buffer;
  left = 0;
  return ErrNone;
}

template <typename Char>
uint32_t CInputBufFile::open(const Char* path, bool ranged, uint32_t start, uint32_t length) {
  HANDLE file;
  if constexpr (sizeof(Char) == 1)
    file = platform::CreateFileA(path, platform::GENERIC_READ, platform::FILE_SHARE_READ, nullptr,
                                 platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
  else
    file = CreateFileU(path, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return ErrCannotOpen;
  const uint32_t status = ranged ? AttachRange(file, start, length) : AttachHandle(file);
  if (status != ErrNone) {
    // The file was opened here, so it is closed here; the handle is then cleared so that the
    // destructor cannot close it a second time.
    platform::CloseHandle(file);
    handle = INVALID_HANDLE_VALUE;
    return status;
  }
  // Old names are replaced after the new file is attached, so a failed open keeps them.
  free_names();
  if constexpr (sizeof(Char) == 1) ansi_name = CopyFileName(path);
  else wide_name = CopyFileName(path);
  return ErrNone;
}

uint32_t CInputBufFile::OpenA(const char* path) { return path ? open(path, false, 0, 0) : ErrCannotOpen; }
uint32_t CInputBufFile::OpenW(const char16_t* path) { return path ? open(path, false, 0, 0) : ErrCannotOpen; }
uint32_t CInputBufFile::OpenRangeA(const char* path, uint32_t start, uint32_t length) {
  return path ? open(path, true, start, length) : ErrCannotOpen;
}
uint32_t CInputBufFile::OpenRangeW(const char16_t* path, uint32_t start, uint32_t length) {
  return path ? open(path, true, start, length) : ErrCannotOpen;
}

// Gives the handle back to the caller. Reading ahead leaves the file pointer beyond position by
// the bytes still buffered, so it is moved back first. The buffer itself stays allocated for a
// later attach.
HANDLE CInputBufFile::Detach() {
  if (handle == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  // The caller continues where the reader stopped.
  FileSeek(handle, int32_t(position));
  cursor = buffer;
  left = 0;
  HANDLE file = handle;
  handle = INVALID_HANDLE_VALUE;
  free_names();
  return file;
}

// Bytes a read may take from the file now: a chunk, or what the range has left.
uint32_t CInputBufFile::refill(uint32_t wanted) {
  if (range_length == 0) return wanted;
  // Worked out in 64 bits, as start plus length may pass 32 bits. With start 100, length 50 and
  // position 140 the end is 150, and at most 10 more bytes may be read.
  const int64_t end = int64_t(range_start) + range_length;
  const int64_t in_range = end - int64_t(position);
  return in_range <= 0 ? 0 : uint32_t(std::min<int64_t>(in_range, wanted));
}

// Works in three stages: what the buffer holds, then whole chunks read directly into the caller's
// memory, then a refilled buffer for the rest. Bytes delivered before an error stay in out and are
// counted in position.
uint32_t CInputBufFile::ReadExact(void* out, uint32_t n) {
  if (n == 0) return ErrNone;
  auto* dst = static_cast<uint8_t*>(out);
  if (n <= left) {
    memcpy(dst, cursor, n);
    cursor += n;
    left -= n;
    position += n;
    return ErrNone;
  }
  // Deliver what the buffer holds first.
  if (left) memcpy(dst, cursor, left);
  dst += left;
  n -= left;
  position += left;
  cursor += left;
  left = 0;
  // Large remainders bypass the buffer, a chunk per call.
  while (n >= kInputBufferBytes) {
    const uint32_t chunk = refill(kInputBufferBytes);
    if (chunk == 0) return ErrEndOfFile;
    const int32_t got = FileReadSome(handle, dst, chunk);
    // A failed read (-1) counts as no bytes, so it ends in ErrEndOfFile just as the end of the
    // data does.
    const uint32_t delivered = got > 0 ? uint32_t(got) : 0;
    position += delivered;
    dst += delivered;
    n -= delivered;
    // At least a full chunk was still wanted, so a smaller delivery means that the request cannot
    // be completed.
    if (delivered < kInputBufferBytes) return ErrEndOfFile;
  }
  if (n == 0) return ErrNone;
  // Fewer bytes than a chunk are missing now, yet a full chunk is requested, so that following
  // small reads are served from memory.
  const uint32_t chunk = refill(kInputBufferBytes);
  if (chunk == 0) return ErrEndOfFile;
  // There is no buffer until a valid handle has been attached.
  if (!buffer) return ErrStream;
  const int32_t got = FileReadSome(handle, buffer, chunk);
  left = got > 0 ? uint32_t(got) : 0;
  cursor = buffer;
  const uint32_t take = std::min(left, n);
  memcpy(dst, cursor, take);
  cursor += take;
  left -= take;
  // Advances by the bytes handed out, not by those read into the buffer, so position remains the
  // caller's view of the file.
  position += take;
  return take == n ? ErrNone : ErrEndOfFile;
}

uint32_t CInputBufFile::Read(void* out, uint32_t size, uint32_t* count) {
  const uint32_t before = position;
  const uint32_t status = ReadExact(out, size);
  // Taken from the change in position, so the count is also right when the read stopped early.
  if (count) *count = position - before;
  return status;
}

uint32_t CInputBufFile::ReadByte(uint8_t* out) {
  // Serves a buffered byte without the general path, which matters because the word and dword
  // reads are made of single bytes.
  if (left > 0) {
    *out = *cursor++;
    --left;
    ++position;
    return ErrNone;
  }
  return ReadExact(out, 1);
}

uint32_t CInputBufFile::Tell() { return position - range_start; }
uint32_t CInputBufFile::GetSize() { return range_length; }

uint32_t CInputBufFile::Seek(int32_t offset, int32_t origin) {
  if (origin == 1 && offset == 0) return Tell();
  // A forward move within the buffered bytes needs no file access; moving by exactly left empties
  // the buffer.
  if (origin == 1 && offset > 0 && uint32_t(offset) <= left) {
    cursor += offset;
    position += uint32_t(offset);
    left -= uint32_t(offset);
    return Tell();
  }
  if (origin == 1 && offset < 0 && buffer && cursor > buffer &&
      -int64_t(offset) <= int64_t(cursor - buffer)) {
    const uint32_t back = uint32_t(-int64_t(offset));
    cursor -= back;
    position -= back;
    left += back;
    return Tell();
  }
  // An unknown origin or a reader without a file changes nothing and returns the current place.
  if (origin < 0 || origin > 2 || handle == INVALID_HANDLE_VALUE) return Tell();
  const int64_t end = int64_t(range_start) + range_length;
  int64_t target = origin == 0 ? int64_t(range_start) + offset
                   : origin == 1 ? int64_t(position) + offset
                                 : end + offset;
  // Keeps the target inside the range. With start 100 and length 50, offset 80 from the start
  // gives 180, cut to 150, and offset -10 from the end gives 140.
  target = std::clamp<int64_t>(target, range_start, end);
  // The buffered bytes belong to the old place, so they are dropped before the file pointer moves.
  cursor = buffer;
  left = 0;
  position = FileSeek(handle, int32_t(uint32_t(target)));
  return position - range_start;
}

const char16_t* CInputBufFile::GetFileNameW() { return WideNameOf(&wide_name, &ansi_name); }
const char* CInputBufFile::GetFileNameA() { return AnsiNameOf(&ansi_name, &wide_name); }

// ---- CInputMemFile

CInputMemFile::~CInputMemFile() {
  // Memory passed to Open belongs to the caller; a block made by Alloc is freed here.
  if (owned) {
    void* b = block;
    FreeAndNull(&b);
  }
}

CInputMemFile* CInputMemFile::New() { return new CInputMemFile(); }

uint32_t CInputMemFile::Open(const void* data, uint32_t bytes) {
  // The data is not copied, so it must stay valid for as long as the reader, or pointers from its
  // ReadAlloc, are in use.
  block = cursor = static_cast<uint8_t*>(const_cast<void*>(data));
  position = 0;
  remaining = bytes;
  owned = 0;
  return ErrNone;
}

// Makes a block owned by the reader and places the cursor at its start. The contents are not set
// here.
uint32_t CInputMemFile::Alloc(uint32_t bytes) {
  position = 0;
  void* fresh = nullptr;
  if (!MemAlloc(bytes, &fresh)) return ErrNoMemory;
  block = cursor = static_cast<uint8_t*>(fresh);
  remaining = bytes;
  owned = 1;
  return ErrNone;
}

uint32_t CInputMemFile::ReadExact(void* out, uint32_t n) {
  if (n == 0) return ErrNone;
  uint32_t status = ErrNone;
  // Delivers what there is: asking for 5 bytes with 3 remaining copies 3 and returns ErrEndOfFile.
  if (n > remaining) {
    n = remaining;
    status = ErrEndOfFile;
  }
  if (n) memcpy(out, cursor, n);
  cursor += n;
  position += n;
  remaining -= n;
  return status;
}

uint32_t CInputMemFile::Read(void* out, uint32_t size, uint32_t* count) {
  const uint32_t before = position;
  const uint32_t status = ReadExact(out, size);
  if (count) *count = position - before;
  return status;
}

uint32_t CInputMemFile::ReadByte(uint8_t* out) {
  if (remaining == 0) return ErrEndOfFile;
  return ReadExact(out, 1);
}

uint32_t CInputMemFile::Tell() { return position; }
// Reads and seeks keep the sum of position and remaining constant, so it is the size of the block.
uint32_t CInputMemFile::GetSize() { return position + remaining; }

uint32_t CInputMemFile::Seek(int32_t offset, int32_t origin) {
  const int64_t size = int64_t(position) + remaining;
  int64_t target = origin == 0 ? offset : origin == 1 ? int64_t(position) + offset : origin == 2 ? size + offset : position;
  // Clamped to the block: in 10 bytes at position 4, moving 20 forward gives 24, cut to 10, with
  // nothing remaining. An unknown origin stays where it is.
  target = std::clamp<int64_t>(target, 0, size);
  position = uint32_t(target);
  remaining = uint32_t(size - target);
  cursor = block + target;
  return position;
}

// Memory has no file handle, so attaching succeeds without effect and detaching has none to
// return.
uint32_t CInputMemFile::AttachHandle(HANDLE) { return ErrNone; }
HANDLE CInputMemFile::Detach() { return INVALID_HANDLE_VALUE; }

// Returns a pointer into the block itself, without a copy, and moves past the bytes. A request
// beyond what remains gives null and leaves the cursor alone.
void* CInputMemFile::ReadAlloc(uint32_t bytes) {
  if (bytes == 0 || bytes > remaining) return nullptr;
  void* at = cursor;
  Seek(int32_t(bytes), 1);
  return at;
}

// Nothing to free, since ReadAlloc handed out part of the reader's own block.
void CInputMemFile::FreeAlloc(void*) {}
const char* CInputMemFile::GetFileNameA() { return nullptr; }
const char16_t* CInputMemFile::GetFileNameW() { return nullptr; }
