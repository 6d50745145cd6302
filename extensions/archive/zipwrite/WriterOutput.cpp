/*
 * Takes the archive's bytes into a file or a heap block of fixed capacity. One of the two create
 * calls must succeed before Write or Seek, and both of these prefer the memory block when there is
 * one. Write records its first failure in error_ through Fail, while Seek only returns its result.
 * Close releases the block or the file, and the destructor calls it too.
 */
#include "archive/zipwrite/WriterOutput.h"

#include <cstring>

#include "platform/base/Heap.h"

WriterOutput::~WriterOutput() { Close(); }

ZipResult WriterOutput::CreateFile(const char* path) {
  // Share mode 0 keeps others from opening the file meanwhile, and CREATE_ALWAYS empties an
  // existing one.
  file_ = platform::CreateFileA(path, platform::GENERIC_WRITE, 0, nullptr, platform::CREATE_ALWAYS,
                                platform::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == platform::INVALID_HANDLE_VALUE) return kZipOpenFailed;
  offset_ = 0;
  // A regular file always is; a pipe or device given by name is not.
  seekable_ = platform::GetFileType(file_) == platform::FILE_TYPE_DISK;
  return kZipOk;
}

ZipResult WriterOutput::CreateMemory(uint32_t capacity_bytes) {
  if (capacity_bytes == 0) return kZipMemoryFull;
  void* p = platform::HeapAlloc(platform::GetProcessHeap(), 0, capacity_bytes);
  if (p == nullptr) return kZipNoMapping;
  memory_ = static_cast<uint8_t*>(p);
  memory_size_ = capacity_bytes;
  memory_position_ = 0;
  seekable_ = true;
  return kZipOk;
}

bool WriterOutput::Fail(ZipResult error) {
  // Later errors are often consequences of the first, so only the first is kept.
  if (error_ == kZipOk) error_ = error;
  return false;
}

bool WriterOutput::Write(const void* data, uint32_t size) {
  if (memory_ != nullptr) {
    // The sum is widened to 64 bits because 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass the
    // check.
    if (uint64_t{memory_position_} + size >= memory_size_) return Fail(kZipMemoryFull);
    std::memcpy(memory_ + memory_position_, data, size);
    memory_position_ += size;
    return true;
  }
  if (file_ == platform::INVALID_HANDLE_VALUE) return Fail(kZipAlreadyOpen);
  platform::DWORD written = 0;
  if (!platform::WriteFile(file_, data, size, &written, nullptr) || written != size) return Fail(kZipWriteFailed);
  return true;
}

ZipResult WriterOutput::Seek(uint32_t position) {
  if (!seekable_) return kZipNotSeekable;
  if (memory_ != nullptr) {
    if (position >= memory_size_) return kZipMemoryFull;
    memory_position_ = position;
    return kZipOk;
  }
  const uint64_t target = uint64_t{offset_} + position;
  platform::LONG high = static_cast<platform::LONG>(target >> 32);
  // 0xFFFFFFFF can also be the low half of a valid position, so the last error decides whether the
  // call failed.
  if (platform::SetFilePointer(file_, static_cast<platform::LONG>(target), &high, platform::FILE_BEGIN) ==
          platform::INVALID_SET_FILE_POINTER &&
      platform::GetLastError() != platform::ERROR_SUCCESS)
    return kZipNotSeekable;
  return kZipOk;
}

void WriterOutput::Close() {
  if (memory_ != nullptr) platform::HeapFree(platform::GetProcessHeap(), 0, memory_);
  // Clearing the pointer and the handle lets Close run again, as in the destructor, without
  // releasing twice.
  memory_ = nullptr;
  if (file_ != platform::INVALID_HANDLE_VALUE) platform::CloseHandle(file_);
  file_ = platform::INVALID_HANDLE_VALUE;
}
