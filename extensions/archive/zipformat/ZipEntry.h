#pragma once
// ZipEntry: the description of one archive entry that the reader's lookups fill.

#include <cstdint>

// Windows file time: 100-ns intervals since 1601-01-01 UTC.
using FileTime = uint64_t;

// Capacity of a name or path buffer: 259 characters and the terminator. Longer
// texts are refused, never cut.
inline constexpr int kZipNameCapacity = 260;
inline constexpr int kZipNameMaxLength = kZipNameCapacity - 1;

// Windows file attribute bits as the entries carry them.
inline constexpr uint32_t kZipAttrReadOnly = 0x01;
inline constexpr uint32_t kZipAttrHidden = 0x02;
inline constexpr uint32_t kZipAttrSystem = 0x04;
inline constexpr uint32_t kZipAttrFolder = 0x10;
inline constexpr uint32_t kZipAttrArchive = 0x20;

struct ZipEntry {
  int32_t index;  // position in the central directory; for the count query, the number of entries
  char name[kZipNameCapacity];  // sanitised stored name, separators as stored
  uint32_t attributes;          // kZipAttr* bits
  FileTime accessTime;
  FileTime creationTime;
  FileTime modificationTime;
  int32_t compressedSize;    // bytes stored in the archive, encryption header included
  int32_t uncompressedSize;  // bytes after extraction
};
