// Ink effects at 15 and 16 bits: the logical effects on whole words, the
// others on the unpacked channels with the 24-bit arithmetic, packed again.
#include "runtime/raster/InkArithmetic.h"
#include "runtime/raster/InkEffects.h"
#include "runtime/raster/PackedPixels.h"
#include "runtime/raster/PixelLoops.h"

namespace {

// Effect 12: the key is the packed colour of bits 0-23.
template <bool kIs16>
void SetupBlendExceptKey(EffectContext* c) {
  SetupBlendWithColour(c);
  c->keyColor = PackNative(c->keyColor, kIs16);
}

template <bool kIs16, int kEffect, bool kLanes>
struct Effect16 {
  static uint32_t Unpack(uint32_t v) { return UnpackNative(v, kIs16); }
  static uint32_t Pack(uint32_t n) { return PackNative(n, kIs16); }

  static uint32_t Value(const EffectContext* c, uint32_t s, uint32_t d) {
    const uint32_t sw = uint32_t(c->srcWeight), dw = uint32_t(c->dstWeight);
    switch (kEffect) {
      case kEffectBlend:
        return Pack(kLanes ? BlendLanes(Unpack(s), Unpack(d), dw) & 0xFFFFFF : Blend(Unpack(s), Unpack(d), sw, dw));
      case kEffectInvert: return (s ^ 0xFFFF) & 0xFFFF;
      case kEffectXor: return s ^ d;
      case kEffectAnd: return s & d;
      case kEffectOr: return s | d;
      case kEffectBlendOverBackground:
        return Pack(Blend(Unpack(s), d == (c->srcTransparentNative & 0xFFFF) ? c->keyColor : Unpack(d), sw, dw));
      case kEffectAndNot: return ~s & d & 0xFFFF;
      case kEffectAdd: return Pack(Add(Unpack(s), Unpack(d)));
      case kEffectGrey: return Pack(Grey(Unpack(s)));
      case kEffectSubtract: return Pack(Subtract(Unpack(s), Unpack(d)));
      case kEffectBlendExceptKey: return d == c->keyColor ? d : Pack(Blend(Unpack(s), Unpack(d), sw, dw));
    }
    return d;
  }

  static uint32_t Pixel(EffectContext* c, uint32_t s, uint32_t d) { return Value(c, s, d); }

  static void Run(EffectContext* c, const uint8_t* s, uint8_t* d, int32_t count) {
    using P = ::Pixel<2>;
    for (int32_t i = 0; i < count; ++i, s += 2, d += 2) P::Store(d, Value(c, P::Load(s), P::Load(d)));
  }

  static void ConstRun(EffectContext* c, uint8_t* d, int32_t count) {
    using P = ::Pixel<2>;
    const uint32_t constant = c->srcTransparentNative & 0xFFFF;
    if (kEffect == kEffectBlendOverBackground || kEffect == kEffectBlendExceptKey) return;
    if (ConstRunSkipsZero(kEffect) && constant == 0) return;
    if (kEffect == kEffectBlend && !kLanes) {
      // The plain blend takes the transparent colour with all eight bits of each channel.
      const uint32_t colour = SwapRedBlue(c->srcTransparentColor);
      const uint32_t sw = uint32_t(c->srcWeight), dw = uint32_t(c->dstWeight);
      for (int32_t i = 0; i < count; ++i, d += 2) P::Store(d, Pack(Blend(colour, Unpack(P::Load(d)), sw, dw)));
      return;
    }
    for (int32_t i = 0; i < count; ++i, d += 2) P::Store(d, Value(c, constant, P::Load(d)));
  }
};

template <bool kIs16, bool kLanes>
constexpr EffectTables MakeTables() {
  EffectTables t{};
  auto put = [&t](int32_t effect, EffectSetupFn setup, EffectPixelFn pixel, EffectRunFn run,
                  EffectConstRunFn const_run) {
    t.Setup[effect - 1] = setup;
    t.Pixel[effect - 1] = pixel;
    t.Run[effect - 1] = run;
    t.ConstRun[effect - 1] = const_run;
  };
#define KORVEX_EFFECT(n, setup, lanes)                                                                     \
  put(n, setup, Effect16<kIs16, n, lanes>::Pixel, Effect16<kIs16, n, lanes>::Run,                           \
      Effect16<kIs16, n, lanes>::ConstRun)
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
  KORVEX_EFFECT(12, SetupBlendExceptKey<kIs16>, false);
#undef KORVEX_EFFECT
  return t;
}

constexpr EffectTables kTables15 = MakeTables<false, false>();
constexpr EffectTables kTables15Lanes = MakeTables<false, true>();
constexpr EffectTables kTables16 = MakeTables<true, false>();
constexpr EffectTables kTables16Lanes = MakeTables<true, true>();

}  // namespace

const EffectTables& InkEffectTables16(bool is16, bool packed) {
  if (is16) return packed ? kTables16Lanes : kTables16;
  return packed ? kTables15Lanes : kTables15;
}
