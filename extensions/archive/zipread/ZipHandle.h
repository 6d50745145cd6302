#pragma once
// ZipHandle: what the archive object holds for an open archive, a reader or a
// writer behind one kind tag. Every zip operation checks the handle first.

#include <cstdint>

#include "archive/zipread/ZipResult.h"

class UnzipHandle;
class ZipWriter;

enum ZipHandleKind : int32_t {
  kZipHandleReader = 1,
  kZipHandleWriter = 2,
};

// What a zip operation reads from or writes to: extraction targets of the reader,
// outputs and sources of the writer.
enum ZipDataKind : int32_t {
  kZipDataFile = 2,    // a file named by a text
  kZipDataMemory = 3,  // a memory block and its length
  kZipDataFolder = 4,  // a folder entry, no data (writer)
};

struct ZipHandle {
  int32_t kind;  // a ZipHandleKind
  union {
    UnzipHandle* reader;  // kind 1
    ZipWriter* writer;    // kind 2
  };
};

// Checks that `handle` is a valid handle of `wanted` kind.
// Returns kZipBadArgument for null or an unknown kind, kZipWrongKind for the
// other kind, kZipOk otherwise.
ZipResult CheckZipHandle(const ZipHandle* handle, ZipHandleKind wanted);
