/*
 * Wraps the platform's file calls so that exact reads and writes return the library's error codes,
 * while opening hands back the raw platform handle. The block readers build on the same read: they
 * take a length prefix, compare it with the bytes left in the file, then allocate and fill a
 * block. The position lives in the handle's own file pointer, which reads, writes and seeks move,
 * so calls on one handle must follow the layout of the data.
 */
#include "FileApi.h"

#include "runtime/core/ErrorCodes.h"
#include "runtime/core/Memory.h"
#include "runtime/core/WideCalls.h"
#include "runtime/core/WideText.h"

namespace korvex {
namespace {
using namespace platform;

// Modes 1 and 2 are compared as whole words, not as bits: 0x11 is not mode 1 but opens for
// reading, with no sharing because of its 0x10 bit.
void access_and_share(uint32_t mode, DWORD& access, DWORD& share) {
  if (mode == 1) {
    access = GENERIC_WRITE;
    share = 0;
  } else if (mode == 2) {
    access = GENERIC_READ | GENERIC_WRITE;
    share = FILE_SHARE_READ;
  } else {
    access = GENERIC_READ;
    // The order of the tests decides between combined bits: 0x60 shares reading and writing, since
    // 0x40 is looked at before 0x20.
    share = (mode & 0x10)   ? 0
            : (mode & 0x40) ? FILE_SHARE_READ | FILE_SHARE_WRITE
            : (mode & 0x20) ? 0
                            : FILE_SHARE_READ;
  }
}

// Must run straight after the failed call, because another platform call may replace the last
// error.
uint32_t read_error() { return GetLastError() == ERROR_HANDLE_EOF ? ErrEndOfFile : ErrRead; }

// Bytes between the file pointer and the end.
uint64_t bytes_left(HANDLE file) {
  const DWORD here = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
  const DWORD size = GetFileSize(file, nullptr);
  // A failed query, or a pointer already past the end, counts as nothing left; this also keeps the
  // subtraction from wrapping below zero.
  if (here == INVALID_SET_FILE_POINTER || size == INVALID_FILE_SIZE || size < here) return 0;
  return size - here;
}

// Shared body of the length-prefixed readers. The file pointer ends up after the prefix even when
// the length is then refused.
uint32_t read_block(HANDLE file, void** out, uint32_t prefix_bytes, bool terminated) {
  if (out) *out = nullptr;
  uint8_t prefix[4] = {};
  DWORD got = 0;
  if (!ReadFile(file, prefix, prefix_bytes, &got, nullptr)) return read_error();
  if (got < prefix_bytes) return ErrEndOfFile;
  // Assembled byte by byte, so the result does not depend on the machine's byte order: a 2-byte
  // prefix 34 12 gives 0x1234, or 4660 bytes.
  const uint32_t length = prefix_bytes == 4 ? uint32_t(prefix[0]) | uint32_t(prefix[1]) << 8 |
                                                  uint32_t(prefix[2]) << 16 | uint32_t(prefix[3]) << 24
                                            : uint32_t(prefix[0]) | uint32_t(prefix[1]) << 8;
  // A length the file cannot hold allocates nothing.
  if (length > bytes_left(file)) return ErrEndOfFile;
  // With a null out the block is still allocated and read, so that the file pointer moves past the
  // data; it is freed again before returning.
  void* block = nullptr;
  // The terminated form is used with 2-byte prefixes, so length + 1 is at most 65536. The zeroed
  // extra byte is the NUL.
  const bool ok = terminated ? MemAllocZeroed(length + 1, &block) : MemAlloc(length, &block);
  if (out) *out = block;
  if (!ok) return ErrNoMemory;
  const uint32_t status = FileRead(file, block, length);
  if (!out) FreeAndNull(&block);
  return status;
}
}  // namespace

HANDLE CreateFileU(const char16_t* path, DWORD access, DWORD share, DWORD disposition) {
  if (GetWideApiAvailable()) return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  char* ansi = WideToAnsi(path, -1);
  HANDLE file = CreateFileA(ansi, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The converted path is needed just for the call above and belongs to this function.
  FreeConvertedString(ansi);
  return file;
}

HANDLE FileCreateA(const char* path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE FileCreateW(const char16_t* path) {
  return CreateFileU(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
}

HANDLE FileOpenA(const char* path, uint32_t mode) {
  DWORD access, share;
  access_and_share(mode, access, share);
  return CreateFileA(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE FileOpenW(const char16_t* path, uint32_t mode) {
  DWORD access, share;
  access_and_share(mode, access, share);
  return CreateFileU(path, access, share, OPEN_EXISTING);
}

BOOL FileClose(HANDLE file) { return CloseHandle(file); }

// Asks by a directory search rather than by opening, so a file that another program holds unshared
// is still found.
int32_t FileExistsA(const char* path) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(path, &data);
  if (search == INVALID_HANDLE_VALUE) return 0;
  // A search handle is ended with FindClose, not with CloseHandle.
  FindClose(search);
  return 1;
}

int32_t FileExistsW(const char16_t* path) {
  FindDataW data;
  HANDLE search = FindFirstFileU(path, &data);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return 1;
}

uint32_t FileGetSize(HANDLE file) {
  // The size is found by moving to the end, so the old position is noted first and put back
  // afterwards.
  const DWORD here = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
  const DWORD end = SetFilePointer(file, 0, nullptr, FILE_END);
  SetFilePointer(file, LONG(here), nullptr, FILE_BEGIN);
  return end;
}

uint32_t FileTell(HANDLE file) { return SetFilePointer(file, 0, nullptr, FILE_CURRENT); }
uint32_t FileSeek(HANDLE file, int32_t distance) { return SetFilePointer(file, distance, nullptr, FILE_BEGIN); }
uint32_t FileSeekCurrent(HANDLE file, int32_t distance) {
  return SetFilePointer(file, distance, nullptr, FILE_CURRENT);
}
uint32_t FileSeekEnd(HANDLE file, int32_t distance) { return SetFilePointer(file, distance, nullptr, FILE_END); }

uint32_t FileRead(HANDLE file, void* buffer, uint32_t n) {
  DWORD got = 0;
  if (!ReadFile(file, buffer, n, &got, nullptr)) return read_error();
  return got < n ? ErrEndOfFile : ErrNone;
}

// A short count is not an error here, unlike in FileRead; the buffered reader depends on this to
// use the last, partial chunk of a file.
int32_t FileReadSome(HANDLE file, void* buffer, uint32_t n) {
  DWORD got = 0;
  if (!ReadFile(file, buffer, n, &got, nullptr)) return -1;
  return int32_t(got);
}

uint32_t FileReadBlock32(HANDLE file, void** out) { return read_block(file, out, 4, false); }
uint32_t FileReadBlock16(HANDLE file, void** out) { return read_block(file, out, 2, false); }
uint32_t FileReadString16(HANDLE file, char** out) {
  return read_block(file, reinterpret_cast<void**>(out), 2, true);
}

uint32_t FileWrite(HANDLE file, const void* data, uint32_t n) {
  DWORD written = 0;
  if (!WriteFile(file, data, n, &written, nullptr))
    return GetLastError() == ERROR_DISK_FULL ? ErrDiskFull : ErrWrite;
  return written < n ? ErrDiskFull : ErrNone;
}

void FileFreeBlock(void* block) { FreeAndNull(&block); }

}  // namespace korvex
