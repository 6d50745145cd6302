// One-bit pictures in the collision-mask bit order (pixel x of a row in byte
// x >> 3 at bit x & 7), the mask record as it crosses interfaces, and the
// plain bit tests the playfield and the sprite tests share.
#pragma once

#include <cstdint>

namespace korvex {

// Truncation toward zero that never overflows: saturates, NaN gives 0.
int32_t TruncToInt(double value);

// Row bytes of a bare bit picture of `width` pixels: whole 16-pixel words.
inline int64_t PictureRowBytes(int64_t width) { return ((width + 15) >> 3) & ~int64_t(1); }

// A mask record read field by field from its little-endian header.
struct MaskView {
  const uint8_t* bits;
  int32_t width, height, row_bytes, hot_x, hot_y;
};
// False (no mask) for null, negative sizes, a header below 24 bytes or row
// bytes too few for the width.
bool ReadMask(const void* record, MaskView* out);

// Up to 8 bits of a row starting at pixel `pos`, lowest bit first; reads the
// second byte only when the bits reach into it.
inline uint32_t RowBits(const uint8_t* row, int64_t pos, int32_t count) {
  const int64_t byte = pos >> 3;
  const int32_t shift = int32_t(pos & 7);
  uint32_t v = row[byte] >> shift;
  if (shift + count > 8) v |= uint32_t(row[byte + 1]) << (8 - shift);
  return v & ((1u << count) - 1);
}
inline bool Bit(const uint8_t* row, int64_t x) { return row[x >> 3] >> (x & 7) & 1; }

// Any set pixel in x, y, w, h (exclusive ends) cut to the picture.
int32_t TestBitsInRectStride(const uint8_t* bits, int64_t row_bytes, int64_t width, int64_t height, int64_t x,
                             int64_t y, int64_t w, int64_t h);

// Exports 115, 116, 117: row bytes follow from the width.
int32_t TestMaskBit(const uint8_t* bits, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t TestBitsInRect(const uint8_t* bits, int32_t width, int32_t height, int32_t x, int32_t y, int32_t w,
                       int32_t h);
int32_t TestMaskOverlap(const uint8_t* a, const uint8_t* b, int32_t xa, int32_t ya, int32_t wa, int32_t ha,
                        int32_t xb, int32_t yb, int32_t wb, int32_t hb);
// The same with explicit row bytes.
int32_t TestOverlapStride(const uint8_t* a, int64_t row_a, const uint8_t* b, int64_t row_b, int64_t xa, int64_t ya,
                          int64_t wa, int64_t ha, int64_t xb, int64_t yb, int64_t wb, int64_t hb);

}  // namespace korvex
