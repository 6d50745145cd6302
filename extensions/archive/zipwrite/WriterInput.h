#pragma once
// Internal to the zip writer: the data of the entry being added, a file
// opened by name or a memory block, with what is known of it before reading
// (size, attributes, times) and what was seen while reading (CRC-32, count).

#include <cstdint>

#include "archive/zipformat/ZipResult.h"
#include "archive/zipwrite/ZipWriterEntry.h"
#include "platform/files/Files.h"

// External attributes of entries whose source has none of its own.
inline constexpr uint32_t kMemoryExternalAttributes = 0x80000000;  // regular file, no permission bits
inline constexpr uint32_t kFolderExternalAttributes = 0x41C00010;  // folder, rwx for the owner

// Largest size or offset a 32-bit zip field can hold: 0xFFFFFFFF itself
// tells readers to look for 64-bit values.
inline constexpr uint64_t kZip32Max = 0xFFFFFFFE;

class WriterInput {
 public:
  WriterInput() = default;
  WriterInput(const WriterInput&) = delete;
  WriterInput& operator=(const WriterInput&) = delete;
  ~WriterInput() { Close(); }

  // Opens the file `path` for reading, with read sharing. A regular file gives its size,
  // attributes and times; any other kind (a pipe) is read to its end with
  // none announced and the current time. kZipOpenFailed when it cannot be
  // opened or is a folder; kZipBadArgument when it is too large for a zip
  // entry.
  ZipResult OpenFile(const char* path);
  // A memory block of `length` bytes (the caller's, kept until Close).
  // kZipBadArgument for a null block or a length of 0.
  ZipResult OpenMemory(const void* data, uint32_t length);
  // An empty block: no data, with a memory block's attributes and times.
  void OpenEmpty();
  // A folder entry: no data.
  void OpenFolder();

  // Reads up to `size` bytes. Returns the count, 0 at the end, -1 on a read
  // error or past kZip32Max bytes in all; both end the entry's input.
  int32_t Read(uint8_t* dst, uint32_t size);
  void Close();

  int64_t announced_size() const { return announced_size_; }
  uint64_t bytes_read() const { return bytes_read_; }
  bool too_large() const { return too_large_; }
  uint32_t crc() const { return crc_; }
  uint32_t external_attributes() const { return external_attributes_; }
  uint32_t dos_time() const { return dos_time_; }
  const EntryTimes& times() const { return times_; }

 private:
  void Reset();
  void SetTimesToNow();

  platform::HANDLE file_ = platform::INVALID_HANDLE_VALUE;
  const uint8_t* memory_ = nullptr;
  uint32_t memory_length_ = 0;
  uint32_t memory_position_ = 0;

  int64_t announced_size_ = -1;  // -1 when the size is not known before reading
  uint64_t bytes_read_ = 0;
  bool too_large_ = false;
  uint32_t crc_ = 0;
  uint32_t external_attributes_ = 0;
  uint32_t dos_time_ = 0;  // DOS date in the high 16 bits, DOS time in the low 16
  EntryTimes times_{};
};
