// Ink effects at 24 and 32 bits: worked examples, the effect blits against a
// per-channel reference on seeded random pictures (both row orders, flags bit
// 0 clear and set, key and alpha sources), the ConstRun rules, and the lane
// blend against the plain one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "RasterPicture.h"

namespace {

// Swaps bytes 0 and 2, keeps byte 1 and drops byte 3, so 0x00FF0000 becomes 0x000000FF. On 24-bit
// values it is its own inverse, which is why the same function also turns native colours into
// parameter colours.
uint32_t ToNative(uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }
uint32_t Byte(uint32_t v, int i) { return v >> (8 * i) & 0xFF; }

// Copies just the low bytesPerPixel bytes of v, lowest first on a little-endian machine. At 24
// bits the top byte is dropped and the next pixel stays untouched.
void Put(RasterPicture& p, int32_t x, int32_t y, uint32_t v) {
  std::memcpy(p.pixel(x, y), &v, size_t(p.state()->bytesPerPixel));
}

// --- Reference, channel by channel --------------------------------------------

struct RefEffect {
  // Effects are numbered from 1. Number 7 has no case below and would return the destination, so
  // the tests must handle it apart.
  int32_t effect;
  uint32_t parameter;
  uint32_t c;  // the source's transparent native value
  int32_t bytes;
  bool lanes;  // the packed set's blend (fourth byte from the source)

  // k is the destination's share out of 128: 0 gives s, 128 gives d. At k = 64 a channel of 255
  // over 0 becomes 255 * 64 / 128 = 127. Valid for k up to 128 only: a larger result could pass
  // 255 and spill into the next channel, since nothing masks it before the OR.
  uint32_t Mix(uint32_t s, uint32_t d, uint32_t k) const {
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) out |= (Byte(s, i) * (128 - k) + Byte(d, i) * k) / 128 << (8 * i);
    return out;
  }
  uint32_t PerChannel(uint32_t s, uint32_t d, uint32_t (*f)(uint32_t, uint32_t)) const {
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) out |= f(Byte(s, i), Byte(d, i)) << (8 * i);
    return out;
  }
  // What a drawn pixel becomes; run: the Run/ConstRun form.
  uint32_t operator()(uint32_t s, uint32_t d, bool run) const {
    // At 24 bits the fourth byte must be gone before the comparisons and inversions, or it would
    // show up in results that have no room for it.
    const uint32_t mask = bytes == 4 ? 0xFFFFFFFF : 0xFFFFFF;
    s &= mask;
    d &= mask;
    const uint32_t k = parameter >> 24, colour = ToNative(parameter & 0xFFFFFF);
    switch (effect) {
      // Effect 1 takes the whole parameter as its weight, unlike effects 6 and 12, which use its
      // top byte. The lane form carries the source's fourth byte through; the plain form leaves it
      // zero.
      case 1: return lanes ? (s & 0xFF000000) | Mix(s, d, parameter) : Mix(s, d, parameter);
      // The run form inverts the fourth byte too, while the single-pixel form flips the colour
      // bytes alone. At 32 bits a source of 0 gives 0xFFFFFFFF in a run and 0x00FFFFFF otherwise.
      case 2: return (run ? ~s : s ^ 0xFFFFFF) & mask;
      case 3: return s ^ d;
      case 4: return s & d;
      case 5: return s | d;
      // The comparison takes in the fourth byte at 32 bits, so a key colour with another fourth
      // byte is blended as it stands. The replacement happens before the blend, so the new colour
      // is weighted by k like any destination.
      case 6: return Mix(s, d == c ? colour : d, k);
      case 8: return ~s & d;
      case 9: return PerChannel(s, d, [](uint32_t a, uint32_t b) { return std::min(255u, a + b); });
      case 10: {
        // The weights 2, 9 and 5 add up to 16, so white stays 255. A source of 0x00FF0000 has 255
        // in byte 2 alone and gives 5 * 255 / 16 = 79, or 0x4F in each colour byte.
        const uint32_t y = (2 * Byte(s, 0) + 9 * Byte(s, 1) + 5 * Byte(s, 2)) / 16;
        return y * 0x010101;
      }
      // Destination minus source, held at 0 where the source is larger, so no channel borrows from
      // its neighbour.
      case 11: return PerChannel(s, d, [](uint32_t a, uint32_t b) { return b > a ? b - a : 0; });
      // colour has a zero fourth byte, so at 32 bits a destination of that colour with a nonzero
      // fourth byte is blended, not kept.
      case 12: return d == colour ? d : Mix(s, d, k);
    }
    return d;
  }
};

