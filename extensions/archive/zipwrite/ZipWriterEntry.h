#pragma once
// Internal to the zip writer: what is kept of each added entry until the
// central directory is written, and the byte layouts of the records built
// from it. All integers are little-endian.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/zipformat/ZipRecords.h"

// Extended timestamp ("UT") blocks: tag, data size, flag byte, then three
// times in the local form and the modification time alone in the central one.
inline constexpr uint16_t kLocalTimestampSize = 4 + 1 + 3 * 4;
inline constexpr uint16_t kCentralTimestampSize = 4 + 1 + 4;

// Bytes of the traditional encryption header in front of an entry's data.
inline constexpr uint32_t kEncryptionHeaderSize = 12;

inline constexpr uint16_t kVersionMadeBy = 0x0B17;  // host 11, version 2.3
inline constexpr uint16_t kVersionNeeded = 20;

// Entry times as second counts since 1970-01-01 UTC.
struct EntryTimes {
  int64_t access;
  int64_t modification;
  int64_t creation;
};

struct ZipWriterEntry {
  uint16_t version_made_by = kVersionMadeBy;
  uint16_t version_needed = kVersionNeeded;
  uint16_t flags = 0;  // central header flags
  uint16_t method = kMethodDeflated;
  uint32_t dos_time = 0;  // DOS date in the high 16 bits, DOS time in the low 16
  uint32_t crc = 0;
  uint32_t compressed_size = 0;  // encryption header included
  uint32_t uncompressed_size = 0;
  uint16_t name_length = 0;
  uint16_t local_extra_length = kLocalTimestampSize;
  uint16_t central_extra_length = kCentralTimestampSize;
  uint16_t comment_length = 0;
  uint16_t disk_number = 0;
  uint16_t internal_attributes = 0;
  uint16_t local_flags = 0;  // flags as written in the local header
  uint32_t external_attributes = 0;
  uint32_t local_header_offset = 0;  // from the start of the output file
  std::string name;                  // separators "/", a folder's ending in "/"
  uint8_t local_extra[kLocalTimestampSize] = {};
  uint8_t central_extra[kCentralTimestampSize] = {};
};

// Fills both timestamp blocks of `entry` from `times` (low 32 bits of each count).
void SetTimestampBlocks(ZipWriterEntry& entry, const EntryTimes& times);

// Appends the local header, the name and the local extra field.
void AppendLocalHeader(std::vector<uint8_t>& out, const ZipWriterEntry& entry);
// Appends the central header, the name and the central extra field.
void AppendCentralHeader(std::vector<uint8_t>& out, const ZipWriterEntry& entry);
void AppendDataDescriptor(std::vector<uint8_t>& out, const ZipWriterEntry& entry);
void AppendEndRecord(std::vector<uint8_t>& out, uint16_t entry_count, uint32_t directory_size,
                     uint32_t directory_offset);
