// The 8-bit and 15/16-bit rows: pixel forms, fills in both forms, the ink
// effects against the 24-bit arithmetic on colours, the palette paths, and
// the 4-bit converters (one against a picture written by netpbm).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "InTempDir.h"
#include "RasterPicture.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/core/NearestColor.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/raster/Raster8.h"

namespace {

uint32_t Word(const RasterPicture& p, int32_t x, int32_t y) { return p.Pixel(x, y); }

// A palette of the calling thread holding one reference, released at scope end.
struct PaletteRef {
  korvex::SharedPalette* palette = nullptr;
  explicit PaletteRef(korvex::SharedPalette* p) : palette(p) {}
  ~PaletteRef() {
    if (palette) korvex::ReleasePalette(palette);
  }
};

struct PaletteThread {
  PaletteThread() { korvex::RegisterPaletteThread(); }
  ~PaletteThread() { korvex::UnregisterPaletteThread(); }
};

// 256 entries: a 6 x 6 x 6 cube, then greys; entry 0 black.
korvex::LogPalette256 CubePalette() {
  korvex::LogPalette256 log{};
  log.palVersion = 0x300;
  log.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    platform::PALETTEENTRY& e = log.palPalEntry[i];
    if (i < 216) {
      e.peRed = uint8_t(i / 36 * 51), e.peGreen = uint8_t(i / 6 % 6 * 51), e.peBlue = uint8_t(i % 6 * 51);
    } else {
      e.peRed = e.peGreen = e.peBlue = uint8_t(8 + (i - 216) * 6);
    }
  }
  return log;
}

TEST(IndexedAndPackedRowsTest, PixelFormsAtEightFifteenAndSixteenBits) {
  struct Case {
    int32_t depth;
    uint32_t colour, word, read_back;
  } cases[] = {
      {15, 0xFFFFFF, 0x7FFF, 0xF8F8F8}, {16, 0xFFFFFF, 0xFFFF, 0xF8FCF8}, {15, 0x070707, 0, 0},
      {16, 0x070707, 0x0020, 0x000400},  // six bits of green keep 7 >> 2             {16, 0x0000FF, 0xF800, 0x0000F8}, {15, 0xFF0000, 0x001F, 0xF80000},
      {8, kIndexFlag | 7, 7, 7},        {8, 0, 0, 0},
  };
  for (const Case& c : cases) {
    RasterPicture p(2, 1, c.depth, false);
    const RasterRow& row = RasterRowOf(DepthClassOf(c.depth));
    row.StorePixel(p.state(), 1, 0, c.colour);
    EXPECT_EQ(Word(p, 1, 0), c.word) << c.depth << " " << std::hex << c.colour;
    EXPECT_EQ(row.LoadPixel(p.state(), 1, 0), c.read_back);
    EXPECT_TRUE(p.GuardsIntact());
  }
}

TEST(IndexedAndPackedRowsTest, FillBlockWritesExactlyTheRectangleInBothForms) {
  for (int32_t depth : {8, 15, 16})
    for (int32_t w = 1; w <= 40; ++w) {
      RasterPicture plain(w + 3, 4, depth, w % 2 == 1, 0), packed(w + 3, 4, depth, w % 2 == 1, kFlagMmx);
      std::vector<uint32_t> before;
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < w + 3; ++x) before.push_back(Word(plain, x, y));
      const uint32_t colour = depth == 8 ? 0x9A : 0x00C08040;
      for (RasterPicture* p : {&plain, &packed}) {
        const RasterRow& row = RasterRowOf(DepthClassOf(depth));
        row.FillBlock(p->state(), 1, 1, p->state()->rowStep, w, 2, colour);
        ASSERT_TRUE(p->GuardsIntact()) << depth << " width " << w;
      }
      ASSERT_EQ(plain.bytes(), packed.bytes()) << depth << " width " << w;
      const uint32_t word = depth == 8 ? 0x9A : depth == 15 ? 0x2218 : 0x4418;
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < w + 3; ++x) {
          const bool inside = x >= 1 && x <= w && y >= 1 && y <= 2;
          ASSERT_EQ(Word(plain, x, y), inside ? word : before[size_t(y * (w + 3) + x)]) << depth << " " << x << "," << y;
        }
    }
}

