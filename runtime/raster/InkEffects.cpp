// Ink effects at 24 and 32 bits. All arithmetic works on the native value as
// an unsigned 32-bit number, so weights above 128 wrap the same way on every
// build. At 32 bits the arithmetic effects write a fourth byte of 0 and the
// logical ones work on all four bytes.
#include "runtime/raster/InkEffects.h"

#include <emmintrin.h>

#include "runtime/raster/InkArithmetic.h"
#include "runtime/raster/PackedPixels.h"
#include "runtime/raster/PixelLoops.h"

// --- Setup (shared by every depth) -------------------------------------------

void SetupNone(EffectContext*) {}

// Weights are parts of 128, matching the shift by 7 in Blend: 0 gives the source alone, 128 the
// destination alone, and 32 gives weights 96 and 32. Above 128 the source weight wraps below zero.
void SetupBlend(EffectContext* c) {
  c->dstWeight = int32_t(c->parameter);
  c->srcWeight = int32_t(128u - c->parameter);
}

void SetupBlendLanes(EffectContext* c) {
  const uint32_t k = c->parameter;
  // Repeats the weight for each colour byte: 64 becomes 0x404040. The source weight is not set,
  // since the lane form works from the difference of the two pixels.
  c->dstWeight = int32_t(k | k << 8 | k << 16);
}

// Effects 6 and 12: weight in bits 24-31, a colour in bits 0-23.
void SetupBlendWithColour(EffectContext* c) {
  // A parameter of 0x400000FF gives a weight of 64 on both sides and the colour 0x0000FF, which
  // the swap below turns into native 0xFF0000.
  const uint32_t k = c->parameter >> 24;
  c->dstWeight = int32_t(k);
  c->srcWeight = int32_t(128u - k);
  c->keyColor = SwapRedBlue(c->parameter & 0x00FFFFFF);
}

namespace {

// --- Per pixel ----------------------------------------------------------------

// One effect at one pixel size; Value is the Pixel result, RunValue what Run
// stores (they differ only for Invert at 32 bits), and ConstRunWrites says
// whether a ConstRun with constant c changes anything.
template <int kBytes, int kEffect, bool kLanes>
struct Effect {
  // Cuts the source's native transparent colour to the bits a pixel of this size compares by.
  static constexpr uint32_t kMask = ::Pixel<kBytes>::kKeyMask;

  static uint32_t Value(const EffectContext* c, uint32_t s, uint32_t d) {
    // Turned back to unsigned so that a source weight below zero multiplies modulo 2^32.
    const uint32_t sw = uint32_t(c->srcWeight), dw = uint32_t(c->dstWeight);
    switch (kEffect) {
      // Both forms agree for ordinary weights. With source 200, destination 100 and weight 32,
      // Blend gives (200 * 96 + 100 * 32) >> 7 = 175, and the lanes give 200 + (-100 * 32 >> 7) =
      // 175. Above 128 they part: one wraps across channels, the other saturates each byte.
      case kEffectBlend: return kLanes ? BlendLanes(s, d, dw) : Blend(s, d, sw, dw);
      case kEffectInvert: return s ^ 0x00FFFFFF;
      case kEffectXor: return s ^ d;
      case kEffectAnd: return s & d;
      case kEffectOr: return s | d;
      case kEffectBlendOverBackground:
        // A destination pixel in the source's transparent colour counts as background, and the
        // effect's own colour is blended in its place.
        return Blend(s, d == (c->srcTransparentNative & kMask) ? c->keyColor : d, sw, dw);
      case kEffectAndNot: return ~s & d;
      case kEffectAdd: return Add(s, d);
      case kEffectGrey: return Grey(s);
      case kEffectSubtract: return Subtract(s, d);
      // The reverse use of keyColor: destination pixels of that colour are kept as they are.
      case kEffectBlendExceptKey: return d == c->keyColor ? d : Blend(s, d, sw, dw);
    }
    // An effect without a case leaves the destination value.
    return d;
  }

  static uint32_t RunValue(const EffectContext* c, uint32_t s, uint32_t d) {
    if (kEffect == kEffectInvert) return ~s;  // all four bytes at 32 bits
    return Value(c, s, d);
  }

  // With a source of 0, xor, or, and-not, add and subtract leave the colour bytes alone, so the
  // run can be skipped. Skipping also keeps the fourth byte at 32 bits, which Add and Subtract
  // would clear. And is not listed, since 0 there blacks out the destination.
  static bool ConstRunWrites(uint32_t constant) {
    switch (kEffect) {
      case kEffectXor:
      case kEffectOr:
      case kEffectAndNot:
      case kEffectAdd:
      case kEffectSubtract:
        return constant != 0;
    }
    return true;
  }

