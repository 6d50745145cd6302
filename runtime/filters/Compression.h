// Deflate and inflate between the library's file objects: zlib streams
// (RFC 1950 around RFC 1951 data) moved in 8192-byte chunks.
//
// Results are 0 or the library's error codes: 0x40000000 out of memory,
// 0x40000009 a zlib failure, corrupt or truncated data, or a null object or
// file handle; every code of the file layer passes through (0x40000002 when
// the input holds fewer bytes than the length asked, 0x40000004 disk full,
// 0x40000007 memory output full). Output already written stays written.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

class CInputFile;
class COutputFile;

namespace korvex {

// The length that stands for the whole input (its GetSize).
constexpr uint32_t kWholeInput = 0xFFFFFFFFu;

// Compresses length bytes of input into output. level: -1 zlib's default,
// below 0 stored (0), above 9 as 9.
uint32_t DeflateStream(COutputFile* output, CInputFile* input, uint32_t length, int32_t level);
// Decompresses the zlib stream in length bytes of input into output; bytes
// after the stream's end are not read.
uint32_t InflateStream(COutputFile* output, CInputFile* input, uint32_t length);

// The wrappers open file objects on the caller's handles (which stay open)
// and blocks, and flush the output before answering: a write failure at the
// end is reported.
uint32_t DeflateMemToFile(platform::HANDLE output, const void* source, uint32_t size, int32_t level);
uint32_t DeflateFileToFile(platform::HANDLE output, platform::HANDLE input, uint32_t length, int32_t level);
uint32_t InflateMemToFile(platform::HANDLE output, const void* source, uint32_t size);
// Takes no capacity for the destination: the caller provides room for the
// whole decompressed data. Output past 0x7FFFFFF bytes answers 0x40000007.
uint32_t InflateFileToMem(void* destination, platform::HANDLE input, uint32_t length);
uint32_t InflateFileToFile(platform::HANDLE output, platform::HANDLE input, uint32_t length);

// Calls a fixed set of the library's routines with empty arguments, all of
// which refuse them; no lasting effect. Answers 0.
uint32_t ReferenceLibraryRoutines();

}  // namespace korvex