const EffectTables& Tables(int32_t depth, bool packed) { return EffectTablesFor(DepthClassOf(depth), packed, depth); }

// Runs one pixel through the routines under test. Setup sees the context only after the parameter
// and key are in it, and the tables count from 0 while effects count from 1.
uint32_t PixelOf(int32_t depth, bool packed, int32_t effect, uint32_t parameter, uint32_t c, uint32_t s, uint32_t d) {
  const EffectTables& t = Tables(depth, packed);
  EffectContext context{};
  context.parameter = parameter;
  context.srcTransparentNative = c;
  t.Setup[effect - 1](&context);
  return t.Pixel[effect - 1](&context, s, d);
}

// --- Worked examples -----------------------------------------------------------

TEST(InkEffectsTest, WorkedExamples) {
  // In the plain row with weight 255 the destination term is 255 * 255 / 128 = 508 = 0x1FC, of
  // which the byte keeps 0xFC. The reference is not used for these rows, as it does not cut such
  // results to a byte.
  struct Case {
    int32_t effect;
    uint32_t parameter, c, s, d;
    bool packed;
    uint32_t want;
  } cases[] = {
      {1, 64, 0, 0x00FF0000, 0x000000FF, false, 0x007F007F},
      {1, 64, 0, 0x00FF0000, 0x000000FF, true, 0x007F007F},
      {1, 0, 0, 0x00123456, 0x00ABCDEF, false, 0x00123456},
      {1, 128, 0, 0x00123456, 0x00ABCDEF, false, 0x00ABCDEF},
      {1, 128, 0, 0x00123456, 0x00ABCDEF, true, 0x00ABCDEF},
      // Weights above 128 wrap in 32 bits; the lane form wraps its 16-bit lanes.
      {1, 255, 0, 0x00000000, 0x000000FF, false, 0x000000FC},
      {1, 255, 0, 0x00000000, 0x000000FF, true, 0x00000000},
      {9, 0, 0, 0x00C08040, 0x00808080, false, 0x00FFFFC0},
      {11, 0, 0, 0x00C08040, 0x00808080, false, 0x00000040},
      {10, 0, 0, 0x00FFFFFF, 0x00000000, false, 0x00FFFFFF},
      {10, 0, 0, 0x00FF0000, 0x00123456, false, 0x004F4F4F},
      // Key pure blue (RGB 0x00FF0000, native 0x000000FF) stays; others blend at 64.
      {12, 0x40FF0000, 0, 0x00FF0000, 0x000000FF, false, 0x000000FF},
      {12, 0x40FF0000, 0, 0x00FF0000, 0x00000000, false, 0x007F0000},
      // A destination equal to the source's key is first replaced by green.
      {6, 0x4000FF00, 0x00FF00FF, 0x00FF0000, 0x00FF00FF, false, 0x007F7F00},
      {6, 0x4000FF00, 0x00FF00FF, 0x00FF0000, 0x00000000, false, 0x007F0000},
      {2, 0, 0, 0x80000000, 0x00123456, false, 0x80FFFFFF},
      {11, 0, 0, 0x00100000, 0x80900000, false, 0x00800000},
      {11, 0, 0, 0x00900000, 0x80100000, false, 0x00000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("effect " + std::to_string(c.effect) + ", parameter " + std::to_string(c.parameter));
    EXPECT_EQ(PixelOf(32, c.packed, c.effect, c.parameter, c.c, c.s, c.d), c.want);
    // The same rows serve 24 bits once the fourth byte is cut from the inputs, the result and the
    // expectation.
    EXPECT_EQ(PixelOf(24, c.packed, c.effect, c.parameter, c.c, c.s & 0xFFFFFF, c.d & 0xFFFFFF) & 0xFFFFFF,
              c.want & 0xFFFFFF);
  }
}

TEST(InkEffectsTest, InvertThroughBothBlitsAt32Bits) {
  RasterPicture src(1, 1, 32, false), opaque(1, 1, 32, false);
  Put(src, 0, 0, 0);
  // The key differs from the source pixel 0, so the transparent blit has to draw it.
  src.state()->transparentNative = 0x00FF00FF;
  // Copied before the first blit, so both destinations start out the same.
  RasterPicture keyed = opaque;
  const RasterRow& row = *src.state()->rasterRow;
  row.BlitOpaqueFx(opaque.state(), 0, 0, src.state(), 0, 0, 1, 1, kEffectInvert, 0);
  row.BlitTransparentFx(keyed.state(), 0, 0, src.state(), 0, 0, 1, 1, kEffectInvert, 0);
  // The opaque blit uses the run form and flips all four bytes; the keyed one goes pixel by pixel
  // and leaves the fourth byte 0.
  EXPECT_EQ(opaque.Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(keyed.Pixel(0, 0), 0x00FFFFFFu);
}

// --- Blits against the reference ------------------------------------------------

uint32_t RandomParameter(int32_t effect, std::mt19937& rng) {
  // Weights stop at 128, the largest for which the reference holds.
  if (effect == 1) return rng() % 129;
  // Drawing from the colours that also fill the pictures makes the equality branches of effects 6
  // and 12 come up often. ToNative puts the colour in parameter order, and the reference turns it
  // back.
  const uint32_t colour = ToNative(kPictureColours[rng() % std::size(kPictureColours)]);  // often a key
  return (rng() % 129) << 24 | colour;
}

TEST(InkEffectsTest, EffectBlitsMatchReference) {
  // The fixed seed makes a failure repeatable. Adding or removing a draw changes the data of all
  // later cases.
  std::mt19937 rng(11);
  for (int32_t depth : {24, 32})
    for (bool bottom_up : {false, true})
      for (bool packed : {false, true})
        for (int32_t width = 1; width <= 21; ++width)
          for (int32_t effect = 1; effect <= 12; ++effect)
            for (int mode = 0; mode < 3; ++mode) {  // opaque, keyed, alpha plane
              SCOPED_TRACE(std::to_string(depth) + " bits, width " + std::to_string(width) + ", effect " +
                           std::to_string(effect) + ", mode " + std::to_string(mode) + (packed ? ", packed" : "") +
                           (bottom_up ? ", bottom-up" : ""));
              const uint32_t flags = packed ? 1 : 0;
              // The destination has the opposite row order to the source, so each blit has to step
              // the two in opposite directions. The margins fit the largest offsets: sx up to 2
              // and dx up to 3 in width, and sy of 1 plus 3 lines in a source 4 high.
              RasterPicture src(width + 2, 4, depth, bottom_up, flags), dst(width + 3, 5, depth, !bottom_up, flags);
              src.FillRandom(rng);
              dst.FillRandom(rng);
              if (mode == 2) src.AddAlphaPlane(rng, rng() % 2 == 1);
              src.state()->transparentNative = kPictureColours[rng() % std::size(kPictureColours)];
              const int32_t sx = int32_t(rng() % 3), sy = int32_t(rng() % 2), dx = int32_t(rng() % 4),
                            dy = int32_t(rng() % 2), h = 1 + int32_t(rng() % 3);
              const uint32_t parameter = RandomParameter(effect, rng);
              // Taken before the blit, so the reference below still reads the old destination
              // pixels.
              RasterPicture want = dst;
              const RasterRow& row = *src.state()->rasterRow;
              (mode == 0 ? row.BlitOpaqueFx : row.BlitTransparentFx)(dst.state(), dx, dy, src.state(), sx, sy, width,
                                                                      h, effect, parameter);
              if (effect == 7) {  // draws as the plain blit
                (mode == 0 ? row.BlitOpaque : row.BlitTransparent)(want.state(), dx, dy, src.state(), sx, sy, width,
                                                                    h);
              } else {
                const SurfaceState& s = *src.state();
                // With an alpha plane the blend is expected in its plain form even when the source
                // is flagged as packed.
                const RefEffect ref{effect, parameter, s.transparentNative, s.bytesPerPixel, packed && mode != 2};
                // Pixel returns a zero top byte at 24 bits, so a key with anything there could
                // never match without this mask.
                const uint32_t key = depth == 32 ? s.transparentNative : s.transparentNative & 0xFFFFFF;
                for (int32_t j = 0; j < h; ++j)
                  for (int32_t i = 0; i < width; ++i) {
                    const uint32_t sp = src.Pixel(sx + i, sy + j), dp = want.Pixel(dx + i, dy + j);
                    if (mode == 0) {
                      // The opaque blit does not test the key, and its pixels follow the run form.
                      Put(want, dx + i, dy + j, ref(sp, dp, true));
                    } else if (mode == 1) {
                      if (sp != key) Put(want, dx + i, dy + j, ref(sp, dp, false));
                    } else {
                      const uint32_t a = *s.AlphaAt(sx + i, sy + j);
                      // Alpha 0 leaves the whole destination pixel alone, its fourth byte
                      // included.
                      if (a == 0) continue;
                      // With an alpha plane the key does not hide pixels: a source equal to it
                      // still goes through the effect.
                      uint32_t r = ref(sp, dp, false);
                      if (a != 255) {
                        uint32_t mixed = 0;
                        // The weights a and 256 - a add up to 256, so a = 253 turns 255 over 0
                        // into 252. Alpha 255 is kept out of this formula because it would give
                        // 254 instead of the full value. The fourth byte ends up 0.
                        for (int c = 0; c < 3; ++c) mixed |= (Byte(r, c) * a + Byte(dp, c) * (256 - a)) / 256 << (8 * c);
                        r = mixed;
                      }
                      Put(want, dx + i, dy + j, r);
                    }
                  }
              }
              ASSERT_TRUE(dst.GuardsIntact());
              ASSERT_EQ(dst.bytes(), want.bytes());
            }
}

// --- ConstRun -----------------------------------------------------------------------

TEST(InkEffectsTest, ConstRunDrawsTheKeyAsSourceAndSkipsWhatLeavesTheDestination) {
  std::mt19937 rng(12);
  for (int32_t depth : {24, 32})
    for (bool packed : {false, true})
      for (int32_t effect = 1; effect <= 12; ++effect) {
        // The reference has no formula for effect 7.
        if (effect == 7) continue;
        for (uint32_t c : {0u, 0x00123456u, 0x00FFFFFFu}) {
          SCOPED_TRACE(std::to_string(depth) + " bits, effect " + std::to_string(effect) + ", c " + std::to_string(c));
          RasterPicture line(9, 1, depth, false);
          line.FillRandom(rng);
          // Gives the first pixel a nonzero fourth byte, so the test can tell a pixel left alone
          // from one whose colour was merely rewritten.
          if (depth == 32) Put(line, 0, 0, line.Pixel(0, 0) | 0x80000000);
          const uint32_t parameter = RandomParameter(effect, rng);
          RasterPicture want = line;
          const EffectTables& t = Tables(depth, packed);
          EffectContext context{};
          context.parameter = parameter;
          context.srcTransparentNative = c;
          t.Setup[effect - 1](&context);
          // The run receives no source pointer: its constant source is the key in the context.
          t.ConstRun[effect - 1](&context, line.pixel(0, 0), 9);
          // With a zero source these effects change no colour. The run must then leave the pixels
          // wholly alone: for effects 9 and 11 the reference would clear the fourth byte, so it
          // cannot be applied here.
          const bool untouched = c == 0 && (effect == 3 || effect == 5 || effect == 8 || effect == 9 || effect == 11);
          const RefEffect ref{effect, parameter, c, line.state()->bytesPerPixel, packed};
          if (!untouched) {
            for (int32_t i = 0; i < 9; ++i) Put(want, i, 0, ref(c, want.Pixel(i, 0), true));
          }
          ASSERT_EQ(line.bytes(), want.bytes());
          // AND with 0 must still be carried out and clear all four bytes, including the 0x80 set
          // above.
          if (c == 0 && effect == 4) {
            EXPECT_EQ(line.Pixel(0, 0), 0u);
          }
        }
      }
}

// --- The lane blend -----------------------------------------------------------------

TEST(InkEffectsTest, LaneBlendAgreesWithPlainBlendOnColourBytes) {
  std::mt19937 rng(13);
  for (int32_t depth : {24, 32})
    for (uint32_t k = 0; k <= 128; ++k) {
      // Lengths go from 1 to 19 as k rises, so the run is tried at many sizes, short ones and odd
      // ones among them.
      const int32_t n = 1 + int32_t(k % 19);
      RasterPicture src(n, 1, depth, false), plain(n, 1, depth, false);
      for (int32_t i = 0; i < n; ++i) {  // every byte value, the fourth included
        Put(src, i, 0, uint32_t(rng()));
        Put(plain, i, 0, uint32_t(rng()));
      }
      // Both forms start from the same destination, since each run overwrites its own.
      RasterPicture lanes = plain;
      for (bool packed : {false, true}) {
        const EffectTables& t = Tables(depth, packed);
        EffectContext context{};
        context.parameter = k;
        t.Setup[0](&context);
        t.Run[0](&context, src.pixel(0, 0), (packed ? lanes : plain).pixel(0, 0), n);
      }
      for (int32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(std::to_string(depth) + " bits, k " + std::to_string(k) + ", pixel " + std::to_string(i));
        EXPECT_EQ(lanes.Pixel(i, 0) & 0xFFFFFF, plain.Pixel(i, 0) & 0xFFFFFF);
        if (depth == 32) {
          // The lane form copies the source's fourth byte even at k = 128, where the colour comes
          // wholly from the destination.
          EXPECT_EQ(lanes.Pixel(i, 0) >> 24, src.Pixel(i, 0) >> 24);
          EXPECT_EQ(plain.Pixel(i, 0) >> 24, 0u);
        }
      }
      EXPECT_TRUE(lanes.GuardsIntact());
    }
}

}  // namespace
