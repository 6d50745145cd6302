// Stretch between memory surfaces: nearest row and column picking, clipping
// against the unclipped result, refusals, the intermediate path for modes and
// depth changes, the alpha plane, and the resampling weights and passes.
#include <gtest/gtest.h>

#include <climits>

#include "SurfaceTestPictures.h"
#include "runtime/surface/SurfaceStretch.h"

namespace {

// Pixel value = source row * 16 + column, at 32 bits.
SurfacePtr Labelled(int32_t w, int32_t h) {
  SurfacePtr s = MakeSurface(32, w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) PutRaw(*s, x, y, uint32_t(y * 16 + x));
  return s;
}

TEST(SurfaceStretchTest, NearestPicksRowsByTheAccumulator) {
  struct Case {
    int32_t sh, dh;
    std::vector<int32_t> rows;  // source row of each destination row
  } cases[] = {
      {2, 4, {0, 0, 1, 1}},
      {4, 2, {1, 3}},
      {3, 10, {0, 0, 0, 1, 1, 1, 2, 2, 2, 2}},
      {3, 1, {2}},  // no row reaches a whole step: the last row is scaled once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sh) + " -> " + std::to_string(c.dh));
    SurfacePtr src = Labelled(3, c.sh), dst = MakeSurface(32, 3, c.dh + 2);
    dst->FillRect(0, 0, 3, c.dh + 2, 0xEEEEEEEE);
    ASSERT_EQ(src->Stretch(dst.get(), 0, 1, 3, c.dh, 0, 0, 3, c.sh, 0, 0, 0, 0), 1);
    for (int32_t y = 0; y < c.dh; ++y) EXPECT_EQ(RawPixel(*dst, 1, y + 1), uint32_t(c.rows[size_t(y)] * 16 + 1));
    EXPECT_EQ(RawPixel(*dst, 0, 0), 0xEEEEEEEEu);  // guard rows untouched
    EXPECT_EQ(RawPixel(*dst, 0, c.dh + 1), 0xEEEEEEEEu);
  }
}

// The clipped driver writes exactly the clipped part of what the plain one
// writes, also when the rows it repeats start outside the clip rectangle.
TEST(SurfaceStretchTest, ClippedStretchEqualsUnclippedInsideTheClip) {
  std::mt19937 rng(7);
  for (int32_t depth : {8, 16, 24, 32}) {
    for (int trial = 0; trial < 40; ++trial) {
      const int32_t sw = 1 + int32_t(rng() % 9), sh = 1 + int32_t(rng() % 9);
      const int32_t dw = 1 + int32_t(rng() % 20), dh = 1 + int32_t(rng() % 20);
      const int32_t dx = int32_t(rng() % 9) - 4, dy = int32_t(rng() % 9) - 4;
      SCOPED_TRACE(testing::Message() << depth << " bits, " << sw << "x" << sh << " -> " << dw << "x" << dh
                                      << " at " << dx << "," << dy);
      if (dw == sw && dh == sh) continue;
      SurfacePtr src = MakeSurface(depth, sw, sh);
      FillRandomPixels(*src, rng);
      // The reference: the whole rectangle on a surface large enough.
      SurfacePtr whole = MakeSurface(depth, dw, dh);
      ASSERT_EQ(src->Stretch(whole.get(), 0, 0, dw, dh, 0, 0, sw, sh, 0, 0, 0, 0), 1);
      SurfacePtr dst = MakeSurface(depth, 12, 12);
      dst->FillRect(0, 0, 12, 12, 0x5A5A5A5A);
      const std::vector<uint32_t> before = RawPixels(*dst);
      const int32_t cl = int32_t(rng() % 5), ct = int32_t(rng() % 5);
      dst->SetClipRect(cl, ct, 3 + int32_t(rng() % 8), 3 + int32_t(rng() % 8));
      const bool visible = dx < dst->clipRight && dx + dw > dst->clipLeft && dy < dst->clipBottom &&
                           dy + dh > dst->clipTop;
      ASSERT_EQ(src->Stretch(dst.get(), dx, dy, dw, dh, 0, 0, sw, sh, 0, 0, 0, 0), visible ? 1 : 0);
      for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
          const bool inside = x >= dst->clipLeft && x < dst->clipRight && y >= dst->clipTop && y < dst->clipBottom &&
                              x >= dx && x < dx + dw && y >= dy && y < dy + dh;
          const uint32_t want = inside ? RawPixel(*whole, x - dx, y - dy) : before[size_t(y * 12 + x)];
          ASSERT_EQ(RawPixel(*dst, x, y), want) << x << ", " << y;
        }
    }
  }
}

