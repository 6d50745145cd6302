// Worked examples of the depth classes and the 24/32-bit routines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RasterPicture.h"
#include "case_names.h"

namespace {

TEST(DepthClassTest, ThirtyThreeDepthsMapToFiveClasses) {
  struct Case {
    int32_t depth, depth_class;
  };
  // The pairs 8 and 9, 15 and 16, 16 and 17, 24 and 25, and 32 and 33 pin both sides of each class
  // boundary. Depths outside 0 to 32 give -1.
  const Case cases[] = {{0, 0}, {1, 0}, {8, 0}, {9, 1}, {12, 1}, {15, 1}, {16, 2}, {17, 3},
                        {20, 3}, {24, 3}, {25, 4}, {32, 4}, {33, -1}, {-1, -1}, {255, -1}};
  for (const Case& c : cases) EXPECT_EQ(DepthClassOf(c.depth), c.depth_class) << "depth " << c.depth;
}

// A 1 x 1 picture per depth with given pixel bytes.
RasterPicture OnePixel(int32_t depth, std::vector<uint8_t> bytes, uint32_t flags = 0) {
  // The bytes are in memory order, so {0x11, 0x22, 0x33} reads back natively as 0x00332211. There
  // must be no more of them than the pixel holds, or they would run into the guard bytes.
  RasterPicture p(1, 1, depth, false, flags);
  std::memcpy(p.pixel(0, 0), bytes.data(), bytes.size());
  return p;
}

std::vector<uint8_t> BytesOf(RasterPicture& p, int32_t count) {
  return std::vector<uint8_t>(p.pixel(0, 0), p.pixel(0, 0) + count);
}

TEST(RasterExamplesTest, StoreAndLoadKeepTheFourthByteOutOfTheColour) {
  RasterPicture p = OnePixel(32, {0, 0, 0, 0x77});
  // StorePixel takes RGB with red in bits 16 to 23, and red lands in the first byte. The old
  // fourth byte 0x77 has to survive the store and must not appear in what LoadPixel returns.
  p.state()->rasterRow->StorePixel(p.state(), 0, 0, 0x00112233);
  EXPECT_EQ(BytesOf(p, 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x77}));
  EXPECT_EQ(p.state()->rasterRow->LoadPixel(p.state(), 0, 0), 0x00112233u);

  RasterPicture q = OnePixel(24, {0x11, 0x22, 0x33});
  EXPECT_EQ(q.state()->rasterRow->LoadPixel(q.state(), 0, 0), 0x00112233u);
}

// Transparent and alpha blits of one source pixel onto one destination pixel.
struct BlitExample {
  const char* name;
  int32_t depth;
  uint32_t flags;                   // the source's: bit 0 selects the packed alpha form
  std::vector<uint8_t> source;
  std::vector<uint8_t> dest;
  int32_t alpha;                    // -1: no alpha plane
  std::vector<uint8_t> expected;
};