// Keyed blits at 1 and 2 bytes against a per-pixel copy, widths around the
// 16-byte steps, both row orders.
TEST(IndexedAndPackedRowsTest, KeyedBlitsCopyEverythingButTheKey) {
  std::mt19937 rng(29);
  for (int32_t depth : {8, 15, 16})
    for (int32_t w = 1; w <= 40; ++w) {
      RasterPicture src(w + 1, 3, depth, w % 2 == 0), dst(w + 2, 4, depth, w % 3 == 0);
      const uint32_t mask = depth == 8 ? 0xFF : 0xFFFF, key = depth == 8 ? 0x05 : 0x7C1F;
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x <= w; ++x) {
          const uint32_t v = rng() % 3 == 0 ? key : rng() % 5 == 0 ? key ^ 0x100 : rng() & mask;
          std::memcpy(src.pixel(x, y), &v, size_t(src.state()->bytesPerPixel));
        }
      dst.FillRandom(rng);
      src.state()->transparentNative = key;
      RasterPicture want = dst;
      RasterRowOf(DepthClassOf(depth)).BlitTransparent(dst.state(), 1, 1, src.state(), 1, 0, w, 3);
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < w; ++x) {
          uint32_t v = src.Pixel(x + 1, y) & mask;
          if (x + 1 <= w && v != key) std::memcpy(want.pixel(x + 1, y + 1), &v, size_t(src.state()->bytesPerPixel));
        }
      ASSERT_TRUE(dst.GuardsIntact()) << depth << " width " << w;
      ASSERT_EQ(dst.bytes(), want.bytes()) << depth << " width " << w;
    }
}

uint32_t RunPixel(int32_t depth, bool packed, int32_t effect, uint32_t parameter, uint32_t s, uint32_t d,
                  uint32_t transparent_native = 0) {
  const EffectTables& t = EffectTablesFor(DepthClassOf(depth), packed, depth);
  EffectContext c{};
  c.parameter = parameter;
  c.srcTransparentNative = transparent_native;
  t.Setup[effect - 1](&c);
  uint8_t sb[2] = {uint8_t(s), uint8_t(s >> 8)}, db[2] = {uint8_t(d), uint8_t(d >> 8)};
  t.Run[effect - 1](&c, sb, db, 1);
  const uint32_t via_run = db[0] | uint32_t(db[1]) << 8;
  EXPECT_EQ(t.Pixel[effect - 1](&c, s, d), via_run) << "Pixel and Run differ";
  return via_run;
}

uint32_t ConstRunWord(int32_t depth, int32_t effect, uint32_t parameter, uint32_t constant, uint32_t d) {
  const EffectTables& t = EffectTablesFor(DepthClassOf(depth), false, depth);
  EffectContext c{};
  c.parameter = parameter;
  c.srcTransparentNative = constant;
  t.Setup[effect - 1](&c);
  uint8_t db[2] = {uint8_t(d), uint8_t(d >> 8)};
  t.ConstRun[effect - 1](&c, db, 1);
  return db[0] | uint32_t(db[1]) << 8;
}