  // Inside the struct this name hides the global Pixel template, which is why the load and store
  // traits are written ::Pixel<kBytes>.
  static uint32_t Pixel(EffectContext* c, uint32_t s, uint32_t d) { return Value(c, s, d); }

  static void Run(EffectContext* c, const uint8_t* s, uint8_t* d, int32_t count) {
    using P = ::Pixel<kBytes>;
    // Has no transparency test: each pixel of the run is written, so callers pass only runs that
    // are to be drawn.
    for (int32_t i = 0; i < count; ++i, s += kBytes, d += kBytes) P::Store(d, RunValue(c, P::Load(s), P::Load(d)));
  }

  static void ConstRun(EffectContext* c, uint8_t* d, int32_t count) {
    using P = ::Pixel<kBytes>;
    // The constant source is the transparent colour, so the effect is applied as though the run
    // were made of transparent source pixels.
    const uint32_t constant = c->srcTransparentNative & kMask;
    if (!ConstRunWrites(constant)) return;
    for (int32_t i = 0; i < count; ++i, d += kBytes) P::Store(d, RunValue(c, constant, P::Load(d)));
  }
};

// The lane blend over four 32-bit pixels at a time.
void BlendLanesRun32(EffectContext* c, const uint8_t* s, uint8_t* d, int32_t count) {
  // Clearing the top byte gives the fourth lane a weight of 0, so the source's fourth byte comes
  // through unchanged.
  const uint32_t weights = uint32_t(c->dstWeight) & 0x00FFFFFF;
  const __m128i zero = _mm_setzero_si128();
  // Widened to 16-bit lanes, this holds the weights of two pixels and serves both the low and the
  // high half.
  const __m128i k = _mm_unpacklo_epi8(_mm_set1_epi32(int(weights)), zero);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
    const __m128i s_lo = _mm_unpacklo_epi8(sv, zero), s_hi = _mm_unpackhi_epi8(sv, zero);
    const __m128i d_lo = _mm_unpacklo_epi8(dv, zero), d_hi = _mm_unpackhi_epi8(dv, zero);
    // The multiply keeps the low 16 bits, just as BlendLanes narrows its product to int16_t. A
    // difference of 200 at weight 255 gives 51000, which wraps to -14536 in both. The two must
    // stay alike, or the last pixels of a run would differ from the rest.
    const __m128i r_lo = _mm_add_epi16(s_lo, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(d_lo, s_lo), k), 7));
    const __m128i r_hi = _mm_add_epi16(s_hi, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(d_hi, s_hi), k), 7));
    // Packing with unsigned saturation is the clamp to 0-255.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_packus_epi16(r_lo, r_hi));
  }
  // Up to three pixels are left over and take the scalar form.
  for (; i < count; ++i) Store32(d + 4 * i, BlendLanes(Load32(s + 4 * i), Load32(d + 4 * i), weights));
}

template <int kBytes, bool kLanes>
constexpr EffectTables MakeTables() {
  // Starts with every slot null, and effect 7 is never filled in. Drawing code has to ask
  // HasRoutines before it uses a slot.
  EffectTables t{};
  auto put = [&t](int32_t effect, EffectSetupFn setup, EffectPixelFn pixel, EffectRunFn run,
                  EffectConstRunFn const_run) {
    // Effects are numbered from 1 and the arrays from 0, hence the offset used at each lookup.
    t.Setup[effect - 1] = setup;
    t.Pixel[effect - 1] = pixel;
    t.Run[effect - 1] = run;
    t.ConstRun[effect - 1] = const_run;
  };
#define KORVEX_EFFECT(n, setup, lanes) \
  put(n, setup, Effect<kBytes, n, lanes>::Pixel, Effect<kBytes, n, lanes>::Run, Effect<kBytes, n, lanes>::ConstRun)
  // Setup and arithmetic are chosen together, because the lane form reads dstWeight as three
  // packed bytes and the plain form as one number. Only effect 1 has a lane form; 6 and 12 use the
  // plain blend in both sets.
  KORVEX_EFFECT(1, kLanes ? SetupBlendLanes : SetupBlend, kLanes);
  KORVEX_EFFECT(2, SetupNone, false);
  KORVEX_EFFECT(3, SetupNone, false);
  KORVEX_EFFECT(4, SetupNone, false);
  KORVEX_EFFECT(5, SetupNone, false);
  KORVEX_EFFECT(6, SetupBlendWithColour, false);
  KORVEX_EFFECT(8, SetupNone, false);
  KORVEX_EFFECT(9, SetupNone, false);
  KORVEX_EFFECT(10, SetupNone, false);
  KORVEX_EFFECT(11, SetupNone, false);
  KORVEX_EFFECT(12, SetupBlendWithColour, false);
#undef KORVEX_EFFECT
  // Replaces only the run routine of effect 1 at 32 bits. Its Pixel and ConstRun, and the 24-bit
  // lane set, stay with the scalar BlendLanes.
  if (kLanes && kBytes == 4) t.Run[0] = BlendLanesRun32;
  return t;
}

