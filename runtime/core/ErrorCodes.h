// Error codes recorded by the library's objects (file layer, surface facade).
#pragma once

#include <cstdint>

namespace korvex {

enum ErrorCode : uint32_t {
  ErrNone = 0,
  ErrNoMemory = 0x40000000,
  ErrRead = 0x40000001,
  ErrEndOfFile = 0x40000002,
  ErrWrite = 0x40000003,
  ErrDiskFull = 0x40000004,
  ErrCannotOpen = 0x40000005,
  ErrCannotCreate = 0x40000006,
  ErrMemoryFileFull = 0x40000007,
  ErrStream = 0x40000009,
  ErrPaletteDepth = 0x40010000,
  ErrLockFailed = 0x40010002,
};

}  // namespace korvex
