/*
 * Serialises one entry's fields into the zip records that the writer puts out before, behind and
 * after the data. Each append function grows the caller's vector by a zeroed fixed part, fills it
 * at the offsets below, then adds any variable parts behind it. The timestamp blocks must be set
 * in the entry before a header is built, since both headers copy them as they stand. Nothing is
 * kept between calls: the entry and the vector carry all the state.
 */
#include "archive/zipwrite/ZipWriterEntry.h"

#include "archive/zipformat/LittleEndian.h"

namespace {

// The fields the local and the central header share, in the same order.
constexpr size_t kSharedVersionNeeded = 0;
constexpr size_t kSharedFlags = 2;
constexpr size_t kSharedMethod = 4;
constexpr size_t kSharedDosTime = 6;  // time, then date
constexpr size_t kSharedCrc = 10;
constexpr size_t kSharedCompressedSize = 14;
constexpr size_t kSharedUncompressedSize = 18;
constexpr size_t kSharedNameLength = 22;
constexpr size_t kSharedExtraLength = 24;

// Where the shared fields start in each header, and the central header's own.
constexpr size_t kLocalShared = 4;
constexpr size_t kCentralVersionMadeBy = 4;
// The version-made-by field pushes the shared fields two bytes further than in the local header:
// the name length lands at 6 + 22 = 28 here, at 4 + 22 = 26 there.
constexpr size_t kCentralShared = 6;
constexpr size_t kCentralCommentLength = 32;
constexpr size_t kCentralDiskNumber = 34;
constexpr size_t kCentralInternalAttributes = 36;
constexpr size_t kCentralExternalAttributes = 38;
constexpr size_t kCentralLocalHeaderOffset = 42;

// Field offsets of the data descriptor and the end record.
constexpr size_t kDescriptorCrc = 4;
constexpr size_t kDescriptorCompressedSize = 8;
constexpr size_t kDescriptorUncompressedSize = 12;
constexpr size_t kEndDiskNumber = 4;
constexpr size_t kEndDirectoryDisk = 6;
constexpr size_t kEndEntriesOnDisk = 8;
constexpr size_t kEndEntriesTotal = 10;
constexpr size_t kEndDirectorySize = 12;
constexpr size_t kEndDirectoryOffset = 16;
constexpr size_t kEndCommentLength = 20;

constexpr uint8_t kTimestampFlags = 0x7;  // modification, access and creation times follow

// Appends `size` zero bytes and returns where they start.
uint8_t* Grow(std::vector<uint8_t>& out, size_t size) {
  // Growing may move the storage, so the returned pointer holds only until the next append;
  // callers fill the fixed part before adding the name.
  out.resize(out.size() + size);
  return out.data() + out.size() - size;
}

void AppendBytes(std::vector<uint8_t>& out, const void* bytes, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  out.insert(out.end(), p, p + size);
}

// Flags and extra length are parameters because the entry keeps separate values of them for the
// two headers.
void PutSharedFields(uint8_t* f, const ZipWriterEntry& entry, uint16_t flags, uint16_t extra_length) {
  PutLE16(f + kSharedVersionNeeded, entry.version_needed);
  PutLE16(f + kSharedFlags, flags);
  PutLE16(f + kSharedMethod, entry.method);
  // One little-endian 32-bit write puts the low half, the time, at offset 6 and the date at offset
  // 8.
  PutLE32(f + kSharedDosTime, entry.dos_time);
  PutLE32(f + kSharedCrc, entry.crc);
  PutLE32(f + kSharedCompressedSize, entry.compressed_size);
  PutLE32(f + kSharedUncompressedSize, entry.uncompressed_size);
  PutLE16(f + kSharedNameLength, entry.name_length);
  PutLE16(f + kSharedExtraLength, extra_length);
}

}  // namespace

void SetTimestampBlocks(ZipWriterEntry& entry, const EntryTimes& times) {
  // Both forms carry the same flags; the central one holds only the first time.
  for (uint8_t* block : {entry.local_extra, entry.central_extra}) {
    block[0] = 'U';
    block[1] = 'T';
    block[4] = kTimestampFlags;
    PutLE32(block + 5, static_cast<uint32_t>(times.modification));
  }
  // The size field counts neither the tag nor itself: 17 - 4 = 13 here, 9 - 4 = 5 for the central
  // block.
  PutLE16(entry.local_extra + 2, kLocalTimestampSize - 4);
  PutLE32(entry.local_extra + 9, static_cast<uint32_t>(times.access));
  PutLE32(entry.local_extra + 13, static_cast<uint32_t>(times.creation));
  PutLE16(entry.central_extra + 2, kCentralTimestampSize - 4);
}

// The writer may build this twice and overwrite the first copy in place. Name and extra lengths
// must not change in between, or the second copy would run into the data or stop short of it.
void AppendLocalHeader(std::vector<uint8_t>& out, const ZipWriterEntry& entry) {
  uint8_t* h = Grow(out, kLocalHeaderSize);
  PutLE32(h, kLocalHeaderSignature);
  PutSharedFields(h + kLocalShared, entry, entry.local_flags, entry.local_extra_length);
  AppendBytes(out, entry.name.data(), entry.name_length);
  AppendBytes(out, entry.local_extra, entry.local_extra_length);
}

void AppendCentralHeader(std::vector<uint8_t>& out, const ZipWriterEntry& entry) {
  uint8_t* h = Grow(out, kCentralHeaderSize);
  PutLE32(h, kCentralHeaderSignature);
  PutLE16(h + kCentralVersionMadeBy, entry.version_made_by);
  PutSharedFields(h + kCentralShared, entry, entry.flags, entry.central_extra_length);
  PutLE16(h + kCentralCommentLength, entry.comment_length);
  PutLE16(h + kCentralDiskNumber, entry.disk_number);
  PutLE16(h + kCentralInternalAttributes, entry.internal_attributes);
  PutLE32(h + kCentralExternalAttributes, entry.external_attributes);
  PutLE32(h + kCentralLocalHeaderOffset, entry.local_header_offset);
  AppendBytes(out, entry.name.data(), entry.name_length);
  AppendBytes(out, entry.central_extra, entry.central_extra_length);
}

// With encryption the compressed size counts the 12 header bytes too, so 100 bytes of data are
// recorded as 112.
void AppendDataDescriptor(std::vector<uint8_t>& out, const ZipWriterEntry& entry) {
  uint8_t* d = Grow(out, kDataDescriptorSize);
  PutLE32(d, kDataDescriptorSignature);
  PutLE32(d + kDescriptorCrc, entry.crc);
  PutLE32(d + kDescriptorCompressedSize, entry.compressed_size);
  PutLE32(d + kDescriptorUncompressedSize, entry.uncompressed_size);
}

// The directory size leaves out this record, and the offset counts from the start of the output
// file. With the output's offset at 0, a directory written from 500 to 620 gives size 120 and
// offset 500.
void AppendEndRecord(std::vector<uint8_t>& out, uint16_t entry_count, uint32_t directory_size,
                     uint32_t directory_offset) {
  uint8_t* e = Grow(out, kEndRecordSize);
  PutLE32(e, kEndRecordSignature);
  PutLE16(e + kEndDiskNumber, 0);
  PutLE16(e + kEndDirectoryDisk, 0);
  PutLE16(e + kEndEntriesOnDisk, entry_count);
  PutLE16(e + kEndEntriesTotal, entry_count);
  PutLE32(e + kEndDirectorySize, directory_size);
  PutLE32(e + kEndDirectoryOffset, directory_offset);
  PutLE16(e + kEndCommentLength, 0);
}
