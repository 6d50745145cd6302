// Depth conversion: worked examples, and ConvertTo between every pair of
// depths on random pictures of both row orders against a channel-by-channel
// reference (8-bit pictures through a palette of exact colours).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "RasterPicture.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/raster/PaletteAccess.h"

namespace {

constexpr int32_t kDepths[] = {8, 15, 16, 24, 32};

uint32_t Convert(int32_t from, int32_t to, uint32_t v, const korvex::SharedPalette* palette = nullptr) {
  uint8_t in[4], out[4] = {};
  std::memcpy(in, &v, 4);
  LineConverterFor(DepthClassOf(from), from, DepthClassOf(to))(in, out, 1, palette);
  uint32_t r = 0;
  std::memcpy(&r, out, size_t((to + 7) / 8));
  return r;
}

// Entry 0 black, the others distinct colours (red and green give the index) whose channels 15-bit pixels
// hold exactly (multiples of 8), so every source colour finds its own index.
korvex::SharedPalette* ExactPalette() {
  static korvex::SharedPalette* const palette = [] {
    korvex::LogPalette256 block{};
    block.palVersion = 0x300;
    block.palNumEntries = 256;
    for (uint32_t i = 1; i < 256; ++i)
      block.palPalEntry[i] = {uint8_t((i & 31) << 3), uint8_t((i >> 5) << 5), uint8_t((i * 7 & 31) << 3), 0};
    return korvex::CreateStandalonePalette(reinterpret_cast<const platform::LOGPALETTE*>(&block));
  }();
  return palette;
}

TEST(DepthConvertersTest, WorkedExamples) {
  EXPECT_EQ(Convert(24, 15, 0x040404), 1u);
  EXPECT_EQ(Convert(24, 15, 0x000000), 0u);
  EXPECT_EQ(Convert(24, 16, 0x030303), 1u);
  EXPECT_EQ(Convert(16, 15, 0x0020), 1u);
  EXPECT_EQ(Convert(16, 15, 0x0000), 0u);
  EXPECT_EQ(Convert(15, 16, 0x7FFF), 0xFFDFu);
  EXPECT_EQ(Convert(32, 15, 0x01000000), 1u);  // black with a fourth byte is not black
  EXPECT_EQ(Convert(32, 16, 0x01000000), 1u);
  EXPECT_EQ(Convert(32, 24, 0x80123456), 0x123456u);
  EXPECT_EQ(Convert(24, 32, 0x123456), 0x00123456u);
  EXPECT_EQ(Convert(15, 24, 0x7FFF), 0xF8F8F8u);  // widened by shifting, low bits 0
  EXPECT_EQ(Convert(16, 32, 0xFFFF), 0x00F8FCF8u);
  EXPECT_EQ(Convert(15, 8, 0x0000), 0u);
  // No palette: the grey palette, entry i = (i, i, i).
  EXPECT_EQ(Convert(8, 24, 0x7F), 0x7F7F7Fu);
  EXPECT_EQ(Convert(24, 8, 0x404040), 0x40u);
  // 32 to 8: pure red finds the entry that holds it.
  korvex::LogPalette256 block{};
  block.palVersion = 0x300;
  block.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) block.palPalEntry[i] = {uint8_t(i / 2), uint8_t(i / 2), uint8_t(i / 2), 0};
  block.palPalEntry[77] = {0xFF, 0, 0, 0};
  korvex::SharedPalette* reds = korvex::CreateStandalonePalette(reinterpret_cast<const platform::LOGPALETTE*>(&block));
  ASSERT_NE(reds, nullptr);
  EXPECT_EQ(Convert(32, 8, 0x00FF0000, reds), 77u);
  EXPECT_EQ(Convert(8, 32, 77, reds), 0x00FF0000u);
}

// --- Reference ------------------------------------------------------------------

struct Rgb {
  uint32_t r, g, b;
  bool zero;  // the source counts as black for the packed results
};

