// Internal to runtime/raster: the per-colour arithmetic of the ink effects on
// 24-bit native values (0x00RRGGBB), as unsigned 32-bit numbers so weights
// above 128 wrap the same way on every build. The 8- and 16-bit effects run
// it on palette colours and unpacked words.
#pragma once

#include <cstdint>

// Red and blue in one multiplication, green in another.
inline uint32_t Blend(uint32_t s, uint32_t d, uint32_t src_weight, uint32_t dst_weight) {
  const uint32_t rb = (((s & 0x00FF00FF) * src_weight + (d & 0x00FF00FF) * dst_weight) >> 7) & 0x00FF00FF;
  const uint32_t g = (((s & 0x0000FF00) * src_weight + (d & 0x0000FF00) * dst_weight) >> 7) & 0x0000FF00;
  return rb | g;
}

// The lane form: per byte s + ((d - s) * k >> 7) in signed 16-bit lanes,
// saturated to 0-255; weights holds k per colour byte, the fourth lane's
// weight is 0 so the fourth byte is the source's.
inline uint32_t BlendLanes(uint32_t s, uint32_t d, uint32_t weights) {
  uint32_t result = s & 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t sc = int32_t(s >> shift & 0xFF), dc = int32_t(d >> shift & 0xFF);
    const int16_t product = int16_t(uint16_t(uint32_t(dc - sc) * (weights >> shift & 0xFF)));
    const int32_t sum = int16_t(uint16_t(sc + (product >> 7)));
    result |= uint32_t(sum < 0 ? 0 : sum > 255 ? 255 : sum) << shift;
  }
  return result;
}

inline uint32_t Add(uint32_t s, uint32_t d) {
  uint32_t rb = (s & 0x00FF00FF) + (d & 0x00FF00FF);
  if (rb & 0x00000100) rb |= 0x000000FF;
  if (rb & 0x01000000) rb |= 0x00FF0000;
  uint32_t g = (s & 0x0000FF00) + (d & 0x0000FF00);
  if (g & 0x00010000) g = 0x0000FF00;
  return (rb & 0x00FF00FF) | g;
}

inline uint32_t Subtract(uint32_t s, uint32_t d) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sc = s >> shift & 0xFF, dc = d >> shift & 0xFF;
    if (dc > sc) result |= (dc - sc) << shift;
  }
  return result;
}

inline uint32_t Grey(uint32_t s) {
  const uint32_t y = (2 * (s & 0xFF) + 9 * (s >> 8 & 0xFF) + 5 * (s >> 16 & 0xFF)) >> 4;
  return y | y << 8 | y << 16;
}

// The effects whose ConstRun writes nothing for a constant of 0.
constexpr bool ConstRunSkipsZero(int32_t effect) {
  return effect == 3 || effect == 5 || effect == 8 || effect == 9 || effect == 11;
}
