/*
 * Writes bytes to a file handle through a buffer, or into a block of memory, behind one interface.
 * The typed writes split a number into bytes in a fixed order and hand them to Write. The buffered
 * file collects bytes while it appends at the end; Seek switches it to direct writes when the
 * position moves inside the file, and back to buffering at the end. The memory file fills a
 * caller's fixed block after Open, or a growing block of its own after Create.
 */
#include <algorithm>
#include <cstring>

#include "runtime/core/ErrorCodes.h"
#include "runtime/core/FileApi.h"
#include "runtime/core/FileNames.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/core/Memory.h"

using namespace korvex;
using platform::HANDLE;
using platform::INVALID_HANDLE_VALUE;


namespace {
constexpr uint32_t kDefaultGrowthStep = 512;
}

// ---- COutputFile: typed writes; the rest report a write error.

void* COutputFile::operator new(size_t bytes) noexcept {
  // MemAlloc takes a 32-bit size, so a larger request is refused rather than cut short. Since
  // operator new is noexcept, a null result makes the new expression yield null without running
  // the constructor, and callers must test for it.
  void* block = nullptr;
  return bytes <= 0xFFFFFFFFu && MemAlloc(uint32_t(bytes), &block) ? block : nullptr;
}
void COutputFile::operator delete(void* block) noexcept { FreeAndNull(&block); }

COutputFile::~COutputFile() = default;
uint32_t COutputFile::Write(const void*, uint32_t) { return ErrWrite; }
uint32_t COutputFile::Flush() { return ErrNone; }
uint32_t COutputFile::GetSize() { return 0; }
uint32_t COutputFile::Tell() { return 0; }
uint32_t COutputFile::Seek(int32_t, int32_t) { return 0; }
const char* COutputFile::GetFileNameA() { return nullptr; }
const char16_t* COutputFile::GetFileNameW() { return nullptr; }

uint32_t COutputFile::WriteDword(const uint32_t* value) {
  // The shifts fix the byte order whatever the host's is: 0x11223344 goes out as 44 33 22 11.
  const uint8_t b[4] = {uint8_t(*value), uint8_t(*value >> 8), uint8_t(*value >> 16), uint8_t(*value >> 24)};
  return Write(b, 4);
}
uint32_t COutputFile::WriteWord(const uint16_t* value) {
  const uint8_t b[2] = {uint8_t(*value), uint8_t(*value >> 8)};
  return Write(b, 2);
}
uint32_t COutputFile::WriteDwordBE(const uint32_t* value) {
  // Most significant byte first: 0x11223344 goes out as 11 22 33 44.
  const uint8_t b[4] = {uint8_t(*value >> 24), uint8_t(*value >> 16), uint8_t(*value >> 8), uint8_t(*value)};
  return Write(b, 4);
}
uint32_t COutputFile::WriteWordBE(const uint16_t* value) {
  const uint8_t b[2] = {uint8_t(*value >> 8), uint8_t(*value)};
  return Write(b, 2);
}

// ---- COutputBufFile

COutputBufFile::~COutputBufFile() {
  Flush();  // a failure is ignored
  // Attach clears both names, so a handle without a name counts as the caller's and stays open.
  if ((wide_name || ansi_name) && handle != INVALID_HANDLE_VALUE) platform::CloseHandle(handle);
  void* b = buffer;
  FreeAndNull(&b);
  free_names();
}

void COutputBufFile::free_names() { FreeFileNames(&wide_name, &ansi_name); }

// Frees the old buffer without writing its contents, so pending bytes need a Flush before the next
// Create or Attach.
void COutputBufFile::set_buffer(uint32_t buffer_bytes) {
  void* old = buffer;
  FreeAndNull(&old);
  buffer = cursor = nullptr;
  buffered = 0;
  buffer_size = buffer_bytes;
  buffer_mode = 1;
  void* fresh = nullptr;
  // Without a buffer (none asked for, or no memory) writes go straight through.
  if (buffer_bytes == 0 || !MemAlloc(buffer_bytes, &fresh)) {
    buffer_mode = 0;
    buffer_size = 0;
    return;
  }
  buffer = cursor = static_cast<uint8_t*>(fresh);
}

uint32_t COutputBufFile::CreateA(const char* path, uint32_t buffer_bytes) {
  HANDLE file = path ? FileCreateA(path) : INVALID_HANDLE_VALUE;
  // Failing before any member changes leaves the previous handle, buffer and names in place.
  if (file == INVALID_HANDLE_VALUE) return ErrCannotCreate;
  handle = file;
  set_buffer(buffer_bytes);
  free_names();
  ansi_name = CopyFileName(path);
  return ErrNone;
}

uint32_t COutputBufFile::CreateW(const char16_t* path, uint32_t buffer_bytes) {
  HANDLE file = path ? FileCreateW(path) : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) return ErrCannotCreate;
  handle = file;
  set_buffer(buffer_bytes);
  free_names();
  wide_name = CopyFileName(path);
  return ErrNone;
}

uint32_t COutputBufFile::Attach(HANDLE file, uint32_t buffer_bytes) {
  handle = file;
  set_buffer(buffer_bytes);
  free_names();
  return ErrNone;
}

uint32_t COutputBufFile::write_through(const void* data, uint32_t n) { return FileWrite(handle, data, n); }