TEST(SurfaceStretchTest, RefusalsAndTheEqualSizeBlit) {
  SurfacePtr src = Labelled(4, 4), dst = MakeSurface(32, 8, 8), by_blit = MakeSurface(32, 8, 8);
  dst->FillRect(0, 0, 8, 8, 0);
  by_blit->FillRect(0, 0, 8, 8, 0);
  struct Case {
    const char* what;
    int32_t dx, dw, sx, sw, mode, effect;
  } cases[] = {
      {"source past the right edge", 0, 6, 1, 4, 0, 0},
      {"negative source x", 0, 6, -1, 3, 0, 0},
      {"empty source", 0, 6, 0, 0, 0, 0},
      {"mode 2", 0, 6, 0, 4, 2, 0},
      {"effect 14", 0, 6, 0, 4, 0, 14},
      {"nothing visible", 8, 6, 0, 4, 0, 0},
      {"negative width", 0, -6, 0, 4, 0, 0},
      {"far outside", INT32_MAX - 2, 6, 0, 4, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(src->Stretch(dst.get(), c.dx, 0, c.dw, 6, c.sx, 0, c.sw, 4, uintptr_t(c.mode), uintptr_t(c.effect), 0, 0),
              0)
        << c.what;
  EXPECT_EQ(src->Stretch(nullptr, 0, 0, 6, 6, 0, 0, 4, 4, 0, 0, 0, 0), 0);
  EXPECT_EQ(RawPixels(*dst), RawPixels(*by_blit));

  // Equal sizes are a blit, which clips the source.
  EXPECT_EQ(src->Stretch(dst.get(), 1, 1, 4, 4, 2, 1, 4, 4, 0, 0, 0, 0), 1);
  src->Blit(by_blit.get(), 1, 1, 2, 1, 4, 4, 0, 0, 0, 0);
  EXPECT_EQ(RawPixels(*dst), RawPixels(*by_blit));
}

TEST(SurfaceStretchTest, KeyedEffectAndDepthChangeGoThroughTheFinalBlit) {
  // 2 x 1 source: key (magenta) and red, doubled onto a blue picture.
  SurfacePtr src = MakeSurface(32, 2, 1);
  src->SetTransparentColor(0xFF00FF);
  PutRaw(*src, 0, 0, 0xFF00FF);  // the whole word: 32-bit keys compare all four bytes
  PutRaw(*src, 1, 0, 0xFF0000);
  SurfacePtr dst = MakeSurface(32, 6, 2);
  dst->FillRectColor(0, 0, 6, 2, 0xFF0000);
  dst->SetClipRect(1, 0, 4, 2);
  ASSERT_EQ(src->Stretch(dst.get(), 0, 0, 4, 2, 0, 0, 2, 1, 1, 0, 0, 0), 1);
  const uint32_t keyed[6] = {0xFF, 0xFF, 0xFF0000, 0xFF0000, 0xFF, 0xFF};  // native B, G, R
  for (int32_t x = 0; x < 6; ++x)
    for (int32_t y = 0; y < 2; ++y) EXPECT_EQ(RawPixel(*dst, x, y) & 0xFFFFFF, keyed[x]) << x << ", " << y;

  // Effect 9 (add) over the stretched pixels.
  SurfacePtr add = MakeSurface(32, 4, 1);
  add->FillRectColor(0, 0, 4, 1, 0x000080);
  ASSERT_EQ(src->Stretch(add.get(), 0, 0, 4, 1, 1, 0, 1, 1, 0, 9, 0, 0), 1);
  EXPECT_EQ(RawPixel(*add, 3, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(RawPixel(*add, 0, 0) & 0xFFFFFF, 0xFF0000u);

  // Into 24 bits: the 32-bit stretch, then converted.
  SurfacePtr deep = MakeSurface(24, 4, 1);
  ASSERT_EQ(src->Stretch(deep.get(), 0, 0, 4, 1, 0, 0, 2, 1, 0, 0, 0, 0), 1);
  const uint32_t converted[4] = {0xFF00FF, 0xFF00FF, 0xFF0000, 0xFF0000};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(RawPixel(*deep, x, 0), converted[x]);

  // An effect whose decoding draws nothing returns 1.
  EXPECT_EQ(src->Stretch(deep.get(), 0, 0, 4, 1, 0, 0, 2, 1, 0, 1, 128, 0), 1);
}

TEST(SurfaceStretchTest, AlphaFlagStretchesTheAlphaPlaneLikeThePixels) {
  SurfacePtr src = Labelled(2, 2), dst = MakeSurface(32, 4, 4);
  ASSERT_NE(src->CreateAlphaBuffer(), nullptr);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) *src->AlphaAt(x, y) = uint8_t(100 + 10 * y + x);
  ASSERT_EQ(src->Stretch(dst.get(), 0, 0, 4, 4, 0, 0, 2, 2, 0, 0, 0, 4), 1);
  ASSERT_NE(dst->alphaRow0, nullptr);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(RawPixel(*dst, x, y), uint32_t(y / 2 * 16 + x / 2));
      EXPECT_EQ(*dst->AlphaAt(x, y), 100 + 10 * (y / 2) + x / 2);
    }
  // Without the flag the destination gets no plane.
  SurfacePtr plain = MakeSurface(32, 4, 4);
  ASSERT_EQ(src->Stretch(plain.get(), 0, 0, 4, 4, 0, 0, 2, 2, 0, 0, 0, 0), 1);
  EXPECT_EQ(plain->alphaRow0, nullptr);
}

TEST(SurfaceStretchTest, WeightTablesKeepTheirTapsAndSumToOne) {
  struct Case {
    int32_t n, m, max_taps;
  } cases[] = {{4, 2, 3}, {7, 3, 3}, {100, 99, 3}, {2, 4, 5}, {5, 10, 5}, {1, 9, 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m) + " -> " + std::to_string(c.n));
    const WeightTable t = BuildResampleWeights(c.n, c.m, double(c.n) / c.m);
    ASSERT_NE(t.entries, nullptr);
    EXPECT_EQ(t.taps, c.max_taps);
    for (int32_t j = 0; j < c.n; ++j) {
      const ResampleWeight& e = t.entries[j];
      ASSERT_LE(e.last - e.first + 1, c.max_taps);
      ASSERT_GE(e.first, 0);
      ASSERT_LT(e.last, c.m);
      int64_t sum = 0;
      for (int32_t k = e.first; k <= e.last; ++k) sum += e.weights[k - e.first];
      EXPECT_NEAR(double(sum), 65536.0, double(c.max_taps));
    }
  }
  EXPECT_EQ(BuildResampleWeights(0, 4, 0).entries, nullptr);
}

// One 24-bit row resampled: worked values of the kernel.
TEST(SurfaceStretchTest, ResampledRowsFollowTheKernel) {
  struct Case {
    std::vector<uint8_t> in, out;
  } cases[] = {
      {{0, 255}, {0, 128, 255, 255}},
      {{0, 100, 200, 255}, {25, 191}},
      {{40, 40, 40}, {40, 40, 40, 40, 40, 40, 40}},
  };
  for (const Case& c : cases) {
    const int32_t sw = int32_t(c.in.size()), dw = int32_t(c.out.size());
    SurfacePtr src = MakeSurface(24, sw, 1), dst = MakeSurface(24, dw, 1);
    for (int32_t x = 0; x < sw; ++x) PutRaw(*src, x, 0, c.in[size_t(x)] * 0x010101u);
    ASSERT_EQ(ResampleRows(src.get(), 0, 0, sw, 1, dst.get(), dw, 0, 0), 1);
    for (int32_t x = 0; x < dw; ++x) EXPECT_EQ(RawPixel(*dst, x, 0), c.out[size_t(x)] * 0x010101u) << sw << " -> " << dw;
    // The same along y.
    SurfacePtr col = MakeSurface(24, 1, sw), out = MakeSurface(24, 1, dw);
    for (int32_t y = 0; y < sw; ++y) PutRaw(*col, 0, y, c.in[size_t(y)] * 0x010101u);
    ASSERT_EQ(ResampleColumns(col.get(), 0, 0, 1, sw, out.get(), dw, 0, 0), 1);
    for (int32_t y = 0; y < dw; ++y) EXPECT_EQ(RawPixel(*out, 0, y), c.out[size_t(y)] * 0x010101u);
  }
}

TEST(SurfaceStretchTest, TransparentResamplingKeepsTheKeyAndAveragesOnlyOpaqueTaps) {
  // Key (green) on the left half, two greys on the right, doubled along x.
  constexpr uint32_t kKey = 0x00FF00;  // colour value; native 24-bit 0x00FF00 as well
  SurfacePtr src = MakeSurface(24, 4, 1), dst = MakeSurface(24, 8, 1);
  const uint32_t in[4] = {kKey, kKey, 0x606060, 0xA0A0A0};
  for (int32_t x = 0; x < 4; ++x) PutRaw(*src, x, 0, in[x]);
  ASSERT_EQ(ResampleRows(src.get(), 0, 0, 4, 1, dst.get(), 8, 1, kKey), 1);
  // j = 3 (d = 1.5) weighs key and grey alike: the opaque side wins the tie,
  // and the half added for rounding is divided by the opaque weight too.
  const uint32_t want[8] = {kKey, kKey, kKey, 0x616161, 0x606060, 0x808080, 0xA0A0A0, 0xA0A0A0};
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(RawPixel(*dst, x, 0), want[x]) << x;
  // Without the flag the key blends in.
  ASSERT_EQ(ResampleRows(src.get(), 0, 0, 4, 1, dst.get(), 8, 0, kKey), 1);
  EXPECT_EQ(RawPixel(*dst, 3, 0), 0x30B030u);
}

TEST(SurfaceStretchTest, ResampleExportsRefuseBadRectanglesAndSmallDestinations) {
  SurfacePtr src = MakeSurface(24, 4, 4), dst = MakeSurface(24, 6, 6);
  EXPECT_EQ(StretchResampled(src.get(), 1, 0, 4, 4, dst.get(), 6, 6, 0, 0), 0);
  EXPECT_EQ(StretchResampled(src.get(), 0, 0, 0, 4, dst.get(), 6, 6, 0, 0), 0);
  EXPECT_EQ(StretchResampled(src.get(), 0, 0, 4, 4, dst.get(), 0, 6, 0, 0), 0);
  EXPECT_EQ(StretchResampled(src.get(), 0, 0, 4, 4, dst.get(), 7, 6, 0, 0), 0);
  EXPECT_EQ(ResampleRows(src.get(), 0, INT32_MAX, 4, 4, dst.get(), 6, 0, 0), 0);
  EXPECT_EQ(ResampleColumns(src.get(), 0, 0, 4, 4, dst.get(), 7, 0, 0), 0);
  EXPECT_EQ(StretchResampled(src.get(), 0, 0, 4, 4, dst.get(), 6, 5, 0, 0), 1);
}

// Both passes in plain integers: each channel from 0.5 in 16.16 plus the
// weighed taps, the top 16 bits held to 255; rows first, then columns.
std::vector<uint8_t> PlainResample(const std::vector<uint8_t>& in, int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
  const WeightTable across = BuildResampleWeights(dw, sw, double(dw) / sw);
  const WeightTable down = BuildResampleWeights(dh, sh, double(dh) / sh);
  auto weigh = [](const ResampleWeight& e, auto channel) {
    uint32_t sum = 0x8000;
    for (int32_t k = e.first; k <= e.last; ++k) sum += uint32_t(e.weights[k - e.first]) * channel(k);
    return uint8_t(std::min<uint32_t>(sum, 255u << 16) >> 16);
  };
  std::vector<uint8_t> rows(size_t(dw) * size_t(sh) * 3), out(size_t(dw) * size_t(dh) * 3);
  for (int32_t y = 0; y < sh; ++y)
    for (int32_t x = 0; x < dw; ++x)
      for (int32_t c = 0; c < 3; ++c)
        rows[size_t((y * dw + x) * 3 + c)] =
            weigh(across.entries[x], [&](int32_t k) { return in[size_t((y * sw + k) * 3 + c)]; });
  for (int32_t y = 0; y < dh; ++y)
    for (int32_t x = 0; x < dw; ++x)
      for (int32_t c = 0; c < 3; ++c)
        out[size_t((y * dw + x) * 3 + c)] =
            weigh(down.entries[y], [&](int32_t k) { return rows[size_t((k * dw + x) * 3 + c)]; });
  return out;
}

TEST(SurfaceStretchTest, ResampledStretchWeighsRowsThenColumns) {
  // Wider and narrower, both ways; widths that leave pixels after whole
  // 16-byte groups; whole steps (2 and 1.5 times); a cut by the clip
  // rectangle goes through the final blit.
  const int32_t sizes[][4] = {{23, 17, 35, 26}, {40, 9, 13, 30}, {7, 31, 22, 5}, {5, 4, 6, 11}, {12, 8, 24, 12}};
  std::mt19937 rng(23);
  for (int32_t depth : {24, 32})
    for (const auto& size : sizes)
      for (bool cut : {false, true}) {
        const int32_t sw = size[0], sh = size[1], dw = size[2], dh = size[3];
        SurfacePtr src = MakeSurface(depth, sw + 2, sh + 1), dst = MakeSurface(depth, dw + 4, dh + 3);
        FillRandomPixels(*src, rng);
        FillRandomPixels(*dst, rng);
        if (cut) dst->SetClipRect(0, 0, dw + 2, dh + 1);
        std::vector<uint8_t> in;
        for (int32_t y = 0; y < sh; ++y)
          for (int32_t x = 0; x < sw; ++x)
            for (int32_t c = 0; c < 3; ++c) in.push_back(uint8_t(RawPixel(*src, x + 2, y + 1) >> (8 * c)));
        const std::vector<uint8_t> want = PlainResample(in, sw, sh, dw, dh);
        ASSERT_EQ(src->Stretch(dst.get(), 3, 2, dw, dh, 2, 1, sw, sh, 0, 0, 0, 1), 1);
        for (int32_t y = 0; y < (cut ? dh - 1 : dh); ++y)
          for (int32_t x = 0; x < (cut ? dw - 1 : dw); ++x) {
            const uint8_t* p = &want[size_t((y * dw + x) * 3)];
            ASSERT_EQ(RawPixel(*dst, x + 3, y + 2), uint32_t(p[0] | p[1] << 8 | p[2] << 16))
                << depth << " bits, " << sw << "x" << sh << " to " << dw << "x" << dh << " at " << x << ", " << y;
          }
      }
}

// Resampled Stretch at 8 and 32 bits: a flat picture stays flat, through
// the 24-bit passes and the final blit.
TEST(SurfaceStretchTest, ResampledStretchAtOtherDepths) {
  PaletteThreadScope palettes;
  for (int32_t depth : {8, 32}) {
    SurfacePtr src = MakeSurface(depth, 5, 3), dst = MakeSurface(depth, 9, 9);
    src->FillRectColor(0, 0, 5, 3, 0x336699);
    dst->FillRectColor(0, 0, 9, 9, 0);
    const uint32_t colour = src->GetPixelColorUnchecked(0, 0) & 0xFFFFFF;
    const uint32_t black = dst->GetPixelColorUnchecked(0, 0) & 0xFFFFFF;
    ASSERT_EQ(src->Stretch(dst.get(), 1, 1, 7, 7, 0, 0, 5, 3, 0, 0, 0, 1), 1) << depth;
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 9; ++x) {
        const bool inside = x >= 1 && x < 8 && y >= 1 && y < 8;
        EXPECT_EQ(dst->GetPixelColorUnchecked(x, y) & 0xFFFFFF, inside ? colour : black)
            << depth << ": " << x << ", " << y;
      }
  }
}

}  // namespace