Rgb Decode(int32_t depth, uint32_t v, const korvex::SharedPalette* palette) {
  switch (depth) {
    case 8: {
      const platform::PALETTEENTRY& e = palette_access::Entries(palette)[v];
      return {e.peRed, e.peGreen, e.peBlue, (e.peRed | e.peGreen | e.peBlue) == 0};
    }
    case 15: return {(v >> 10 & 31) << 3, (v >> 5 & 31) << 3, (v & 31) << 3, v == 0};
    case 16: return {(v >> 11 & 31) << 3, (v >> 5 & 63) << 2, (v & 31) << 3, v == 0};
    case 24: return {v >> 16 & 255, v >> 8 & 255, v & 255, (v & 0xFFFFFF) == 0};
    default: return {v >> 16 & 255, v >> 8 & 255, v & 255, v == 0};
  }
}

uint32_t Encode(int32_t from, int32_t to, uint32_t v, const Rgb& c) {
  switch (to) {
    case 8: {  // the palette holds every source colour exactly
      if ((from == 15 || from == 16) && v == 0) return 0;
      const platform::PALETTEENTRY* e = palette_access::Entries(ExactPalette());
      for (uint32_t i = 0; i < 256; ++i)
        if (e[i].peRed == c.r && e[i].peGreen == c.g && e[i].peBlue == c.b) return i;
      ADD_FAILURE() << "colour not in the palette";
      return 0;
    }
    case 15: {
      const uint32_t p = (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
      return c.zero ? 0 : p ? p : 1;
    }
    case 16: {
      const uint32_t p = (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
      if (from == 15) return p;  // no zero rule: every 15-bit colour has a 16-bit one
      return c.zero ? 0 : p ? p : 1;
    }
    default: return c.r << 16 | c.g << 8 | c.b;
  }
}

// A source pixel: a palette colour in the source's form (so that conversions
// into 8 bits meet exact entries), or for wider targets also black, near-black
// and any value.
uint32_t RandomPixel(int32_t depth, bool to_palette, std::mt19937& rng) {
  const platform::PALETTEENTRY e = palette_access::Entries(ExactPalette())[rng() % 256];
  const int kind = int(rng() % 4);
  uint32_t r = e.peRed, g = e.peGreen, b = e.peBlue;
  if (!to_palette && kind == 1) r = g = b = rng() % 8;  // black and near-black
  const bool any = !to_palette && kind == 2;
  switch (depth) {
    case 8: return uint32_t(rng() % 256);
    case 15: return any ? rng() & 0xFFFF : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case 16: return any ? rng() & 0xFFFF : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case 24: return any ? rng() & 0xFFFFFF : r << 16 | g << 8 | b;
    default: return (any ? rng() : r << 16 | g << 8 | b) | (kind == 3 ? 0 : (rng() % 2) << 24);
  }
}

void Put(RasterPicture& p, int32_t x, int32_t y, uint32_t v) {
  std::memcpy(p.pixel(x, y), &v, size_t(p.state()->bytesPerPixel));
}

TEST(DepthConvertersTest, ConvertToMatchesReferenceBetweenEveryPairOfDepths) {
  std::mt19937 rng(31);
  korvex::SharedPalette* palette = ExactPalette();
  ASSERT_NE(palette, nullptr);
  for (int32_t from : kDepths)
    for (int32_t to : kDepths) {
      if (from == to) continue;
      for (bool bottom_up : {false, true})
        for (int32_t width = 1; width <= 13; ++width) {
          SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to) + " bits, width " + std::to_string(width) +
                       (bottom_up ? ", bottom-up" : ""));
          RasterPicture src(width + 2, 4, from, bottom_up), dst(width + 3, 5, to, !bottom_up);
          src.state()->palette = dst.state()->palette = palette;
          for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < width + 2; ++x) Put(src, x, y, RandomPixel(from, to == 8, rng));
          for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < width + 3; ++x) Put(dst, x, y, uint32_t(rng()));
          const int32_t sx = int32_t(rng() % 3), sy = int32_t(rng() % 2), dx = int32_t(rng() % 4),
                        dy = int32_t(rng() % 2), h = 1 + int32_t(rng() % 3);
          RasterPicture want = dst;
          src.state()->rasterRow->ConvertTo(dst.state(), dx, dy, width * dst.state()->bytesPerPixel, src.state(), sx,
                                            sy, width, h);
          for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < width; ++i) {
              const uint32_t v = src.Pixel(sx + i, sy + j);
              Put(want, dx + i, dy + j, Encode(from, to, v, Decode(from, v, palette)));
            }
          ASSERT_TRUE(dst.GuardsIntact());
          ASSERT_EQ(dst.bytes(), want.bytes());
        }
    }
}

}  // namespace