uint32_t COutputBufFile::Write(const void* data, uint32_t n) {
  if (buffer_mode == 0 || !buffer || buffer_size == 0) return write_through(data, n);
  const auto* src = static_cast<const uint8_t*>(data);
  // Whole buffers go to the file; the rest waits in the buffer.
  while (uint64_t(buffered) + n > buffer_size) {
    // With an 8-byte buffer holding 6 bytes and 13 more to write, 2 fill it and 8 go out, the next
    // 8 go out, and 3 stay behind.
    const uint32_t take = buffer_size - buffered;
    memcpy(buffer + buffered, src, take);
    buffered = buffer_size;
    // After a failure the buffer still counts as full, so the next Flush or non-empty Write tries
    // the same block again first.
    if (uint32_t status = write_through(buffer, buffer_size)) return status;
    buffered = 0;
    src += take;
    n -= take;
  }
  memcpy(buffer + buffered, src, n);
  buffered += n;
  cursor = buffer + buffered;
  return ErrNone;
}

uint32_t COutputBufFile::Flush() {
  if (buffer_mode != 1 || !buffer || buffered == 0) return ErrNone;
  const uint32_t status = write_through(buffer, buffered);
  // A failed write keeps the bytes and their count, so a later Flush can try again.
  if (status == ErrNone) {
    buffered = 0;
    cursor = buffer;
  }
  return status;
}

// Pending bytes lie beyond the handle's own position: 4096 written and 100 waiting give 4196. The
// same sum in GetSize relies on buffering at the end of the file.
uint32_t COutputBufFile::Tell() { return FileTell(handle) + buffered; }
uint32_t COutputBufFile::GetSize() { return FileGetSize(handle) + buffered; }

uint32_t COutputBufFile::Seek(int32_t offset, int32_t origin) {
  const int64_t current = Tell();
  const int64_t size = GetSize();
  // An origin other than 0, 1 or 2 means the current position.
  int64_t target = origin == 0 ? offset : origin == 1 ? current + offset : origin == 2 ? size + offset : current;
  if (target < 0) target = 0;
  if (target >= size) {
    // Buffering resumes at the end. A target past the end is cut to the size, which includes bytes
    // still in the buffer.
    if (buffer_mode == 0 && buffer) buffer_mode = 1;
    FileSeekEnd(handle, 0);
    return uint32_t(size);
  }
  // Writes inside the file go straight to it.
  if (buffer_mode == 1) {
    Flush();
    buffer_mode = 0;
  }
  FileSeek(handle, int32_t(uint32_t(target)));
  return uint32_t(target);
}

const char16_t* COutputBufFile::GetFileNameW() { return WideNameOf(&wide_name, &ansi_name); }
const char* COutputBufFile::GetFileNameA() { return AnsiNameOf(&ansi_name, &wide_name); }

// ---- COutputMemFile

COutputMemFile::~COutputMemFile() {
  if (growable) {
    void* b = block;
    FreeAndNull(&b);
  }
}

// The block stays the caller's: growable 0 keeps the destructor from freeing it and makes Write
// fail when it is full instead of moving it.
uint32_t COutputMemFile::Open(void* data, uint32_t bytes) {
  block = cursor = static_cast<uint8_t*>(data);
  capacity = growth_step = bytes;
  size = 0;
  growable = 0;
  return ErrNone;
}

uint32_t COutputMemFile::Create(uint32_t bytes) {
  void* fresh = nullptr;
  if (!MemAlloc(bytes, &fresh)) return ErrNoMemory;
  block = cursor = static_cast<uint8_t*>(fresh);
  capacity = bytes;
  growth_step = bytes ? bytes : kDefaultGrowthStep;
  size = 0;
  growable = 1;
  return ErrNone;
}

// Passes the block to the caller, who must free it if it came from Create. Such a block is first
// cut to the bytes written, when there are some and room is left over. With the pointer cleared,
// the destructor no longer reaches it.
void* COutputMemFile::DetachBlock() {
  void* out = block;
  if (growable && size > 0 && size < capacity) MemRealloc(size, &out);
  block = cursor = nullptr;
  size = capacity = 0;
  return out;
}

uint32_t COutputMemFile::Write(const void* data, uint32_t n) {
  // The position is kept as an offset because growing may move the block and leave cursor pointing
  // into the old one.
  const uint64_t offset = uint64_t(cursor - block);
  const uint64_t end = offset + n;
  if (end > capacity) {
    if (!growable) return ErrMemoryFileFull;
    const uint64_t step = growth_step ? growth_step : kDefaultGrowthStep;
    // Rounds up to a multiple of the step: with a step of 100, a write ending at 110 takes 200
    // bytes.
    const uint64_t fresh = (end + step - 1) / step * step;
    if (fresh > 0xFFFFFFFFu) return ErrNoMemory;
    void* moved = block;
    if (!MemRealloc(uint32_t(fresh), &moved)) return ErrNoMemory;
    block = static_cast<uint8_t*>(moved);
    cursor = block + offset;
    capacity = uint32_t(fresh);
  }
  if (n) memcpy(cursor, data, n);
  cursor += n;
  // After a seek back, a write may end before the old size, which must not shrink.
  size = std::max<uint32_t>(size, uint32_t(end));
  return ErrNone;
}

uint32_t COutputMemFile::Flush() { return ErrNone; }
uint32_t COutputMemFile::GetSize() { return size; }
uint32_t COutputMemFile::Tell() { return uint32_t(cursor - block); }

uint32_t COutputMemFile::Seek(int32_t offset, int32_t origin) {
  const int64_t here = cursor - block;
  int64_t target = origin == 0 ? offset : origin == 1 ? here + offset : origin == 2 ? int64_t(size) + offset : here;
  // Clamping to the bytes already written keeps a seek from leaving an unwritten gap.
  target = std::clamp<int64_t>(target, 0, size);
  cursor = block + target;
  return uint32_t(target);
}

const char* COutputMemFile::GetFileNameA() { return nullptr; }
const char16_t* COutputMemFile::GetFileNameW() { return nullptr; }