TEST(IndexedAndPackedRowsTest, WorkedEffectWords) {
  struct Case {
    int32_t depth, effect;
    uint32_t s, d, want;
  } cases[] = {
      {15, 9, 0x7C00, 0x0400, 0x7C00}, {15, 9, 0x0010, 0x0010, 0x001F}, {16, 11, 0x0020, 0x0000, 0x0000},
      {16, 11, 0x0000, 0xFFFF, 0xFFFF}, {16, 10, 0xFFFF, 0x1234, 0xFFDF}, {15, 2, 0x0000, 0x1234, 0xFFFF},
      {8, 3, 0x0F, 0xF0, 0xFF},          {8, 2, 0x0F, 0x00, 0xF0},         {16, 4, 0xF0F0, 0x0FF0, 0x00F0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunPixel(c.depth, false, c.effect, 0, c.s, c.d), c.want) << c.depth << " effect " << c.effect;
  // ConstRun: grey of the constant; 4 with 0 clears, 5 with 0 leaves the run.
  EXPECT_EQ(ConstRunWord(16, 10, 0, 0xFFFF, 0x1234), 0xFFDFu);
  EXPECT_EQ(ConstRunWord(8, 4, 0, 0, 0x77), 0u);
  EXPECT_EQ(ConstRunWord(8, 5, 0, 0, 0x77), 0x77u);
  EXPECT_EQ(ConstRunWord(15, 6, 0x40000000, 0x1234, 0x4321), 0x4321u);
  EXPECT_EQ(ConstRunWord(16, 12, 0x40000000, 0x1234, 0x4321), 0x4321u);
  // Effect 12 at 15 bits keys on the packed colour: pure red is 0x7C00.
  EXPECT_EQ(RunPixel(15, false, 12, 0x400000FF, 0x001F, 0x7C00), 0x7C00u);
  EXPECT_NE(RunPixel(15, false, 12, 0x400000FF, 0x001F, 0x7C01), 0x7C01u);
}

// Add and subtract at 15 and 16 bits for every pair of channel values.
TEST(IndexedAndPackedRowsTest, AddAndSubtractSaturatePerChannelExhaustively) {
  for (int32_t depth : {15, 16}) {
    const uint32_t green_max = depth == 16 ? 63 : 31, green_shift = 5, red_shift = depth == 16 ? 11 : 10;
    auto word = [&](uint32_t r, uint32_t g, uint32_t b) { return r << red_shift | g << green_shift | b; };
    for (uint32_t a = 0; a <= green_max; ++a)
      for (uint32_t b = 0; b <= green_max; ++b) {
        const uint32_t ar = a % 32, br = b % 32, ab = (a + 7) % 32, bb = (b + 19) % 32;
        const uint32_t s = word(ar, a, ab), d = word(br, b, bb);
        auto add = [](uint32_t x, uint32_t y, uint32_t max) { return std::min(max, x + y); };
        auto sub = [](uint32_t x, uint32_t y) { return y > x ? y - x : 0; };
        ASSERT_EQ(RunPixel(depth, false, 9, 0, s, d), word(add(ar, br, 31), add(a, b, green_max), add(ab, bb, 31)))
            << depth << ": " << a << " + " << b;
        ASSERT_EQ(RunPixel(depth, false, 11, 0, s, d), word(sub(ar, br), sub(a, b), sub(ab, bb)))
            << depth << ": " << b << " - " << a;
      }
  }
}

TEST(IndexedAndPackedRowsTest, PackedBlendAgreesWithPlainForEveryWeight) {
  PaletteThread thread;
  korvex::LogPalette256 log = CubePalette();
  PaletteRef palette(korvex::CreateStandalonePalette(reinterpret_cast<platform::LOGPALETTE*>(&log)));
  ASSERT_NE(palette.palette, nullptr);
  std::mt19937 rng(17);
  for (int32_t depth : {8, 15, 16})
    for (uint32_t k = 0; k <= 128; ++k)
      for (int i = 0; i < 40; ++i) {
        const uint32_t mask = depth == 8 ? 0xFF : depth == 15 ? 0x7FFF : 0xFFFF;
        const uint32_t s = rng() & mask, d = rng() & mask;
        const EffectTables& plain = EffectTablesFor(DepthClassOf(depth), false, depth);
        const EffectTables& packed = EffectTablesFor(DepthClassOf(depth), true, depth);
        EffectContext a{}, b{};
        a.palette = b.palette = palette.palette;
        a.parameter = b.parameter = k;
        plain.Setup[0](&a);
        packed.Setup[0](&b);
        ASSERT_EQ(plain.Pixel[0](&a, s, d), packed.Pixel[0](&b, s, d)) << depth << " k " << k;
      }
}

// The blend's Run takes eight words at a time on their fields; word by word
// it must give what Pixel gives, in both forms, for every weight (those above
// 128 wrap) and for runs that end anywhere in a block of eight.
TEST(IndexedAndPackedRowsTest, BlendRunAgreesWithPixelAtFifteenAndSixteenBits) {
  std::mt19937 rng(23);
  for (int32_t depth : {15, 16})
    for (bool packed : {false, true})
      for (uint32_t k = 0; k <= 300; ++k) {
        const EffectTables& t = EffectTablesFor(DepthClassOf(depth), packed, depth);
        EffectContext c{};
        c.parameter = k == 300 ? 0xFFFFFFFFu : k;
        t.Setup[0](&c);
        const int32_t n = 1 + int32_t(rng() % 40);
        const size_t words = static_cast<size_t>(n);
        std::vector<uint16_t> src(words), dst(words), want(words);
        for (int32_t i = 0; i < n; ++i) {
          src[size_t(i)] = uint16_t(rng());  // at 15 bits the top bit too, which the blend drops
          dst[size_t(i)] = uint16_t(rng());
          want[size_t(i)] = uint16_t(t.Pixel[0](&c, src[size_t(i)], dst[size_t(i)]));
        }
        t.Run[0](&c, reinterpret_cast<const uint8_t*>(src.data()), reinterpret_cast<uint8_t*>(dst.data()), n);
        ASSERT_EQ(dst, want) << depth << " bits, " << (packed ? "packed" : "plain") << ", k " << c.parameter;
      }
}

// The 8-bit colour effects equal the 24-bit arithmetic on the palette colours
// followed by the palette's nearest index (its table holds the index nearest
// to the centre of each 5:5:5 cell).
TEST(IndexedAndPackedRowsTest, EightBitColourEffectsFollowThePaletteColours) {
  PaletteThread thread;
  korvex::LogPalette256 log = CubePalette();
  PaletteRef palette(korvex::CreateStandalonePalette(reinterpret_cast<platform::LOGPALETTE*>(&log)));
  ASSERT_NE(palette.palette, nullptr);
  auto colour = [&](uint32_t i) {  // 0x00BBGGRR
    const platform::PALETTEENTRY& e = log.palPalEntry[i];
    return e.peRed | uint32_t(e.peGreen) << 8 | uint32_t(e.peBlue) << 16;
  };
  // A cell holding an entry's own colour answers the last such entry; any
  // other cell the entry nearest its centre; 0 means the colour is searched.
  auto nearest = [&](uint32_t c) {
    int32_t i = 0;
    for (int32_t e = 255; e > 0 && !i; --e)
      if (korvex::PaletteKey(colour(uint32_t(e))) == korvex::PaletteKey(c)) i = e;
    if (!i) i = korvex::NearestColorIndex(log.palPalEntry, 256, (c & 0xF8F8F8) | 0x040404);
    return uint32_t(i ? i : korvex::NearestColorIndex(log.palPalEntry, 256, c));
  };
  auto per_channel = [](uint32_t a, uint32_t b, auto f) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) out |= uint32_t(f(a >> shift & 0xFF, b >> shift & 0xFF)) << shift;
    return out;
  };
  std::mt19937 rng(23);
  for (int i = 0; i < 3000; ++i) {
    const uint32_t s = rng() & 0xFF, d = rng() & 0xFF, k = rng() % 129;
    const uint32_t S = colour(s), D = colour(d);
    const uint32_t blend = per_channel(S, D, [k](uint32_t x, uint32_t y) { return (x * (128 - k) + y * k) / 128; });
    const uint32_t add = per_channel(S, D, [](uint32_t x, uint32_t y) { return std::min(255u, x + y); });
    const uint32_t sub = per_channel(S, D, [](uint32_t x, uint32_t y) { return y > x ? y - x : 0; });
    const uint32_t y = (5 * (S & 0xFF) + 9 * (S >> 8 & 0xFF) + 2 * (S >> 16 & 0xFF)) / 16;
    struct Case {
      int32_t effect;
      uint32_t parameter, want;
    } cases[] = {{1, k, nearest(blend)}, {9, 0, nearest(add)}, {10, 0, nearest(y * 0x010101)}, {11, 0, nearest(sub)}};
    for (const Case& c : cases) {
      const EffectTables& t = EffectTablesFor(0, false, 8);
      EffectContext context{};
      context.palette = palette.palette;
      context.parameter = c.parameter;
      t.Setup[c.effect - 1](&context);
      ASSERT_EQ(t.Pixel[c.effect - 1](&context, s, d), c.want) << "effect " << c.effect << ": " << s << ", " << d;
    }
  }
}

