#include "archive/zipwrite/WriterInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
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

ZipResult WriterInput::OpenFile(const char* path) {
  Reset();
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kZipOpenFailed;
  struct statx st{};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0 || S_ISDIR(st.stx_mode)) {
    close(fd);
    return kZipOpenFailed;
  }
  fd_ = fd;
  if (!S_ISREG(st.stx_mode)) {
    external_attributes_ = kMemoryExternalAttributes;
    SetTimesToNow();
    return kZipOk;
  }
  if (st.stx_size > kZip32Max) {
    Close();
    return kZipBadArgument;
  }
  announced_size_ = static_cast<int64_t>(st.stx_size);
  external_attributes_ = FileExternalAttributes(fd_, st.stx_mode, st.stx_size);
  times_.access = st.stx_atime.tv_sec;
  times_.modification = st.stx_mtime.tv_sec;
  // Not every file system keeps a creation time.
  times_.creation = (st.stx_mask & STATX_BTIME) != 0 ? st.stx_btime.tv_sec : st.stx_mtime.tv_sec;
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
  ssize_t n = 0;
  if (memory_ != nullptr) {
    n = std::min(size, memory_length_ - memory_position_);
    std::memcpy(dst, memory_ + memory_position_, static_cast<size_t>(n));
    memory_position_ += static_cast<uint32_t>(n);
  } else if (fd_ >= 0) {
    do n = read(fd_, dst, size);
    while (n < 0 && errno == EINTR);
    if (n < 0) return -1;
  }
  if (bytes_read_ + static_cast<uint64_t>(n) > kZip32Max) {
    too_large_ = true;
    return -1;
  }
  bytes_read_ += static_cast<uint64_t>(n);
  crc_ = static_cast<uint32_t>(crc32(crc_, dst, static_cast<uInt>(n)));
  return static_cast<int32_t>(n);
}

void WriterInput::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  memory_ = nullptr;
}
