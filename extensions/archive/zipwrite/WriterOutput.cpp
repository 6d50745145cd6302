#include "archive/zipwrite/WriterOutput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

WriterOutput::~WriterOutput() { Close(); }

ZipResult WriterOutput::CreateFile(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return kZipOpenFailed;
  fd_ = fd;
  offset_ = 0;
  // A regular file always is; a pipe or device given by name is not.
  seekable_ = lseek(fd_, 0, SEEK_CUR) >= 0;
  return kZipOk;
}

ZipResult WriterOutput::CreateMemory(uint32_t capacity_bytes) {
  if (capacity_bytes == 0) return kZipMemoryFull;
  void* p = mmap(nullptr, capacity_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return kZipNoMapping;
  memory_ = static_cast<uint8_t*>(p);
  memory_size_ = capacity_bytes;
  memory_position_ = 0;
  seekable_ = true;
  return kZipOk;
}

bool WriterOutput::Fail(ZipResult error) {
  if (error_ == kZipOk) error_ = error;
  return false;
}

bool WriterOutput::Write(const void* data, uint32_t size) {
  if (memory_ != nullptr) {
    if (uint64_t{memory_position_} + size >= memory_size_) return Fail(kZipMemoryFull);
    std::memcpy(memory_ + memory_position_, data, size);
    memory_position_ += size;
    return true;
  }
  if (fd_ < 0) return Fail(kZipAlreadyOpen);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(kZipWriteFailed);
    p += n;
    size -= static_cast<uint32_t>(n);
  }
  return true;
}

ZipResult WriterOutput::Seek(uint32_t position) {
  if (!seekable_) return kZipNotSeekable;
  if (memory_ != nullptr) {
    if (position >= memory_size_) return kZipMemoryFull;
    memory_position_ = position;
    return kZipOk;
  }
  if (lseek(fd_, static_cast<off_t>(offset_) + position, SEEK_SET) < 0) return kZipNotSeekable;
  return kZipOk;
}

void WriterOutput::Close() {
  if (memory_ != nullptr) munmap(memory_, memory_size_);
  memory_ = nullptr;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}