// Alpha 128 over source-palette colours (200, 0, 0) and (0, 0, 100) gives the
// index of (100, 0, 50); a different destination palette's table stays clean.
TEST(IndexedAndPackedRowsTest, EightBitAlphaBlendReadsTheSourcePalette) {
  PaletteThread thread;
  korvex::LogPalette256 log = CubePalette();
  log.palPalEntry[1] = {200, 0, 0, 0};
  log.palPalEntry[2] = {0, 0, 100, 0};
  log.palPalEntry[3] = {100, 0, 50, 0};
  korvex::LogPalette256 other = CubePalette();
  PaletteRef source(korvex::CreateStandalonePalette(reinterpret_cast<platform::LOGPALETTE*>(&log)));
  PaletteRef target(korvex::GetSharedPalette(reinterpret_cast<platform::LOGPALETTE*>(&other)));
  ASSERT_TRUE(source.palette && target.palette);
  ASSERT_TRUE(korvex::BuildInverseTable(target.palette));
  const uint32_t key = korvex::PaletteKey(0x320064);
  target.palette->inverse[key] = 0;

  RasterPicture src(1, 1, 8, false), dst(1, 1, 8, false);
  std::mt19937 rng(1);
  src.AddAlphaPlane(rng, false);
  *src.pixel(0, 0) = 1;
  *src.state()->AlphaAt(0, 0) = 128;
  src.state()->palette = source.palette;
  *dst.pixel(0, 0) = 2;
  dst.state()->palette = target.palette;
  RasterRowOf(0).BlitTransparent(dst.state(), 0, 0, src.state(), 0, 0, 1, 1);
  EXPECT_EQ(*dst.pixel(0, 0), 3);
  EXPECT_EQ(target.palette->inverse[key], 0) << "the source palette's index was cached in another palette";
  src.state()->palette = dst.state()->palette = nullptr;
}

