// Classes 1 and 2 (15 and 16 bits): two-byte words. Routines shared by both
// classes unpack and pack by the depth of the surface they work for (16:
// 5:6:5, anything else 5:5:5).
#include <emmintrin.h>

#include "runtime/raster/PackedPixels.h"
#include "runtime/raster/PixelLoops.h"

namespace {

using Word = Pixel<2>;

// The depth is a template argument, so the test is settled at compile time and the per-pixel loop
// below carries no branch for it.
template <bool kIs16>
uint32_t PackColour(uint32_t colour) {
  return kIs16 ? Pack16(colour) : Pack15(colour);
}
// Must be instantiated with the same flag as PackColour, or the channel boundaries would shift
// between reading and writing.
template <bool kIs16>
uint32_t UnpackColour(uint32_t v) {
  return kIs16 ? Unpack16(v) : Unpack15(v);
}

// Plain form: pairs of words in 4-byte stores; packed form: 8-byte stores in
// blocks of 32 pixels, then 4- and 2-byte ones. Both store the same words.
void FillWords(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h, uint32_t word) {
  // The word sits in both halves, so 0x1234 gives 0x12341234. This needs bits 16-31 of word to be
  // clear, since anything there would be ORed into the second pixel.
  const uint32_t pair = word | word << 16;
  const bool packed = (dst->flags & kFlagMmx) != 0;
  const __m128i block = _mm_set1_epi16(int16_t(word));
  uint8_t* line = dst->PixelAt(x, y);
  // A height of 0 writes nothing. The count must not be negative, because the loop ends on
  // reaching zero.
  while (h--) {
    uint8_t* p = line;
    int32_t left = w;
    if (packed) {
      // With w = 45 one pass writes 32 pixels in four 16-byte stores and leaves 13 for the code
      // below: six pairs and one single word.
      for (; left >= 32; left -= 32, p += 64)
        for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * i), block);
    }
    for (; left >= 2; left -= 2, p += 4) Store32(p, pair);
    // After the pairs at most one pixel remains. A four-byte store here would run past the end of
    // the line.
    if (left) Word::Store(p, word);
    // The step is added to the start of the line, not to p, so it does not depend on w. It comes
    // from the caller and need not equal the surface's rowStep.
    line += line_step;
  }
}

// One flag serves both unpacking and packing, so source and destination must share a word layout.
// The callback sees unpacked colours, and its result is packed back into the destination word.
template <bool kIs16>
void BlitCallbackLoop16(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                        int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value, bool skip_key) {
  // Pixels are compared as 16-bit words, so the key is cut to the same width; a leftover high bit
  // would keep it from ever matching.
  const uint32_t key = src->transparentNative & 0xFFFF;
  const uint8_t* src_line = src->PixelAt(sx, sy);
  uint8_t* dst_line = dst->PixelAt(dx, dy);
  while (h--) {
    const uint8_t* s = src_line;
    uint8_t* d = dst_line;
    for (int32_t i = 0; i < w; ++i, s += 2, d += 2) {
      const uint32_t sv = Word::Load(s);
      // The test comes before the callback, which is therefore not called for key pixels, and
      // their destination words stay as they were.
      if (skip_key && sv == key) continue;
      // The callback takes the destination colour first and the source colour second.
      Word::Store(d, PackColour<kIs16>(callback(UnpackColour<kIs16>(Word::Load(d)), UnpackColour<kIs16>(sv), user_value)));
    }
    src_line += src->rowStep;
    dst_line += dst->rowStep;
  }
}

}  // namespace

void StorePixel15(SurfaceState* dst, int32_t x, int32_t y, uint32_t colour) {
  Word::Store(dst->PixelAt(x, y), Pack15(colour));
}
void StorePixel16(SurfaceState* dst, int32_t x, int32_t y, uint32_t colour) {
  Word::Store(dst->PixelAt(x, y), Pack16(colour));
}
uint32_t LoadPixel15(const SurfaceState* src, int32_t x, int32_t y) { return Unpack15(Word::Load(src->PixelAt(x, y))); }
uint32_t LoadPixel16(const SurfaceState* src, int32_t x, int32_t y) { return Unpack16(Word::Load(src->PixelAt(x, y))); }

// The colour is packed once here, so the fill itself works on finished words and needs no
// knowledge of the depth.
void FillBlock15(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h, uint32_t colour) {
  FillWords(dst, x, y, line_step, w, h, Pack15(colour));
}
void FillBlock16(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h, uint32_t colour) {
  FillWords(dst, x, y, line_step, w, h, Pack16(colour));
}

