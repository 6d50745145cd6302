/*
 * Feeds one entry's data from a file, a memory block or nothing, and keeps its size, times,
 * attributes and checksum. Each opening call starts with Reset, which closes the previous source
 * and clears the running totals. Read then draws from whichever source is set and updates the
 * count and CRC-32, so these are final only after the last Read. Close drops just the source,
 * leaving the collected values readable.
 */
#include "archive/zipwrite/WriterInput.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "archive/zipwrite/DosTime.h"
#include "archive/zipwrite/WriterAttributes.h"

void WriterInput::Reset() {
  Close();
  announced_size_ = -1;
  bytes_read_ = 0;
  too_large_ = false;
  crc_ = static_cast<uint32_t>(crc32(0, nullptr, 0));
  external_attributes_ = 0;
}

void WriterInput::SetTimesToNow() {
  time_t now = time(nullptr);
  times_ = {now, now, now};
  dos_time_ = DosTimeFromLocal(now);
}

namespace {

// Seconds since 1970 of a file time (100-nanosecond steps since 1601).
int64_t UnixSeconds(const platform::FILETIME& time) {
  const uint64_t ticks = uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
  // 116444736000000000 ticks give 11644473600 seconds, hence 0, the start of 1970; fractions of a
  // second are dropped.
  return static_cast<int64_t>(ticks / 10000000) - 11644473600;
}

}  // namespace

ZipResult WriterInput::OpenFile(const char* path) {
  Reset();
  file_ = platform::CreateFileA(path, platform::GENERIC_READ, platform::FILE_SHARE_READ, nullptr,
                                platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == platform::INVALID_HANDLE_VALUE) return kZipOpenFailed;
  // A pipe has no size to ask for, so announced_size_ keeps the -1 from Reset.
  if (platform::GetFileType(file_) != platform::FILE_TYPE_DISK) {
    external_attributes_ = kMemoryExternalAttributes;
    SetTimesToNow();
    return kZipOk;
  }
  platform::BY_HANDLE_FILE_INFORMATION info{};
  if (!platform::GetFileInformationByHandle(file_, &info)) {
    Close();
    return kZipOpenFailed;
  }
  const uint64_t size = uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  if (size > kZip32Max) {
    Close();
    return kZipBadArgument;
  }
  announced_size_ = static_cast<int64_t>(size);
  // Has to run before the first Read: the probe moves the file position and then returns it to the
  // start.
  external_attributes_ = FileExternalAttributes(file_, info.dwFileAttributes, size);
  times_.access = UnixSeconds(info.ftLastAccessTime);
  times_.modification = UnixSeconds(info.ftLastWriteTime);
  times_.creation = UnixSeconds(info.ftCreationTime);
  dos_time_ = DosTimeFromUtc(times_.modification);
  return kZipOk;
}

ZipResult WriterInput::OpenMemory(const void* data, uint32_t length) {
  Reset();
  if (data == nullptr || length == 0) return kZipBadArgument;
  memory_ = static_cast<const uint8_t*>(data);
  memory_length_ = length;
  memory_position_ = 0;
  announced_size_ = length;
  external_attributes_ = kMemoryExternalAttributes;
  SetTimesToNow();
  return kZipOk;
}

void WriterInput::OpenEmpty() {
  Reset();
  announced_size_ = 0;
  external_attributes_ = kMemoryExternalAttributes;
  SetTimesToNow();
}

void WriterInput::OpenFolder() {
  Reset();
  announced_size_ = 0;
  external_attributes_ = kFolderExternalAttributes;
  SetTimesToNow();
}

int32_t WriterInput::Read(uint8_t* dst, uint32_t size) {
  uint32_t n = 0;
  if (memory_ != nullptr) {
    // The position never passes the length, so the subtraction cannot wrap; at the end it gives 0.
    n = std::min(size, memory_length_ - memory_position_);
    std::memcpy(dst, memory_ + memory_position_, n);
    memory_position_ += n;
  } else if (file_ != platform::INVALID_HANDLE_VALUE) {
    platform::DWORD got = 0;
    if (!platform::ReadFile(file_, dst, size, &got, nullptr)) return -1;
    n = got;
  }
  // Checked before the totals change, so a refused chunk is in neither the count nor the CRC.
  // After 0xFFFFFFF0 bytes, 14 more are accepted and 15 are not; too_large_ tells this -1 from a
  // read error.
  if (bytes_read_ + static_cast<uint64_t>(n) > kZip32Max) {
    too_large_ = true;
    return -1;
  }
  bytes_read_ += n;
  crc_ = static_cast<uint32_t>(crc32(crc_, dst, static_cast<uInt>(n)));
  return static_cast<int32_t>(n);
}

void WriterInput::Close() {
  if (file_ != platform::INVALID_HANDLE_VALUE) platform::CloseHandle(file_);
  file_ = platform::INVALID_HANDLE_VALUE;
  memory_ = nullptr;
}