// Built at compile time and kept for the whole program, so references to them can be handed out
// freely.
constexpr EffectTables kTables24 = MakeTables<3, false>();
constexpr EffectTables kTables24Lanes = MakeTables<3, true>();
constexpr EffectTables kTables32 = MakeTables<4, false>();
constexpr EffectTables kTables32Lanes = MakeTables<4, true>();

// The guard for table lookups: it keeps the index in range and excludes the empty slot of effect
// 7.
bool HasRoutines(int32_t effect) { return effect >= 1 && effect <= kEffectCount && effect != 7; }

EffectContext ContextFor(const SurfaceState* src, const SurfaceState* dst, uint32_t parameter) {
  // Weights and keyColor start at 0; the effect's Setup must run on the context before any pixel
  // routine reads them.
  EffectContext c{};
  c.palette = dst->palette;  // 8 bits: colours come from the destination's palette
  c.parameter = parameter;
  c.srcTransparentColor = src->transparentColor;
  c.srcTransparentNative = src->transparentNative;
  return c;
}

// (r * a + d * (256 - a)) div 256 per channel: on the colour bytes at 24
// and 32 bits, on the words unpacked by the source's depth at 15 and 16.
template <int kBytes>
uint32_t AlphaMix(const SurfaceState* src, SurfaceState* dst, uint32_t r, uint32_t d, uint32_t a) {
  if constexpr (kBytes == 1) {
    return AlphaMixIndexes(src, dst, r, d, a);
  } else {
    // The source's depth decides how both words are unpacked and how the result is packed, so
    // source and destination must use the same layout.
    const bool is16 = src->depth == 16;
    if (kBytes == 2) r = UnpackNative(r, is16), d = UnpackNative(d, is16);
    uint32_t mixed = 0;
    // With 200 over 100 at alpha 64 this gives (200 * 64 + 100 * 192) >> 8 = 125. The fourth byte
    // of the mix is 0.
    for (int shift = 0; shift < 24; shift += 8)
      mixed |= (((r >> shift & 0xFF) * a + (d >> shift & 0xFF) * (256 - a)) >> 8) << shift;
    return kBytes == 2 ? PackNative(mixed, is16) : mixed;
  }
}

template <int kBytes>
void BlitOpaqueFxLoop(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                      int32_t w, int32_t h, int32_t effect, uint32_t parameter) {
  if (!HasRoutines(effect)) {  // effect 7 draws as a plain copy
    BlitOpaque(dst, dx, dy, src, sx, sy, w, h);
    return;
  }
  // Keyed on the source's depth class and depth; the destination contributes only the flag that
  // selects the lane set.
  const EffectTables& tables = EffectTablesFor(src->depthClass, (dst->flags & kFlagMmx) != 0, src->depth);
  EffectContext context = ContextFor(src, dst, parameter);
  // Runs once for the blit and fills in the weights that each line's run then shares.
  tables.Setup[effect - 1](&context);
  const EffectRunFn run = tables.Run[effect - 1];
  const uint8_t* src_line = src->PixelAt(sx, sy);
  uint8_t* dst_line = dst->PixelAt(dx, dy);
  while (h--) {
    run(&context, src_line, dst_line, w);
    src_line += src->rowStep;
    dst_line += dst->rowStep;
  }
}

