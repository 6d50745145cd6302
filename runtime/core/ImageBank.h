// Image bank storage: the image entry of bank table 0, the ImageInfo record
// exchanged with the host, bank pixel sizes by display mode, and the byte-run
// packing that moves pixel data in and out of the bank.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/Banks.h"

// An image entry of table 0: the common words, ten words, then the data
// (pixels then the alpha plane, or a run-length transparency block).
struct ImageEntry {
  BankEntry common;       // header_bytes 56
  int32_t width;          // pixels, 1-65535
  int32_t height;
  int32_t mode;           // the context's display mode when the image was added
  uint32_t flags;         // kImageHasAlpha, kImageRunLength
  int32_t hotX;           // sign-extended from 16 bits
  int32_t hotY;
  int32_t actionX;
  int32_t actionY;
  uint32_t transparent;   // 0x00BBGGRR
  uint32_t reserved;

  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + sizeof(ImageEntry); }
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(ImageEntry); }
};
static_assert(sizeof(ImageEntry) == 56 && offsetof(ImageEntry, width) == 16 && offsetof(ImageEntry, flags) == 28 &&
              offsetof(ImageEntry, transparent) == 48);

// The image description handed to the host, 32 bytes.
struct ImageInfo {
  uint32_t checksum;
  uint32_t refs;
  uint32_t dataBytes;
  uint16_t width;
  uint16_t height;
  uint8_t mode;
  uint8_t flags;
  uint16_t reserved;
  int16_t hotX;
  int16_t hotY;
  int16_t actionX;
  int16_t actionY;
  uint32_t transparent;
};
static_assert(sizeof(ImageInfo) == 32 && offsetof(ImageInfo, width) == 12 && offsetof(ImageInfo, mode) == 16 &&
              offsetof(ImageInfo, hotX) == 20 && offsetof(ImageInfo, transparent) == 28);

namespace korvex {

inline constexpr int32_t kBankImages = 0;
inline constexpr int32_t kBankMasks = 2;        // masks of kind 0
inline constexpr int32_t kBankPlatformMasks = 3;  // masks of kind 1

inline constexpr uint32_t kImageHasAlpha = 0x10;
inline constexpr uint32_t kImageRunLength = 0x40;
inline constexpr uint32_t kImageHeaderBytes = sizeof(ImageEntry);
inline constexpr uint32_t kMaskEntryHeaderBytes = 60;  // common words + the 44-byte mask header

// Pixel depth of a display mode 0-8 (0 for none); the bank holds 8, 15, 16,
// 24 and 32 bits only.
int32_t ModeDepth(int32_t mode);
bool IsBankMode(int32_t mode);

// Bytes per row of a bank image: 8 bits the width raised to even, 15/16 bits
// 2 * width, 24 bits an even number of 3-byte pixels, 32 bits 4 * width.
int64_t ImageRowBytes(int64_t width, int32_t depth);
// Pixel bytes of an image: rows one after another (other depths: height * depth).
int64_t ImagePixelBytes(int64_t width, int64_t height, int32_t depth);
// Alpha plane bytes: rows of the width raised to a multiple of 4.
int64_t ImageAlphaBytes(int64_t width, int64_t height);
// Export 166: pixel bytes for the mode in flags bits 0-3 (width and height
// taken as 16-bit), plus the alpha plane with 0x1000.
uint32_t GetImageDataSize(int32_t width, int32_t height, uint32_t flags);

// Byte-run packing. Depth flags pick the pixel size: 4 gives 3 bytes, else 2
// gives 2, else 1 gives 1; none gives a stream of only the terminator.
// Packets: 0 ends; 1-127 repeat the one pixel that follows; 0x80 + n copy the
// n pixels that follow.
int32_t RunPixelBytes(uint32_t depth_flags);
// Packs `byte_count` bytes (whole pixels only) into out, which must hold
// PackedRunsSize bytes; returns that size, terminator included.
uint32_t PackRuns(uint8_t* out, const uint8_t* in, uint32_t byte_count, uint32_t depth_flags);
uint32_t PackedRunsSize(const uint8_t* in, uint32_t byte_count, uint32_t depth_flags);
// Expands a stream into out; the bytes written, or -1 when the stream would
// pass out_capacity or runs past in_size before its terminator.
int64_t UnpackRuns(uint8_t* out, size_t out_capacity, const uint8_t* in, size_t in_size, uint32_t depth_flags);

}  // namespace korvex