// Without a palette, 8-bit surfaces read as grey: effects and callbacks still draw.
TEST(IndexedAndPackedRowsTest, EightBitRoutinesWithoutPaletteReadGrey) {
  RasterPicture src(4, 1, 8, false), dst(4, 1, 8, false);
  for (int32_t x = 0; x < 4; ++x) *src.pixel(x, 0) = uint8_t(40 * x + 10), *dst.pixel(x, 0) = 100;
  const RasterRow& row = RasterRowOf(0);
  row.BlitOpaqueFx(dst.state(), 0, 0, src.state(), 0, 0, 4, 1, kEffectAdd, 0);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(*dst.pixel(x, 0), 40 * x + 110);
  row.BlitCallbackOpaque(dst.state(), 0, 0, src.state(), 0, 0, 4, 1,
                         [](uint32_t d, uint32_t s, uintptr_t) { return (d & 0xFF) > (s & 0xFF) ? s : d; }, 0);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(*dst.pixel(x, 0), 40 * x + 10);
  EXPECT_TRUE(dst.GuardsIntact());
}

TEST(IndexedAndPackedRowsTest, ReplaceAndRemapIndices) {
  RasterPicture p(5, 2, 8, false);
  const uint8_t start[10] = {5, 9, 5, 1, 9, 5, 5, 0, 9, 2};
  for (int32_t i = 0; i < 10; ++i) *p.pixel(i % 5, i / 5) = start[i];
  RasterRowOf(0).ReplaceColor(p.state(), 0, 0, 5, 2, 5, 9, 5);  // new 9, old 5
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(*p.pixel(i % 5, i / 5), start[i] == 5 ? 9 : start[i]);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
  RemapIndices(p.state(), p.state()->rowStep, 4, 2, table);
  EXPECT_EQ(*p.pixel(3, 1), 255 - 9);
  EXPECT_EQ(*p.pixel(4, 1), 2);  // outside the width
  EXPECT_TRUE(p.GuardsIntact());
}

