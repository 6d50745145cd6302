// Ink effects at 15 and 16 bits: the logical effects on whole words, the
// others on the unpacked channels with the 24-bit arithmetic, packed again.
// The blend's Run also has a form on the words' fields, eight words at a
// time, which gives the same words.
#include <emmintrin.h>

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

// The blend's weight k when it lies in 0-128, else -1. Both forms then give
// each field f (5 or 6 bits) as (s_f * (128 - k) + d_f * k) >> 7: unpacking
// multiplies a field by 8 or 4, no sum reaches 2^15 (so neither the packed
// channels nor the 16-bit lanes wrap and no lane saturates), and packing
// divides by 8 or 4 again, which the floors of the shifts absorb. Above 128
// the forms wrap each in its own way.
template <bool kLanes>
int32_t FieldWeight(const EffectContext* c) {
  const uint32_t dw = uint32_t(c->dstWeight);
  const uint32_t k = dw & 0xFF;
  if (k > 128) return -1;
  if (kLanes) return dw == k * 0x010101 ? int32_t(k) : -1;
  return dw == k && uint32_t(c->srcWeight) == 128 - k ? int32_t(k) : -1;
}

// One field of eight words: s + ((d - s) * k >> 7), which equals the sum above.
inline __m128i BlendField(__m128i s, __m128i d, __m128i k) {
  return _mm_add_epi16(s, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(d, s), k), 7));
}

// Effect 1's Run: eight words at a time on their fields when the weight
// allows (FieldWeight), the rest word by word.
template <bool kIs16, bool kLanes>
void BlendRunWords(EffectContext* c, const uint8_t* s, uint8_t* d, int32_t count) {
  using P = ::Pixel<2>;
  const int32_t weight = FieldWeight<kLanes>(c);
  int32_t i = 0;
  if (weight >= 0) {
    constexpr int kRedShift = kIs16 ? 11 : 10;
    const __m128i k = _mm_set1_epi16(int16_t(weight));
    const __m128i five = _mm_set1_epi16(0x1F), green_mask = _mm_set1_epi16(kIs16 ? 0x3F : 0x1F);
    for (; i + 8 <= count; i += 8) {
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i));
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 2 * i));
      const __m128i r = BlendField(_mm_and_si128(_mm_srli_epi16(sv, kRedShift), five),
                                   _mm_and_si128(_mm_srli_epi16(dv, kRedShift), five), k);
      const __m128i g = BlendField(_mm_and_si128(_mm_srli_epi16(sv, 5), green_mask),
                                   _mm_and_si128(_mm_srli_epi16(dv, 5), green_mask), k);
      const __m128i b = BlendField(_mm_and_si128(sv, five), _mm_and_si128(dv, five), k);
      const __m128i words = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, kRedShift), _mm_slli_epi16(g, 5)), b);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), words);
    }
  }
  for (; i < count; ++i)
    P::Store(d + 2 * i, Effect16<kIs16, kEffectBlend, kLanes>::Value(c, P::Load(s + 2 * i), P::Load(d + 2 * i)));
}

template <int kEffect, bool kLanes>
using Effect15Bits = Effect16<false, kEffect, kLanes>;
template <int kEffect, bool kLanes>
using Effect16Bits = Effect16<true, kEffect, kLanes>;

template <bool kIs16, bool kLanes>
constexpr EffectTables MakeTables() {
  EffectTables t{};
  if constexpr (kIs16)
    t = MakeEffectTables<Effect16Bits, kLanes, SetupNone, SetupBlend, SetupBlendLanes, SetupBlendWithColour,
                         SetupBlendExceptKey<true>>();
  else
    t = MakeEffectTables<Effect15Bits, kLanes, SetupNone, SetupBlend, SetupBlendLanes, SetupBlendWithColour,
                         SetupBlendExceptKey<false>>();
  t.Run[kEffectBlend - 1] = BlendRunWords<kIs16, kLanes>;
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
