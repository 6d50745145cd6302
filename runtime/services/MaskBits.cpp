/*
 * Answers whether set pixels of one-bit pictures lie at a point, in a rectangle or under another
 * picture. The exported rectangle and overlap tests derive row bytes from the width and pass on to
 * the stride versions, which clip in 64-bit arithmetic and test up to eight pixels at a time,
 * stopping at the first hit.
 */
#include "runtime/services/MaskBits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvex {

int32_t TruncToInt(double value) {
  // NaN fails both range comparisons, and casting it or an out-of-range double to int32_t is
  // undefined, so these cases leave before the cast.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

bool ReadMask(const void* record, MaskView* out) {
  if (!record) return false;
  int32_t f[6];
  std::memcpy(f, record, sizeof f);
  const int32_t header = f[0], width = f[1], height = f[2], row_bytes = f[3];
  // The width is widened before rounding up, so INT32_MAX cannot overflow; a width of 10 needs 2
  // row bytes.
  if (header < 24 || width < 0 || height < 0 || row_bytes < 0 || row_bytes < (int64_t(width) + 7) / 8) return false;
  *out = MaskView{static_cast<const uint8_t*>(record) + header, width, height, row_bytes, f[4], f[5]};
  return true;
}

int32_t TestBitsInRectStride(const uint8_t* bits, int64_t row_bytes, int64_t width, int64_t height, int64_t x,
                             int64_t y, int64_t w, int64_t h) {
  if (!bits) return 0;
  const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min(x + w, width);
  const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min(y + h, height);
  if (x0 >= x1 || y0 >= y1) return 0;
  for (int64_t row = y0; row < y1; ++row) {
    const uint8_t* r = bits + row * row_bytes;
    // The last step asks only for the pixels left: from 5 to 18 it takes 8 at 5, then 5 at 13.
    for (int64_t px = x0; px < x1; px += 8)
      if (RowBits(r, px, int32_t(std::min<int64_t>(8, x1 - px)))) return 1;
  }
  return 0;
}

int32_t TestMaskBit(const uint8_t* bits, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!bits || x < 0 || y < 0 || x >= width || y >= height) return 0;
  return Bit(bits + int64_t(y) * PictureRowBytes(width), x);
}

int32_t TestBitsInRect(const uint8_t* bits, int32_t width, int32_t height, int32_t x, int32_t y, int32_t w,
                       int32_t h) {
  return TestBitsInRectStride(bits, PictureRowBytes(width), width, height, x, y, w, h);
}

int32_t TestOverlapStride(const uint8_t* a, int64_t row_a, const uint8_t* b, int64_t row_b, int64_t xa, int64_t ya,
                          int64_t wa, int64_t ha, int64_t xb, int64_t yb, int64_t wb, int64_t hb) {
  if (!a || !b || wa <= 0 || ha <= 0 || wb <= 0 || hb <= 0) return 0;
  // Swapped so that a is the left picture and dx is never negative. With a at 0 and b at 6, both
  // 10 wide, dx is 6 and 4 columns are shared.
  if (xb < xa) {
    std::swap(a, b), std::swap(row_a, row_b), std::swap(xa, xb), std::swap(ya, yb);
    std::swap(wa, wb), std::swap(ha, hb);
  }
  const int64_t dx = xb - xa;
  const int64_t width = std::min(wb, wa - dx);
  if (width <= 0) return 0;
  int64_t dy = yb - ya;
  // b starts above a, so its rows above a's top are skipped: ya 5, yb 3 and hb 4 drop 2 rows and
  // leave 2.
  if (dy < 0) {
    b += -dy * row_b;
    hb += dy;
    dy = 0;
    if (hb <= 0) return 0;
  }
  const int64_t height = std::min(hb, ha - dy);
  if (height <= 0) return 0;
  for (int64_t r = 0; r < height; ++r) {
    const uint8_t* ra = a + (r + dy) * row_a;
    const uint8_t* rb = b + r * row_b;
    for (int64_t px = 0; px < width; px += 8) {
      const int32_t n = int32_t(std::min<int64_t>(8, width - px));
      if (RowBits(rb, px, n) & RowBits(ra, dx + px, n)) return 1;
    }
  }
  return 0;
}

int32_t TestMaskOverlap(const uint8_t* a, const uint8_t* b, int32_t xa, int32_t ya, int32_t wa, int32_t ha,
                        int32_t xb, int32_t yb, int32_t wb, int32_t hb) {
  if (wa < 0 || wb < 0) return 0;
  return TestOverlapStride(a, PictureRowBytes(wa), b, PictureRowBytes(wb), xa, ya, wa, ha, xb, yb, wb, hb);
}

}  // namespace korvex
