#pragma once
// Result codes of the zip reader and writer. 0 is success; every failure is
// one of these values, never an exception. The values are part of the object's
// behaviour (the archive object compares them), so they never change.

#include <cstdint>

enum ZipResult : uint32_t {
  kZipOk = 0,
  kZipOpenFailed = 0x200,          // file missing or unopenable, or not a zip archive we can read
  kZipNoMapping = 0x300,           // no memory mapping could be made (writer)
  kZipWriteFailed = 0x400,         // writer output, extracted file, or a compression step
  kZipNotFound = 0x500,            // no entry of that name
  kZipMoreData = 0x600,            // extraction into memory: bytes remain after this block
  kZipBadLocalHeader = 0x700,      // local header disagrees with its directory record
  kZipReadFailed = 0x800,          // read or seek failed on the archive
  kZipWrongPassword = 0x1000,      // an encrypted entry's check byte or decrypted data disagrees
  kZipBadArgument = 0x10000,       // null handle, empty/missing/too long name, index out of range, unknown kind
  kZipNotInMemory = 0x20000,       // the writer is not writing into memory
  kZipMemoryFull = 0x30000,        // the memory output is full (writer)
  kZipWriterFailed = 0x40000,      // the writer had already failed
  kZipDirectoryWritten = 0x50000,  // the writer has already written its central directory
  kZipSizeMismatch = 0x60000,      // an input delivered another number of bytes than announced
  kZipWrongKind = 0x80000,         // a reader given where a writer is needed, or the reverse
  kZipAlreadyOpen = 0x1000000,     // opened or created twice, or no output/input
  kZipNotSeekable = 0x2000000,     // output or input cannot be positioned
  kZipStoredSizeChanged = 0x4000000,
  kZipCodecFailed = 0x5000000,     // inflation or deflation failed, or the data failed its CRC-32
};
