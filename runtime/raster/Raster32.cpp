// Class 4 (32 bits: bytes blue, green, red, fourth byte). The fourth byte is
// not colour: fills and callbacks write it 0, loads drop it, but transparent
// comparisons take the whole word, so a pixel with a nonzero fourth byte is
// never the transparent colour.
#include <emmintrin.h>

#include <cstring>

#include "runtime/raster/PixelLoops.h"

namespace {

// Plain alpha form: (s * a + d * (256 - a)) / 256 per colour byte, fourth byte 0.
uint32_t BlendPlain(uint32_t s, uint32_t d, uint32_t a) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sc = s >> shift & 0xFF, dc = d >> shift & 0xFF;
    result |= ((sc * a + dc * (256 - a)) >> 8) << shift;
  }
  return result;
}

// Packed form, eight pixels at a time: d + floor((s - d) * (a / 2) / 128)
// per colour byte, the fourth byte of the destination kept; alpha 255 takes
// the whole source pixel. Both in one product: a lane's weight is a / 2 on
// the colour bytes and 0 on the fourth, or 128 on all four for alpha 255,
// which gives s exactly (alpha 0 gives d exactly).
void BlendPackedLine(const uint8_t* s, const uint8_t* alpha, uint8_t* d, int32_t w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full_alpha = _mm_set1_epi16(255), full_weight = _mm_set1_epi16(128);
  // Four pixels from the weights of their colour bytes and of their fourth bytes.
  auto blend4 = [&](const uint8_t* sp, uint8_t* dp, __m128i colour, __m128i fourth, bool high) {
    const __m128i both = high ? _mm_unpackhi_epi16(colour, fourth) : _mm_unpacklo_epi16(colour, fourth);
    const __m128i twice = high ? _mm_unpackhi_epi16(colour, colour) : _mm_unpacklo_epi16(colour, colour);
    const __m128i k_lo = _mm_unpacklo_epi32(twice, both), k_hi = _mm_unpackhi_epi32(twice, both);  // c c c f per pixel
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
    const __m128i s_lo = _mm_unpacklo_epi8(sv, zero), s_hi = _mm_unpackhi_epi8(sv, zero);
    const __m128i d_lo = _mm_unpacklo_epi8(dv, zero), d_hi = _mm_unpackhi_epi8(dv, zero);
    const __m128i r_lo = _mm_add_epi16(d_lo, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(s_lo, d_lo), k_lo), 7));
    const __m128i r_hi = _mm_add_epi16(d_hi, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(s_hi, d_hi), k_hi), 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), _mm_packus_epi16(r_lo, r_hi));
  };
  int32_t i = 0;
  for (; i + 8 <= w; i += 8) {
    uint64_t a8;
    std::memcpy(&a8, alpha + i, 8);
    if (a8 == 0) continue;
    if (a8 == ~uint64_t(0)) {  // loads first: a blit within one surface may overlap
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i + 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i + 16), hi);
      continue;
    }
    const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i)), zero);
    const __m128i full = _mm_cmpeq_epi16(a, full_alpha);
    const __m128i colour = _mm_sub_epi16(_mm_srli_epi16(a, 1), full);
    const __m128i fourth = _mm_and_si128(full, full_weight);
    blend4(s + 4 * i, d + 4 * i, colour, fourth, false);
    blend4(s + 4 * i + 16, d + 4 * i + 16, colour, fourth, true);
  }
  for (; i < w; ++i) {
    uint32_t a = alpha[i];
    if (a == 0) continue;
    uint32_t sp = Load32(s + 4 * i);
    if (a == 255) {
      Store32(d + 4 * i, sp);
      continue;
    }
    uint32_t dp = Load32(d + 4 * i);
    uint32_t result = dp & 0xFF000000;
    int32_t half = int32_t(a >> 1);
    for (int shift = 0; shift < 24; shift += 8) {
      int32_t sc = int32_t(sp >> shift & 0xFF), dc = int32_t(dp >> shift & 0xFF);
      result |= uint32_t(dc + (((sc - dc) * half) >> 7)) << shift;
    }
    Store32(d + 4 * i, result);
  }
}

}  // namespace

void StorePixel32(SurfaceState* dst, int32_t x, int32_t y, uint32_t colour) {
  Store24(dst->PixelAt(x, y), SwapRedBlue(colour));
}

uint32_t LoadPixel32(const SurfaceState* src, int32_t x, int32_t y) {
  return SwapRedBlue(Load32(src->PixelAt(x, y)));
}

void FillBlock32(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h,
                 uint32_t colour) {
  const uint32_t native = SwapRedBlue(colour);
  uint8_t* line = dst->PixelAt(x, y);
  if (line_step == int64_t(w) * 4) {  // whole rows, one after the other: one run
    w *= h;
    h = 1;
  }
  while (h--) {
    // The processor's string store: block stores at memset's speed, cache
    // bypass included for long runs.
    void* p = line;
    size_t n = size_t(uint32_t(w));
    asm volatile("rep stosl" : "+D"(p), "+c"(n) : "a"(native) : "memory");
    line += line_step;
  }
}

void BlitTransparent32(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                       int32_t sy, int32_t w, int32_t h) {
  const uint8_t* src_line = src->PixelAt(sx, sy);
  uint8_t* dst_line = dst->PixelAt(dx, dy);
  if (src->alphaRow0) {
    const uint8_t* alpha_line = src->AlphaAt(sx, sy);
    const bool packed = (src->flags & kFlagMmx) != 0;
    while (h--) {
      if (packed) {
        BlendPackedLine(src_line, alpha_line, dst_line, w);
      } else {
        for (int32_t i = 0; i < w; ++i) {
          uint32_t a = alpha_line[i];
          if (a == 0) continue;
          uint32_t s = Load32(src_line + 4 * i);
          Store32(dst_line + 4 * i, a == 255 ? s : BlendPlain(s, Load32(dst_line + 4 * i), a));
        }
      }
      src_line += src->rowStep;
      dst_line += dst->rowStep;
      alpha_line += src->alphaRowStep;
    }
    return;
  }
  const uint32_t key = src->transparentNative;
  const __m128i key4 = _mm_set1_epi32(int(key));
  while (h--) {
    int32_t i = 0;
    for (; i + 4 <= w; i += 4) {
      __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src_line + 4 * i));
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst_line + 4 * i));
      __m128i is_key = _mm_cmpeq_epi32(s, key4);
      __m128i r = _mm_or_si128(_mm_and_si128(is_key, d), _mm_andnot_si128(is_key, s));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst_line + 4 * i), r);
    }
    for (; i < w; ++i) {
      uint32_t s = Load32(src_line + 4 * i);
      if (s != key) Store32(dst_line + 4 * i, s);
    }
    src_line += src->rowStep;
    dst_line += dst->rowStep;
  }
}

void BlitCallbackTransparent32(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                               int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value) {
  BlitCallbackLoop<4, true>(dst, dx, dy, src, sx, sy, w, h, callback, user_value);
}

void BlitCallbackOpaque32(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                          int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value) {
  BlitCallbackLoop<4, false>(dst, dx, dy, src, sx, sy, w, h, callback, user_value);
}

void MirrorLines32(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h) {
  MirrorLinesLoop<4>(dst, x, y, line_step, w, h);
}

void ReplaceColor32(SurfaceState* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t line_bytes,
                    uint32_t new_colour, uint32_t old_colour) {
  ReplaceColorLoop<4>(dst, x, y, w, h, line_bytes, new_colour, old_colour);
}
