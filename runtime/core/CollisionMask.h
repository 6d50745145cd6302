// The one-bit collision mask record: a 44-byte header, then `height` rows of
// `rowBytes` bytes, top row first. Pixel x of a row is bit x & 7 of byte
// x >> 3 (least significant bit leftmost); a set bit is solid; row padding
// bits are zero.
#pragma once

#include <cstddef>
#include <cstdint>

struct CollisionMask {
  int32_t headerBytes;  // offset of the bits from the record; 44 in masks the library builds
  int32_t width;        // pixels
  int32_t height;       // pixels
  int32_t rowBytes;     // ((width + 15) >> 4) * 2: rows padded to 16 pixels
  int32_t hotX;
  int32_t hotY;
  int32_t reserved[5];  // zero
};
static_assert(sizeof(CollisionMask) == 44 && offsetof(CollisionMask, hotX) == 16 &&
              offsetof(CollisionMask, reserved) == 24);

namespace korvex {

inline constexpr int32_t kMaskHeaderBytes = 44;

// Row bytes of a mask of `width` pixels (64 bits: no overflow for any int32).
inline int64_t MaskRowBytes(int64_t width) { return ((width + 15) >> 4) * 2; }

}  // namespace korvex