TEST(IndexedAndPackedRowsTest, PackedFourBitRows) {
  // 3 pixels: row of 2 bytes (width rounded to 4, halved), output rows of 4 bytes.
  const uint8_t in[] = {0x9A, 0x03, 0x0F, 0x00,   // row 0; row 1
                        0x08, 0x00, 0x80, 0x00};  // second plane: top bits make pixels transparent
  uint8_t out[8];
  ConvertPacked4To8(out, in, 3, 2, 0, 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{249, 250, 0}));
  EXPECT_EQ(std::vector<uint8_t>(out + 4, out + 7), (std::vector<uint8_t>{0, 255, 0}));
  ConvertPacked4To8(out, in, 3, 2, 1, 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{249, 0, 4}));  // 0 stays visible as 4
  EXPECT_EQ(std::vector<uint8_t>(out + 4, out + 7), (std::vector<uint8_t>{0, 255, 4}));
}

// netpbm writes an uncompressed 16-colour picture as bit planes; converted
// rows give its colours through the 0-7 / 248-255 mapping of its colour map.
TEST(IndexedAndPackedRowsTest, PlanarRowsOfAPictureWrittenByNetpbm) {
  if (std::system("command -v ppmtoilbm > /dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm not installed";
  constexpr int32_t kW = 21, kH = 3;
  const TempFolder folder;
  const std::filesystem::path& dir = folder.path();
  std::vector<uint32_t> pixels(size_t(kW) * kH);  // 0x00RRGGBB
  {
    std::ofstream ppm(dir / "in.ppm");
    ppm << "P3\n" << kW << " " << kH << "\n255\n";
    for (int32_t i = 0; i < kW * kH; ++i) {
      const uint32_t c = uint32_t((i * 7) % 16);
      pixels[size_t(i)] = (c * 16) << 16 | (255 - c * 15) << 8 | (c * 5 % 256);
      ppm << (pixels[size_t(i)] >> 16) << " " << (pixels[size_t(i)] >> 8 & 0xFF) << " " << (pixels[size_t(i)] & 0xFF)
          << "\n";
    }
  }
  const std::string command = "ppmtoilbm -nocompress " + (dir / "in.ppm").string() + " > " +
                              (dir / "out.ilbm").string() + " 2> /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream file(dir / "out.ilbm", std::ios::binary);
  const std::vector<uint8_t> iff((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto be32 = [&](size_t at) { return uint32_t(iff[at]) << 24 | uint32_t(iff[at + 1]) << 16 | iff[at + 2] << 8 | iff[at + 3]; };
  std::vector<uint32_t> cmap;
  const uint8_t* body = nullptr;
  int planes = 0;
  for (size_t at = 12; at + 8 <= iff.size();) {
    const std::string id(iff.begin() + long(at), iff.begin() + long(at) + 4);
    const uint32_t size = be32(at + 4);
    if (id == "BMHD") planes = iff[at + 8 + 8];
    if (id == "CMAP")
      for (uint32_t i = 0; i + 2 < size; i += 3)
        cmap.push_back(uint32_t(iff[at + 8 + i]) << 16 | iff[at + 9 + i] << 8 | iff[at + 10 + i]);
    if (id == "BODY") body = iff.data() + at + 8;
    at += 8 + size + (size & 1);
  }
  ASSERT_EQ(planes, 4);
  ASSERT_NE(body, nullptr);
  std::vector<uint8_t> out(size_t(Indexed8RowBytes(kW)) * kH);
  ConvertPlanar4To8(out.data(), body, kW, kH, 0, 4);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const uint32_t index = out[size_t(y * Indexed8RowBytes(kW) + x)];
      ASSERT_TRUE(index < 8 || index >= 248) << index;
      const uint32_t v = index < 8 ? index : index - 240;
      ASSERT_LT(v, cmap.size());
      EXPECT_EQ(cmap[v], pixels[size_t(y * kW + x)]) << x << ", " << y;
    }
}

}  // namespace
