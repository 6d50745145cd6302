// Internal to runtime/raster: the loops 24- and 32-bit routines share,
// parameterised by the pixel's size. Pixel<3> is three bytes B, G, R; Pixel<4>
// is one word whose fourth byte is not colour but takes part in transparent
// comparisons.
#pragma once

#include "runtime/raster/RasterRoutines.h"

template <int kBytes>
struct Pixel;

template <>
struct Pixel<1> {
  static uint32_t Load(const uint8_t* p) { return *p; }
  static void Store(uint8_t* p, uint32_t v) { *p = uint8_t(v); }
  static constexpr uint32_t kKeyMask = 0xFF;
};

template <>
struct Pixel<2> {
  static uint32_t Load(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
  static void Store(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  }
  static constexpr uint32_t kKeyMask = 0xFFFF;
};

template <>
struct Pixel<3> {
  static uint32_t Load(const uint8_t* p) { return Load24(p); }
  static void Store(uint8_t* p, uint32_t v) { Store24(p, v); }
  static constexpr uint32_t kKeyMask = 0x00FFFFFF;  // keys compare the colour bytes
};

template <>
struct Pixel<4> {
  static uint32_t Load(const uint8_t* p) { return Load32(p); }
  static void Store(uint8_t* p, uint32_t v) { Store32(p, v); }
  static constexpr uint32_t kKeyMask = 0xFFFFFFFF;  // keys compare the whole word
};

// Callback blits: destination = native of callback(destination colour, source
// colour, user value); with kSkipKey, source pixels equal to the key are left out.
template <int kBytes, bool kSkipKey>
void BlitCallbackLoop(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                      int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value) {
  using P = Pixel<kBytes>;
  const uint32_t key = src->transparentNative & P::kKeyMask;
  const uint8_t* src_line = src->PixelAt(sx, sy);
  uint8_t* dst_line = dst->PixelAt(dx, dy);
  while (h--) {
    const uint8_t* s = src_line;
    uint8_t* d = dst_line;
    for (int32_t i = 0; i < w; ++i, s += kBytes, d += kBytes) {
      const uint32_t sv = P::Load(s);
      if (kSkipKey && sv == key) continue;
      P::Store(d, SwapRedBlue(callback(SwapRedBlue(P::Load(d)), SwapRedBlue(sv), user_value)));
    }
    src_line += src->rowStep;
    dst_line += dst->rowStep;
  }
}

// Exchanges pixel i and w - 1 - i of every line; the caller guarantees w >= 2.
template <int kBytes>
void MirrorLinesLoop(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h) {
  using P = Pixel<kBytes>;
  uint8_t* line = dst->PixelAt(x, y);
  while (h--) {
    uint8_t* left = line;
    uint8_t* right = line + kBytes * (w - 1);
    line += line_step;
    for (int32_t i = 0; i < w / 2; ++i, left += kBytes, right -= kBytes) {
      const uint32_t t = P::Load(left);
      P::Store(left, P::Load(right));
      P::Store(right, t);
    }
  }
}

// Pixels whose colour bytes equal old_colour become new_colour (whole pixels).
template <int kBytes>
void ReplaceColorLoop(SurfaceState* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t line_bytes,
                      uint32_t new_colour, uint32_t old_colour) {
  using P = Pixel<kBytes>;
  const uint32_t new_native = SwapRedBlue(new_colour);
  const uint32_t old_native = SwapRedBlue(old_colour);
  uint8_t* p = dst->PixelAt(x, y);
  const int64_t advance = int64_t(dst->rowStep) - line_bytes;
  while (h--) {
    for (int32_t i = 0; i < w; ++i, p += kBytes)
      if ((P::Load(p) & 0x00FFFFFF) == old_native) P::Store(p, new_native);
    p += advance;
  }
}