// Takes one of two paths: with an alpha plane each pixel is weighted by its alpha byte, otherwise
// words equal to the key are left out and the rest copied unchanged.
void BlitTransparent16(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                       int32_t w, int32_t h) {
  const uint8_t* src_line = src->PixelAt(sx, sy);
  uint8_t* dst_line = dst->PixelAt(dx, dy);
  if (src->alphaRow0) {
    // The alpha plane replaces the key: words blend on their unpacked channels.
    const bool is16 = src->depth == 16;
    const uint8_t* alpha_line = src->AlphaAt(sx, sy);
    while (h--) {
      const uint8_t* s = src_line;
      uint8_t* d = dst_line;
      for (int32_t i = 0; i < w; ++i, s += 2, d += 2) {
        // Alpha is one byte per pixel, so it is indexed by i while s and d move two bytes.
        const uint32_t a = alpha_line[i];
        if (a == 0) continue;
        // Full alpha needs its own case: the formula below would give (255 * 255 + 0 * 1) >> 8 =
        // 254 for white over black, and copying the word also avoids unpacking it.
        if (a == 255) {
          Word::Store(d, Word::Load(s));
          continue;
        }
        // The source's depth decides the layout for both words, so the destination must have the
        // same one.
        const uint32_t sv = UnpackNative(Word::Load(s), is16), dv = UnpackNative(Word::Load(d), is16);
        uint32_t mixed = 0;
        // The weights a and 256 - a add up to 256, so a channel stays within 255 and cannot spill
        // into its neighbour. With a = 128, 200 over 100 gives (25600 + 12800) >> 8 = 150.
        for (int shift = 0; shift < 24; shift += 8)
          mixed |= (((sv >> shift & 0xFF) * a + (dv >> shift & 0xFF) * (256 - a)) >> 8) << shift;
        Word::Store(d, PackNative(mixed, is16));
      }
      src_line += src->rowStep;
      dst_line += dst->rowStep;
      alpha_line += src->alphaRowStep;
    }
    return;
  }
  const uint32_t key = src->transparentNative & 0xFFFF;
  while (h--) {
    const uint8_t* s = src_line;
    uint8_t* d = dst_line;
    for (int32_t i = 0; i < w; ++i, s += 2, d += 2) {
      const uint32_t v = Word::Load(s);
      if (v != key) Word::Store(d, v);
    }
    src_line += src->rowStep;
    dst_line += dst->rowStep;
  }
}

void BlitCallbackTransparent15(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                               int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value) {
  BlitCallbackLoop16<false>(dst, dx, dy, src, sx, sy, w, h, callback, user_value, true);
}
void BlitCallbackOpaque15(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                          int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value) {
  BlitCallbackLoop16<false>(dst, dx, dy, src, sx, sy, w, h, callback, user_value, false);
}
void BlitCallbackTransparent16(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                               int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value) {
  BlitCallbackLoop16<true>(dst, dx, dy, src, sx, sy, w, h, callback, user_value, true);
}
void BlitCallbackOpaque16(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                          int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value) {
  BlitCallbackLoop16<true>(dst, dx, dy, src, sx, sy, w, h, callback, user_value, false);
}

// Whole words are moved, so 5:5:5 and 5:6:5 need no separate versions; the pixel size of two bytes
// is all the loop is told.
void MirrorLines16(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h) {
  MirrorLinesLoop<2>(dst, x, y, line_step, w, h);
}

void ReplaceColor16(SurfaceState* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t line_bytes,
                    uint32_t new_colour, uint32_t old_colour) {
  // Both colours are packed once and compared as words, so old_colour also matches pixels whose
  // original colour differed only in bits that packing drops.
  const bool is16 = dst->depth == 16;
  const uint32_t new_word = is16 ? Pack16(new_colour) : Pack15(new_colour);
  const uint32_t old_word = is16 ? Pack16(old_colour) : Pack15(old_colour);
  uint8_t* p = dst->PixelAt(x, y);
  // After a line p has already moved 2 * w bytes, so line_bytes must equal that for p to land on
  // the next line. With rowStep 640 and w = 100 the advance is 640 - 200 = 440.
  const int64_t advance = int64_t(dst->rowStep) - line_bytes;
  while (h--) {
    for (int32_t i = 0; i < w; ++i, p += 2)
      if (Word::Load(p) == old_word) Word::Store(p, new_word);
    p += advance;
  }
}