// At alpha 253 the plain form gives 255 * 253 / 256 = 252 for white over black and 255 * 3 / 256 =
// 2 for black over white. The packed form gives 251 and 3, so its rounding is pinned by rows of
// its own. It also keeps the destination's fourth byte, which the plain form clears.
const BlitExample kBlitExamples[] = {
    {"32-bit key pixel is not drawn", 32, 0, {0xFF, 0, 0xFF, 0}, {1, 2, 3, 4}, -1, {1, 2, 3, 4}},
    {"32-bit key colour with fourth byte 1 is drawn", 32, 0, {0xFF, 0, 0xFF, 1}, {1, 2, 3, 4}, -1, {0xFF, 0, 0xFF, 1}},
    {"24-bit key pixel is not drawn", 24, 0, {0xFF, 0, 0xFF}, {1, 2, 3}, -1, {1, 2, 3}},
    {"alpha 0 leaves the destination", 32, 0, {9, 9, 9, 0}, {1, 2, 3, 4}, 0, {1, 2, 3, 4}},
    {"alpha 255 copies even the key colour", 32, 0, {0xFF, 0, 0xFF, 0}, {1, 2, 3, 4}, 255, {0xFF, 0, 0xFF, 0}},
    {"alpha 128 plain", 32, 0, {255, 255, 255, 0}, {0, 0, 0, 9}, 128, {127, 127, 127, 0}},
    {"alpha 128 packed", 32, 1, {255, 255, 255, 0}, {0, 0, 0, 9}, 128, {127, 127, 127, 9}},
    {"alpha 253 plain", 32, 0, {255, 255, 255, 0}, {0, 0, 0, 0}, 253, {252, 252, 252, 0}},
    {"alpha 253 packed", 32, 1, {255, 255, 255, 0}, {0, 0, 0, 0}, 253, {251, 251, 251, 0}},
    {"alpha 253 dark over light plain", 32, 0, {0, 0, 0, 0}, {255, 255, 255, 0}, 253, {2, 2, 2, 0}},
    {"alpha 253 dark over light packed", 32, 1, {0, 0, 0, 0}, {255, 255, 255, 0}, 253, {3, 3, 3, 0}},
    {"alpha 253 at 24 bits ignores the packed flag", 24, 1, {255, 255, 255}, {0, 0, 0}, 253, {252, 252, 252}},
};

class BlitExampleTest : public ::testing::TestWithParam<BlitExample> {};

