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

template <int kEffect, bool kLanes>
using Effect15Bits = Effect16<false, kEffect, kLanes>;
template <int kEffect, bool kLanes>
using Effect16Bits = Effect16<true, kEffect, kLanes>;

template <bool kIs16, bool kLanes>
constexpr EffectTables MakeTables() {
  if constexpr (kIs16)
    return MakeEffectTables<Effect16Bits, kLanes, SetupNone, SetupBlend, SetupBlendLanes, SetupBlendWithColour,
                            SetupBlendExceptKey<true>>();
  else
    return MakeEffectTables<Effect15Bits, kLanes, SetupNone, SetupBlend, SetupBlendLanes, SetupBlendWithColour,
                            SetupBlendExceptKey<false>>();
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
