// Ink effects at 8 bits: the logical effects on index bytes, the others on
// the palette colours with the 24-bit arithmetic, the result turned back into
// an index through the palette's inverse table. Effects 6 and 12 blend pixel
// by pixel in Run too, as at the other depths.
#include "runtime/core/NearestColor.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/raster/InkArithmetic.h"
#include "runtime/raster/InkEffects.h"
#include "runtime/raster/PaletteAccess.h"
#include "runtime/raster/PixelLoops.h"

namespace {

korvex::SharedPalette* PaletteOrGrey(korvex::SharedPalette* palette) {
  return palette ? palette : palette_access::Grey();
}

// The colour of an index as a 24-bit native value (0x00RRGGBB).
uint32_t NativeColour(const korvex::SharedPalette* palette, uint32_t index) {
  if (!palette) return index * 0x010101;
  const platform::PALETTEENTRY& e = palette->palette.palPalEntry[index & 0xFF];
  return e.peBlue | uint32_t(e.peGreen) << 8 | uint32_t(e.peRed) << 16;
}

// The whole entry (flags byte included) as a colour value 0xFFBBGGRR.
uint32_t WholeEntry(const korvex::SharedPalette* palette, uint32_t index) {
  if (!palette) return index * 0x010101;
  const platform::PALETTEENTRY& e = palette->palette.palPalEntry[index & 0xFF];
  return e.peRed | uint32_t(e.peGreen) << 8 | uint32_t(e.peBlue) << 16 | uint32_t(e.peFlags) << 24;
}

// The process-wide grey palette is searched, never cached into.
uint32_t Search(korvex::SharedPalette* palette, uint32_t colour) {
  const korvex::SharedPalette* p = PaletteOrGrey(palette);
  if (!p) return 0;
  return uint32_t(korvex::NearestColorIndex(p->palette.palPalEntry, p->palette.palNumEntries, colour));
}

// Through the inverse table, searching the same palette on a miss.
uint32_t IndexOf(korvex::SharedPalette* palette, uint32_t native) {
  const uint32_t colour = SwapRedBlue(native);
  if (!palette) return Search(nullptr, colour);
  return uint32_t(korvex::GetNearestIndexCached(palette, colour));
}

uint32_t NearestOf(korvex::SharedPalette* palette, uint32_t native) {
  const uint32_t colour = SwapRedBlue(native);
  if (!palette) return Search(nullptr, colour);
  return uint32_t(korvex::GetNearestPaletteIndex(palette, colour));
}

template <int kEffect, bool kLanes>
struct Effect8 {
  static uint32_t Value(const EffectContext* c, uint32_t s, uint32_t d) {
    korvex::SharedPalette* palette = c->palette;
    const uint32_t sw = uint32_t(c->srcWeight), dw = uint32_t(c->dstWeight);
    auto colour = [palette](uint32_t index) { return NativeColour(palette, index); };
    switch (kEffect) {
      case kEffectBlend:
        return IndexOf(palette, kLanes ? BlendLanes(colour(s), colour(d), dw) & 0xFFFFFF
                                       : Blend(colour(s), colour(d), sw, dw));
      case kEffectInvert: return (s ^ 0xFF) & 0xFF;
      case kEffectXor: return (s ^ d) & 0xFF;
      case kEffectAnd: return s & d & 0xFF;
      case kEffectOr: return (s | d) & 0xFF;
      case kEffectBlendOverBackground:
        return NearestOf(palette, Blend(colour(s), d == 0 ? c->keyColor : colour(d), sw, dw));
      case kEffectAndNot: return ~s & d & 0xFF;
      case kEffectAdd: return IndexOf(palette, Add(colour(s), colour(d)));
      case kEffectGrey: return IndexOf(palette, Grey(colour(s)));
      case kEffectSubtract: return IndexOf(palette, Subtract(colour(s), colour(d)));
      case kEffectBlendExceptKey:
        if (WholeEntry(palette, d) == (c->parameter & 0x00FFFFFF)) return d;
        return NearestOf(palette, Blend(colour(s), colour(d), sw, dw));
    }
    return d;
  }

  static uint32_t Pixel(EffectContext* c, uint32_t s, uint32_t d) { return Value(c, s, d); }

  static void Run(EffectContext* c, const uint8_t* s, uint8_t* d, int32_t count) {
    for (int32_t i = 0; i < count; ++i) d[i] = uint8_t(Value(c, s[i], d[i]));
  }

  static void ConstRun(EffectContext* c, uint8_t* d, int32_t count) {
    const uint32_t constant = c->srcTransparentNative & 0xFF;
    if (kEffect == kEffectBlendOverBackground || kEffect == kEffectBlendExceptKey) return;
    if (ConstRunSkipsZero(kEffect) && constant == 0) return;
    if (kEffect == kEffectGrey && constant == 0) {
      for (int32_t i = 0; i < count; ++i) d[i] = 0;
      return;
    }
    for (int32_t i = 0; i < count; ++i) d[i] = uint8_t(Value(c, constant, d[i]));
  }
};

// The 8-bit Setups also point the context at the palette's entries and table.
template <EffectSetupFn kSetup>
void Setup8(EffectContext* c) {
  kSetup(c);
  c->paletteEntries = palette_access::Entries(c->palette);
  c->inverseCache = c->palette ? c->palette->inverse : nullptr;
}

template <bool kLanes>
constexpr EffectTables MakeTables() {
  EffectTables t{};
  auto put = [&t](int32_t effect, EffectSetupFn setup, EffectPixelFn pixel, EffectRunFn run,
                  EffectConstRunFn const_run) {
    t.Setup[effect - 1] = setup;
    t.Pixel[effect - 1] = pixel;
    t.Run[effect - 1] = run;
    t.ConstRun[effect - 1] = const_run;
  };
#define KORVEX_EFFECT(n, setup, lanes) \
  put(n, Setup8<setup>, Effect8<n, lanes>::Pixel, Effect8<n, lanes>::Run, Effect8<n, lanes>::ConstRun)
  if (kLanes)
    KORVEX_EFFECT(1, SetupBlendLanes, true);
  else
    KORVEX_EFFECT(1, SetupBlend, false);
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
  return t;
}

constexpr EffectTables kTables8 = MakeTables<false>();
constexpr EffectTables kTables8Lanes = MakeTables<true>();

}  // namespace

const EffectTables& InkEffectTables8(bool packed) { return packed ? kTables8Lanes : kTables8; }

uint32_t AlphaMixIndexes(const SurfaceState* src, SurfaceState* dst, uint32_t r, uint32_t d, uint32_t a) {
  korvex::SharedPalette* from = src->palette;
  const uint32_t s = NativeColour(from, r), b = NativeColour(from, d);
  const uint32_t rb = ((s & 0x00FF00FF) * a + (b & 0x00FF00FF) * (256 - a)) >> 8 & 0x00FF00FF;
  const uint32_t g = ((s & 0x0000FF00) * a + (b & 0x0000FF00) * (256 - a)) >> 8 & 0x0000FF00;
  const uint32_t colour = SwapRedBlue(rb | g);
  korvex::SharedPalette* to = dst->palette;
  if (from && from == to) return uint32_t(korvex::GetNearestIndexCached(to, colour));
  // Different palettes: the destination's table answers what it holds, and a
  // miss searches the source palette without storing its index there.
  if (to && to->inverse) {
    const uint8_t cached = to->inverse[korvex::PaletteKey(colour)];
    if (cached) return cached;
  }
  return Search(from, colour);
}