TEST_P(BlitExampleTest, DrawsTheExpectedBytes) {
  const BlitExample& e = GetParam();
  // Only the source gets the flags, as it is the source that selects the packed form.
  RasterPicture src = OnePixel(e.depth, e.source, e.flags);
  RasterPicture dst = OnePixel(e.depth, e.dest);
  src.state()->transparentNative = 0xFF00FF;  // colour 0x00FF00FF (magenta)
  // A local that has to live through the blit, because the source state points at it. For -1 the
  // converted value is not used.
  uint8_t alpha = uint8_t(e.alpha);
  if (e.alpha >= 0) {
    // A plane of one byte, so pitch and step are both 1. Once it is set, alpha decides what is
    // drawn and the key no longer hides anything.
    src.state()->alphaRow0 = src.state()->alphaBuffer = &alpha;
    src.state()->alphaPitch = src.state()->alphaRowStep = 1;
  }
  src.state()->rasterRow->BlitTransparent(dst.state(), 0, 0, src.state(), 0, 0, 1, 1);
  EXPECT_EQ(BytesOf(dst, int32_t(e.expected.size())), e.expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, BlitExampleTest, ::testing::ValuesIn(kBlitExamples), CaseName());

TEST(RasterExamplesTest, ReplaceColorClearsTheFourthByteOfReplacedPixels) {
  RasterPicture p = OnePixel(32, {0x33, 0x22, 0x11, 0x80});
  // The new colour comes before the old one. The pixel matches 0x00332211 although its fourth byte
  // is 0x80, so that byte takes no part in the comparison.
  p.state()->rasterRow->ReplaceColor(p.state(), 0, 0, 1, 1, 4, 0x00ABCDEF, 0x00332211);
  EXPECT_EQ(BytesOf(p, 4), (std::vector<uint8_t>{0xAB, 0xCD, 0xEF, 0}));
}

TEST(RasterExamplesTest, MirrorOfThreePixelsSwapsTheOuterTwo) {
  for (int32_t depth : {24, 32}) {
    RasterPicture p(3, 1, depth, false);
    const int32_t bpp = depth / 8;
    // Numbering the bytes shows that pixels move whole: at 24 bits the first pixel goes from 0, 1,
    // 2 to 6, 7, 8, with the bytes inside it in their old order.
    for (int32_t i = 0; i < 3 * bpp; ++i) p.pixel(0, 0)[i] = uint8_t(i);
    p.state()->rasterRow->MirrorLines(p.state(), 0, 0, p.state()->rowStep, 3, 1);
    for (int32_t b = 0; b < bpp; ++b) {
      EXPECT_EQ(p.pixel(0, 0)[b], 2 * bpp + b);
      EXPECT_EQ(p.pixel(1, 0)[b], bpp + b);
      EXPECT_EQ(p.pixel(2, 0)[b], b);
    }
  }
}

int callback_calls = 0;
// Returns the destination unchanged, so the count is its only effect.
uint32_t CountingCallback(uint32_t d, uint32_t, uintptr_t) {
  ++callback_calls;
  return d;
}

TEST(RasterExamplesTest, CallbackIsNotCalledForTransparentPixels) {
  for (int32_t depth : {24, 32}) {
    RasterPicture src(5, 1, depth, false), dst(5, 1, depth, false);
    for (int32_t x = 0; x < 5; ++x) {
      // Clears the fourth byte as well: at 32 bits a key colour with a nonzero fourth byte would
      // count as drawn.
      std::memset(src.pixel(x, 0), 0, size_t(depth / 8));
      src.pixel(x, 0)[0] = 0xFF;
      src.pixel(x, 0)[2] = 0xFF;
    }
    src.state()->transparentNative = 0xFF00FF;
    // Reset for each depth. The opaque check further down relies on the transparent blit having
    // added nothing.
    callback_calls = 0;
    src.state()->rasterRow->BlitCallbackTransparent(dst.state(), 0, 0, src.state(), 0, 0, 5, 1, CountingCallback, 0);
    EXPECT_EQ(callback_calls, 0);
    src.state()->rasterRow->BlitCallbackOpaque(dst.state(), 0, 0, src.state(), 0, 0, 5, 1, CountingCallback, 0);
    // The opaque form ignores the key, so the same five pixels now give one call each.
    EXPECT_EQ(callback_calls, 5);
  }
}

TEST(RasterExamplesTest, FillOfOne24BitColumnWritesThreeBytesPerLine) {
  // One pixel per row means that a store of four bytes would hit the guard right behind it.
  // Bottom-up order also makes the step negative.
  RasterPicture p(1, 3, 24, true);
  p.state()->rasterRow->FillBlock(p.state(), 0, 0, p.state()->rowStep, 1, 3, 0x00010203);
  EXPECT_TRUE(p.GuardsIntact());
  // The fill colour is RGB and is stored as bytes 1, 2, 3, which read back natively as 0x00030201.
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(p.Pixel(0, y), 0x00030201u);
}

TEST(RasterExamplesTest, FillOfWholeContiguousRowsStaysInsideThem) {
  // 3 x 4 pixels, rows back to back (no padding), then guard words.
  for (int32_t depth : {24, 32}) {
    const int32_t bpp = depth / 8;
    // The 16 extra bytes catch a fill that runs past the last row.
    std::vector<uint8_t> block(3 * 4 * size_t(bpp) + 16, 0xEE);
    SurfaceState s;
    s.width = 3;
    s.height = 4;
    s.depth = depth;
    s.depthClass = DepthClassOf(depth);
    s.bytesPerPixel = bpp;
    s.buffer = s.row0 = block.data();
    // With no padding, consecutive rows form one unbroken block, so a fill could cover them in a
    // single run. The rows before and after must still keep 0xEE.
    s.pitch = s.rowStep = 3 * bpp;
    RasterRowOf(s.depthClass).FillBlock(&s, 0, 1, s.rowStep, 3, 2, 0x00010203);
    for (size_t i = 0; i < block.size(); ++i) {
      // Bytes behind the picture get row 4 or more and so count as not filled.
      const size_t row = i / size_t(3 * bpp);
      const bool filled = row == 1 || row == 2;
      const size_t in_pixel = i % size_t(bpp);
      // At 32 bits the fill writes a zero fourth byte, unlike StorePixel, which keeps the old one.
      const uint8_t want = !filled ? 0xEE : in_pixel == 0 ? 1 : in_pixel == 1 ? 2 : in_pixel == 2 ? 3 : 0;
      EXPECT_EQ(block[i], want) << depth << " bits, byte " << i;
    }
  }
}

}  // namespace