template <int kBytes>
void BlitTransparentFxLoop(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                           int32_t sy, int32_t w, int32_t h, int32_t effect, uint32_t parameter) {
  using P = Pixel<kBytes>;
  // Without routines the effect falls back to the depth class's own transparent blit, so
  // transparency still holds.
  if (!HasRoutines(effect)) {
    RasterRowOf(src->depthClass).BlitTransparent(dst, dx, dy, src, sx, sy, w, h);
    return;
  }
  // The alpha path always takes the plain set.
  const bool lanes = (dst->flags & kFlagMmx) != 0 && !src->alphaRow0;
  const EffectTables& tables = EffectTablesFor(src->depthClass, lanes, src->depth);
  EffectContext context = ContextFor(src, dst, parameter);
  tables.Setup[effect - 1](&context);
  const EffectPixelFn pixel = tables.Pixel[effect - 1];
  const uint8_t* src_line = src->PixelAt(sx, sy);
  uint8_t* dst_line = dst->PixelAt(dx, dy);
  // With an alpha channel the alpha value alone decides what is drawn; the transparent colour is
  // not tested on this path.
  if (src->alphaRow0) {
    const uint8_t* alpha_line = src->AlphaAt(sx, sy);
    while (h--) {
      const uint8_t* s = src_line;
      uint8_t* d = dst_line;
      for (int32_t i = 0; i < w; ++i, s += kBytes, d += kBytes) {
        const uint32_t a = alpha_line[i];
        // Fully transparent pixels are left without loading or storing the destination.
        if (a == 0) continue;
        const uint32_t dv = P::Load(d);
        uint32_t r = pixel(&context, P::Load(s), dv);
        // Full alpha must bypass the mix, since 255 still leaves the destination a share of 1/256:
        // 200 over 100 would give 51100 >> 8 = 199 instead of 200. The effect is applied first,
        // and its result is what gets mixed.
        if (a != 255) r = AlphaMix<kBytes>(src, dst, r, dv, a);
        P::Store(d, r);
      }
      src_line += src->rowStep;
      dst_line += dst->rowStep;
      alpha_line += src->alphaRowStep;
    }
    return;
  }
  // Masked once here so that it compares directly with a loaded pixel.
  const uint32_t key = src->transparentNative & P::kKeyMask;
  while (h--) {
    const uint8_t* s = src_line;
    uint8_t* d = dst_line;
    for (int32_t i = 0; i < w; ++i, s += kBytes, d += kBytes) {
      const uint32_t sv = P::Load(s);
      // Tested on the source pixel before the effect, so an effect that happens to produce the key
      // colour is still drawn.
      if (sv != key) P::Store(d, pixel(&context, sv, P::Load(d)));
    }
    src_line += src->rowStep;
    dst_line += dst->rowStep;
  }
}

}  // namespace

const EffectTables& InkEffectTables(int32_t bytes_per_pixel, bool packed) {
  // Only 3 is told apart; any other size gets a 32-bit set.
  if (bytes_per_pixel == 3) return packed ? kTables24Lanes : kTables24;
  return packed ? kTables32Lanes : kTables32;
}

void BlitTransparentFx24(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                         int32_t w, int32_t h, int32_t effect, uint32_t parameter) {
  BlitTransparentFxLoop<3>(dst, dx, dy, src, sx, sy, w, h, effect, parameter);
}

void BlitOpaqueFx24(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                    int32_t w, int32_t h, int32_t effect, uint32_t parameter) {
  BlitOpaqueFxLoop<3>(dst, dx, dy, src, sx, sy, w, h, effect, parameter);
}

void BlitTransparentFx32(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                         int32_t w, int32_t h, int32_t effect, uint32_t parameter) {
  BlitTransparentFxLoop<4>(dst, dx, dy, src, sx, sy, w, h, effect, parameter);
}

void BlitOpaqueFx32(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                    int32_t w, int32_t h, int32_t effect, uint32_t parameter) {
  BlitOpaqueFxLoop<4>(dst, dx, dy, src, sx, sy, w, h, effect, parameter);
}

// One-byte pixels are palette indexes, so where alpha is partial the mix goes through
// AlphaMixIndexes rather than channel arithmetic.
void BlitTransparentFx8(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                        int32_t w, int32_t h, int32_t effect, uint32_t parameter) {
  BlitTransparentFxLoop<1>(dst, dx, dy, src, sx, sy, w, h, effect, parameter);
}

void BlitOpaqueFx8(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                   int32_t w, int32_t h, int32_t effect, uint32_t parameter) {
  BlitOpaqueFxLoop<1>(dst, dx, dy, src, sx, sy, w, h, effect, parameter);
}

// Serves 15-bit and 16-bit surfaces alike: both have two bytes a pixel, and the source's depth,
// passed on to the table lookup and to AlphaMix, tells them apart.
void BlitTransparentFx16(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                         int32_t w, int32_t h, int32_t effect, uint32_t parameter) {
  BlitTransparentFxLoop<2>(dst, dx, dy, src, sx, sy, w, h, effect, parameter);
}

void BlitOpaqueFx16(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                    int32_t w, int32_t h, int32_t effect, uint32_t parameter) {
  BlitOpaqueFxLoop<2>(dst, dx, dy, src, sx, sy, w, h, effect, parameter);
}
