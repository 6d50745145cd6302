// Class 3 (24 bits: bytes blue, green, red). Pixels are read and written as
// three bytes, so nothing outside a line is touched.
#include "runtime/raster/PixelLoops.h"

// The colour has red in its low byte while memory starts with blue. 0x112233 becomes 0x332211,
// which Store24 writes as the bytes 11 22 33.
void StorePixel24(SurfaceState* dst, int32_t x, int32_t y, uint32_t colour) {
  Store24(dst->PixelAt(x, y), SwapRedBlue(colour));
}

// Undoes the swap made by StorePixel24; the top byte of the result is 0.
uint32_t LoadPixel24(const SurfaceState* src, int32_t x, int32_t y) {
  return SwapRedBlue(Load24(src->PixelAt(x, y)));
}

void FillBlock24(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h,
                 uint32_t colour) {
  const uint32_t native = SwapRedBlue(colour);
  // Four pixels are three words: B G R B | G R B G | R B G R.
  const uint32_t w0 = native | native << 24;
  // For native 0x332211 the words are 0x11332211, 0x22113322 and 0x33221133, stored low byte first
  // as 11 22 33 four times over. This relies on a little-endian machine and on the top byte of
  // native being 0.
  const uint32_t w1 = native >> 8 | native << 16;
  const uint32_t w2 = native >> 16 | native << 8;
  uint8_t* line = dst->PixelAt(x, y);
  while (h--) {
    uint8_t* p = line;
    // The line start moves on before the pixels are written, which is harmless because p already
    // holds the current line.
    line += line_step;
    int32_t n = w;
    // With w = 10 two passes write 24 bytes and the last two pixels go out singly, so exactly 3 *
    // w bytes of the line are written.
    for (; n >= 4; n -= 4, p += 12) {
      Store32(p, w0);
      Store32(p + 4, w1);
      Store32(p + 8, w2);
    }
    for (; n > 0; --n, p += 3) Store24(p, native);
  }
}

void BlitTransparent24(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                       int32_t sy, int32_t w, int32_t h) {
  const uint8_t* src_line = src->PixelAt(sx, sy);
  uint8_t* dst_line = dst->PixelAt(dx, dy);
  // An alpha plane takes precedence: the transparent colour is then not looked at.
  if (src->alphaRow0) {
    const uint8_t* alpha_line = src->AlphaAt(sx, sy);
    while (h--) {
      for (int32_t i = 0; i < w; ++i) {
        uint32_t a = alpha_line[i];
        if (a == 0) continue;
        const uint8_t* s = src_line + 3 * i;
        uint8_t* d = dst_line + 3 * i;
        // The three bytes are blended independently, so their order does not matter. Alpha 255
        // copies the byte because the formula would turn 255 over 0 into 254.
        for (int c = 0; c < 3; ++c) d[c] = a == 255 ? s[c] : uint8_t((s[c] * a + d[c] * (256 - a)) >> 8);
      }
      src_line += src->rowStep;
      dst_line += dst->rowStep;
      alpha_line += src->alphaRowStep;
    }
    return;
  }
  // Load24 yields a value below 0x1000000, so the key loses its top byte to be comparable with it.
  const uint32_t key = src->transparentNative & 0x00FFFFFF;
  while (h--) {
    const uint8_t* s = src_line;
    uint8_t* d = dst_line;
    for (int32_t i = 0; i < w; ++i, s += 3, d += 3) {
      uint32_t v = Load24(s);
      if (v != key) Store24(d, v);
    }
    src_line += src->rowStep;
    dst_line += dst->rowStep;
  }
}

// The template arguments give the pixel size in bytes and ask for the transparent colour to be
// respected; the opaque version differs in that second argument alone.
void BlitCallbackTransparent24(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                               int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value) {
  BlitCallbackLoop<3, true>(dst, dx, dy, src, sx, sy, w, h, callback, user_value);
}

void BlitCallbackOpaque24(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                          int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value) {
  BlitCallbackLoop<3, false>(dst, dx, dy, src, sx, sy, w, h, callback, user_value);
}

void MirrorLines24(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h) {
  MirrorLinesLoop<3>(dst, x, y, line_step, w, h);
}

// Colours are handed on in the caller's form, unlike in ReplaceColor16, which packs them first.
void ReplaceColor24(SurfaceState* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t line_bytes,
                    uint32_t new_colour, uint32_t old_colour) {
  ReplaceColorLoop<3>(dst, x, y, w, h, line_bytes, new_colour, old_colour);
}
