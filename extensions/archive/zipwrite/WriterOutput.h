#pragma once
// Internal to the zip writer: where the archive goes, a file created by name
// or a memory block of fixed capacity. The first failure sticks.

#include <cstdint>

#include "archive/zipformat/ZipResult.h"
#include "platform/files/Files.h"

class WriterOutput {
 public:
  WriterOutput() = default;
  WriterOutput(const WriterOutput&) = delete;
  WriterOutput& operator=(const WriterOutput&) = delete;
  ~WriterOutput();

  bool IsOpen() const { return file_ != platform::INVALID_HANDLE_VALUE || memory_ != nullptr; }
  bool IsMemory() const { return memory_ != nullptr; }
  bool Seekable() const { return seekable_; }
  // The first failure (a ZipResult), kZipOk while none.
  ZipResult Error() const { return error_; }
  // Where writing began in the file; positions count from here.
  uint32_t Offset() const { return offset_; }
  const uint8_t* Memory() const { return memory_; }

  // Creates (or empties) the file `path`: kZipOpenFailed on failure.
  ZipResult CreateFile(const char* path);
  // Takes `capacity_bytes` of memory from the process heap: kZipMemoryFull
  // for 0 bytes, kZipNoMapping when there is not that much.
  ZipResult CreateMemory(uint32_t capacity_bytes);

  // Writes `size` bytes at the current position. On failure records the
  // error (memory: kZipMemoryFull, nothing copied; file: kZipWriteFailed; no
  // output: kZipAlreadyOpen) and returns false. A memory output keeps its
  // last byte unused: a piece is copied only when it ends below the capacity.
  bool Write(const void* data, uint32_t size);
  // Moves to `position` (from Offset()): kZipNotSeekable when the output
  // cannot be positioned, kZipMemoryFull past a memory output's capacity.
  ZipResult Seek(uint32_t position);

  // Records `error` as the output's failure unless one is recorded already.
  void MarkFailed(ZipResult error) { Fail(error); }

  // Frees the memory and closes the file.
  void Close();

 private:
  bool Fail(ZipResult error);

  platform::HANDLE file_ = platform::INVALID_HANDLE_VALUE;
  uint32_t offset_ = 0;
  bool seekable_ = false;
  ZipResult error_ = kZipOk;
  uint8_t* memory_ = nullptr;
  uint32_t memory_position_ = 0;
  uint32_t memory_size_ = 0;  // capacity of the block in bytes
};
