// Stretch line routines, written once over the pixel size. Steps are 16.16
// fixed point held in 64 bits, so lines longer than 65535 pixels step too.
#include "runtime/raster/StretchLines.h"

#include <cstring>

namespace {

template <int kBytes>
uint32_t NextPixel(const uint8_t** position) {
  uint32_t v = 0;
  std::memcpy(&v, *position, kBytes);
  *position += kBytes;
  return v;
}

// Writes destination pixels; in the clipped form only columns inside
// [clip_left, clip_right), and it stops at clip_right.
template <int kBytes, bool kClipped>
struct LineWriter {
  uint8_t* dst;
  int64_t remaining;
  int64_t x, clip_left, clip_right;

  // false: nothing more may be written.
  bool Put(const uint8_t* pixel) {
    if (remaining <= 0) return false;
    if (kClipped) {
      if (x >= clip_right) return false;
      if (x >= clip_left) std::memcpy(dst, pixel, kBytes);
      ++x;
    } else {
      std::memcpy(dst, pixel, kBytes);
    }
    dst += kBytes;
    --remaining;
    return true;
  }
};

template <int kBytes, bool kClipped>
void Stretch(LineWriter<kBytes, kClipped> out, uint64_t step, int32_t src_count, const uint8_t* src) {
  if (out.remaining <= 0 || src_count <= 0) return;
  uint64_t acc = step;
  const uint8_t* const end = src + int64_t(src_count) * kBytes;
  if (step >= 0x10000) {
    // Enlarging: each source pixel is written as often as the integer part says.
    const uint8_t* p = src;
    for (; p < end; p += kBytes) {
      uint64_t n = acc >> 16;
      acc = (acc & 0xFFFF) + step;
      while (n--)
        if (!out.Put(p)) return;
    }
    out.Put(end - kBytes);  // the one pixel the integer parts may leave over
    return;
  }
  // Shrinking: the first of the pixels passed since the last write is written.
  const uint8_t* first = src;
  int64_t passed = 0;
  for (const uint8_t* p = src; p < end; p += kBytes) {
    ++passed;
    if (acc < 0x10000) {
      acc += step;
      continue;
    }
    if (!out.Put(first)) return;
    first += passed * kBytes;
    passed = 0;
    acc = (acc & 0xFFFF) + step;
  }
  out.Put(first < end ? first : end - kBytes);
}

template <int kBytes>
void StretchLine(int32_t dst_count, uint64_t step, int32_t src_count, const uint8_t* src, uint8_t* dst) {
  if (step < 0x10000 || dst_count <= 0 || src_count <= 0) {
    Stretch<kBytes, false>({dst, dst_count, 0, 0, 0}, step, src_count, src);
    return;
  }
  // Enlarging without clipping: the same pixels as Stretch, with the count
  // checked once per source pixel instead of once per written pixel.
  int64_t remaining = dst_count;
  uint64_t acc = step;
  const uint8_t* p = src;
  for (int32_t i = 0; i < src_count; ++i, p += kBytes) {
    int64_t n = int64_t(acc >> 16);
    acc = (acc & 0xFFFF) + step;
    if (n >= remaining) n = remaining;
    remaining -= n;
    for (; n > 0; --n, dst += kBytes) std::memcpy(dst, p, kBytes);
    if (remaining == 0) return;
  }
  std::memcpy(dst, p - kBytes, kBytes);  // the one pixel the integer parts may leave over
}

template <int kBytes>
void StretchLineClipped(int32_t dst_count, int32_t src_count, uint64_t step, int32_t dst_x, int32_t clip_left,
                        int32_t clip_right, const uint8_t* src, uint8_t* dst) {
  Stretch<kBytes, true>({dst, dst_count, dst_x, clip_left, clip_right}, step, src_count, src);
}

template <int kBytes>
constexpr StretchLineRoutines kRoutines = {NextPixel<kBytes>, StretchLine<kBytes>, StretchLineClipped<kBytes>};

}  // namespace

const StretchLineRoutines& StretchLineRoutinesForSize(int32_t bytes_per_pixel) {
  switch (bytes_per_pixel) {
    case 1: return kRoutines<1>;
    case 2: return kRoutines<2>;
    case 3: return kRoutines<3>;
    default: return kRoutines<4>;
  }
}

uint64_t StretchStep(int64_t dst_count, int64_t src_count) {
  return src_count > 0 && dst_count > 0 ? uint64_t(dst_count) * 0x10000 / uint64_t(src_count) : 0;
}
