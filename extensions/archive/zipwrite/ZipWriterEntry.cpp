#include "archive/zipwrite/ZipWriterEntry.h"

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kDataDescriptorSignature = 0x08074B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;

// Field offsets of the local header.
constexpr size_t kLocalVersionNeeded = 4;
constexpr size_t kLocalFlags = 6;
constexpr size_t kLocalMethod = 8;
constexpr size_t kLocalDosTime = 10;  // time at 10, date at 12
constexpr size_t kLocalCrc = 14;
constexpr size_t kLocalCompressedSize = 18;
constexpr size_t kLocalUncompressedSize = 22;
constexpr size_t kLocalNameLength = 26;
constexpr size_t kLocalExtraLength = 28;

// Field offsets of the central header.
constexpr size_t kCentralVersionMadeBy = 4;
constexpr size_t kCentralVersionNeeded = 6;
constexpr size_t kCentralFlags = 8;
constexpr size_t kCentralMethod = 10;
constexpr size_t kCentralDosTime = 12;
constexpr size_t kCentralCrc = 16;
constexpr size_t kCentralCompressedSize = 20;
constexpr size_t kCentralUncompressedSize = 24;
constexpr size_t kCentralNameLength = 28;
constexpr size_t kCentralExtraLength = 30;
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

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends `size` zero bytes and returns where they start.
uint8_t* Grow(std::vector<uint8_t>& out, size_t size) {
  out.resize(out.size() + size);
  return out.data() + out.size() - size;
}

void AppendBytes(std::vector<uint8_t>& out, const void* bytes, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  out.insert(out.end(), p, p + size);
}

}  // namespace

void SetTimestampBlocks(ZipWriterEntry& entry, const EntryTimes& times) {
  uint8_t* local = entry.local_extra;
  local[0] = 'U';
  local[1] = 'T';
  Put16(local + 2, kLocalTimestampSize - 4);
  local[4] = kTimestampFlags;
  Put32(local + 5, static_cast<uint32_t>(times.modification));
  Put32(local + 9, static_cast<uint32_t>(times.access));
  Put32(local + 13, static_cast<uint32_t>(times.creation));

  uint8_t* central = entry.central_extra;
  central[0] = 'U';
  central[1] = 'T';
  Put16(central + 2, kCentralTimestampSize - 4);
  central[4] = kTimestampFlags;
  Put32(central + 5, static_cast<uint32_t>(times.modification));
}

void AppendLocalHeader(std::vector<uint8_t>& out, const ZipWriterEntry& entry) {
  uint8_t* h = Grow(out, kLocalHeaderSize);
  Put32(h, kLocalHeaderSignature);
  Put16(h + kLocalVersionNeeded, entry.version_needed);
  Put16(h + kLocalFlags, entry.local_flags);
  Put16(h + kLocalMethod, entry.method);
  Put32(h + kLocalDosTime, entry.dos_time);
  Put32(h + kLocalCrc, entry.crc);
  Put32(h + kLocalCompressedSize, entry.compressed_size);
  Put32(h + kLocalUncompressedSize, entry.uncompressed_size);
  Put16(h + kLocalNameLength, entry.name_length);
  Put16(h + kLocalExtraLength, entry.local_extra_length);
  AppendBytes(out, entry.name.data(), entry.name_length);
  AppendBytes(out, entry.local_extra, entry.local_extra_length);
}

void AppendCentralHeader(std::vector<uint8_t>& out, const ZipWriterEntry& entry) {
  uint8_t* h = Grow(out, kCentralHeaderSize);
  Put32(h, kCentralHeaderSignature);
  Put16(h + kCentralVersionMadeBy, entry.version_made_by);
  Put16(h + kCentralVersionNeeded, entry.version_needed);
  Put16(h + kCentralFlags, entry.flags);
  Put16(h + kCentralMethod, entry.method);
  Put32(h + kCentralDosTime, entry.dos_time);
  Put32(h + kCentralCrc, entry.crc);
  Put32(h + kCentralCompressedSize, entry.compressed_size);
  Put32(h + kCentralUncompressedSize, entry.uncompressed_size);
  Put16(h + kCentralNameLength, entry.name_length);
  Put16(h + kCentralExtraLength, entry.central_extra_length);
  Put16(h + kCentralCommentLength, entry.comment_length);
  Put16(h + kCentralDiskNumber, entry.disk_number);
  Put16(h + kCentralInternalAttributes, entry.internal_attributes);
  Put32(h + kCentralExternalAttributes, entry.external_attributes);
  Put32(h + kCentralLocalHeaderOffset, entry.local_header_offset);
  AppendBytes(out, entry.name.data(), entry.name_length);
  AppendBytes(out, entry.central_extra, entry.central_extra_length);
}

void AppendDataDescriptor(std::vector<uint8_t>& out, const ZipWriterEntry& entry) {
  uint8_t* d = Grow(out, kDataDescriptorSize);
  Put32(d, kDataDescriptorSignature);
  Put32(d + kDescriptorCrc, entry.crc);
  Put32(d + kDescriptorCompressedSize, entry.compressed_size);
  Put32(d + kDescriptorUncompressedSize, entry.uncompressed_size);
}

void AppendEndRecord(std::vector<uint8_t>& out, uint16_t entry_count, uint32_t directory_size,
                     uint32_t directory_offset) {
  uint8_t* e = Grow(out, kEndRecordSize);
  Put32(e, kEndRecordSignature);
  Put16(e + kEndDiskNumber, 0);
  Put16(e + kEndDirectoryDisk, 0);
  Put16(e + kEndEntriesOnDisk, entry_count);
  Put16(e + kEndEntriesTotal, entry_count);
  Put32(e + kEndDirectorySize, directory_size);
  Put32(e + kEndDirectoryOffset, directory_offset);
  Put16(e + kEndCommentLength, 0);
}
