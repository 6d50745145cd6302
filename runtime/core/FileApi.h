// The C file API on raw platform file handles, with the library's error codes.
#pragma once
#include <cstdint>

#include "platform/files/Files.h"

namespace korvex {

// Create or truncate for reading and writing, not shared.
platform::HANDLE FileCreateA(const char* path);
platform::HANDLE FileCreateW(const char16_t* path);
// Open an existing file. The mode word: exactly 1: write, not shared;
// exactly 2: read and write, others may read; anything else reads, shared
// by its bits (0x10: none, else 0x40: read and write, else 0x20: none, else
// read).
platform::HANDLE FileOpenA(const char* path, uint32_t mode);
platform::HANDLE FileOpenW(const char16_t* path, uint32_t mode);
platform::BOOL FileClose(platform::HANDLE file);
// 1 when something matches the path (wildcards allowed; folders match), else 0.
int32_t FileExistsA(const char* path);
int32_t FileExistsW(const char16_t* path);
uint32_t FileGetSize(platform::HANDLE file);
uint32_t FileTell(platform::HANDLE file);
uint32_t FileSeek(platform::HANDLE file, int32_t distance);
uint32_t FileSeekCurrent(platform::HANDLE file, int32_t distance);
uint32_t FileSeekEnd(platform::HANDLE file, int32_t distance);
// Exactly n bytes: 0; 0x40000002 when fewer arrived (or error 38);
// 0x40000001 for other failures.
uint32_t FileRead(platform::HANDLE file, void* buffer, uint32_t n);
// Up to n bytes: the count, or -1 when the read fails.
int32_t FileReadSome(platform::HANDLE file, void* buffer, uint32_t n);
// Length-prefixed blocks (32- or 16-bit length, least significant byte
// first). The block is stored in *out (null on failure); a length beyond the
// bytes left in the file gives 0x40000002 and no block; a failing read of
// the data leaves the block for the caller to free.
uint32_t FileReadBlock32(platform::HANDLE file, void** out);
uint32_t FileReadBlock16(platform::HANDLE file, void** out);
// As FileReadBlock16, with a NUL after the data.
uint32_t FileReadString16(platform::HANDLE file, char** out);
// All n bytes: 0; 0x40000004 when fewer were written or the disk is full;
// 0x40000003 for other failures.
uint32_t FileWrite(platform::HANDLE file, const void* data, uint32_t n);
void FileFreeBlock(void* block);

// CreateFile with a wide path: the wide call once the wide API was detected,
// else the path converted with the conversion code page.
platform::HANDLE CreateFileU(const char16_t* path, platform::DWORD access, platform::DWORD share,
                             platform::DWORD disposition);

}  // namespace korvex
