// The image filter base as plug-ins use it: palettes, line sizes, the
// nearest-colour search and the line conversions with their tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FilterTestSupport.h"

namespace {

using platform::LOGPALETTE;

// A filter whose file format is whatever the test sets.
class TestFilter final : public CFilterImpl {
 public:
  void Release() override {}
  uint32_t GetFilterID() override { return 0; }
  int32_t FilterOp4() override { return 0; }
  int32_t CanReadFile(CInputFile*) override { return 0; }
  int32_t BeginRead(CInputFile*) override { return 0; }
  int32_t ReadFrame(CInputFile*, uint8_t*, int32_t, uint8_t*, int32_t) override { return 0; }
};

struct PaletteBlock {
  alignas(LOGPALETTE) uint8_t bytes[kFilterPaletteBytes] = {};
  LOGPALETTE* get() { return reinterpret_cast<LOGPALETTE*>(bytes); }
};

PaletteBlock MakePalette(const std::vector<platform::PALETTEENTRY>& entries) {
  PaletteBlock block;
  block.get()->palVersion = 0x300;
  block.get()->palNumEntries = uint16_t(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) block.get()->palPalEntry[i] = entries[i];
  return block;
}

TEST(FilterImplTest, FindNearestIndex) {
  struct Case {
    std::vector<platform::PALETTEENTRY> palette;
    int r, g, b, expected;
  };
  const Case cases[] = {
      {{}, 9, 9, 9, 0},
      {{{10, 10, 10, 0}, {12, 12, 12, 0}}, 11, 11, 11, 0},  // equal distance: the first kept
      {{{0, 0, 0, 0}, {200, 0, 0, 0}, {255, 0, 0, 0}}, 250, 0, 0, 2},
      {{{9, 9, 9, 0}, {1, 2, 3, 0}, {1, 2, 3, 0}}, 1, 2, 3, 1},
      {{{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 60, 0}}, 0, 40, 50, 2},  // |d| sums: 190, 110, 50
  };
  for (const Case& c : cases) {
    PaletteBlock p = MakePalette(c.palette);
    EXPECT_EQ(CFilterImpl::FindNearestIndex(p.get(), c.r, c.g, c.b), c.expected);
  }
  // A header claiming more than 256 entries is walked no further than the block.
  PaletteBlock big = MakePalette({{5, 5, 5, 0}});
  big.get()->palNumEntries = 4000;
  EXPECT_EQ(CFilterImpl::FindNearestIndex(big.get(), 0, 0, 0), 1);
}

TEST(FilterImplTest, PaletteSizeAndLineSize) {
  TestFilter f;
  EXPECT_EQ(f.SetPaletteSize(257), 0);
  EXPECT_EQ(f.SetPaletteSize(-1), 0);
  EXPECT_EQ(f.palette, nullptr);
  ASSERT_EQ(f.SetPaletteSize(256), 1);
  EXPECT_EQ(f.palette->palVersion, 0x300);
  f.palette->palPalEntry[255] = {1, 2, 3, 4};
  ASSERT_EQ(f.SetPaletteSize(2), 1);
  EXPECT_EQ(f.palette->palNumEntries, 2);
  EXPECT_EQ(f.palette->palPalEntry[255].peRed, 0);

  struct Case {
    int depth, width, line, bytes_per_pixel;
  };
  const Case cases[] = {{1, 17, 4, 0}, {1, 16, 2, 0}, {4, 5, 3, 0}, {8, 5, 5, 1}, {15, 5, 10, 2},
                        {16, 3, 6, 2}, {24, 5, 15, 3}, {32, 5, 20, 4}, {12, 7, 7, 1}};
  for (const Case& c : cases) {
    f.depth = c.depth;
    f.width = c.width;
    f.ComputeLineSize();
    EXPECT_EQ(f.line_bytes, c.line) << c.depth;
    EXPECT_EQ(f.bytes_per_pixel, c.bytes_per_pixel) << c.depth;
  }
}

// One pixel through every conversion between true-colour depths and from
// an 8-bit palette: expected values worked out by hand from the formulas.
TEST(FilterImplTest, ConvertLineBetweenDepths) {
  // The colour (R 0xCD, G 0x6B, B 0x3F) in each depth's storage.
  const std::vector<uint8_t> from15 = {0xA7, 0x66};  // 0x66A7: 5:5:5 of R 0xC8 G 0xA8 B 0x38
  const std::vector<uint8_t> from16 = {0x47, 0xCB};  // 0xCB47: 5:6:5 of R 0xC8 G 0x68 B 0x38
  const std::vector<uint8_t> from24 = {0x3F, 0x6B, 0xCD};
  const std::vector<uint8_t> from32 = {0x3F, 0x6B, 0xCD, 0x99};
  struct Case {
    int from, to;
    std::vector<uint8_t> in, out;
  };
  const Case cases[] = {
      {24, 15, from24, {0xA7, 0x65}},  // (0xC8 << 7) | (0x68 << 2) | 7
      {24, 16, from24, {0x47, 0xCB}},
      {24, 32, from24, {0x3F, 0x6B, 0xCD, 0}},
      {32, 24, from32, {0x3F, 0x6B, 0xCD}},
      {32, 16, from32, {0x47, 0xCB}},
      {32, 32, from32, from32},
      {15, 16, from15, {0x47, 0xCD}},  // ((p >> 5) << 6) | (p & 0x1F)
      {15, 24, from15, {0x38, 0xA8, 0xC8}},
      {15, 32, {0xA7, 0xE6}, {0x38, 0xA8, 0xC8, 0}},  // the unused top bit ignored
      {16, 15, from16, {0xA7, 0x65}},  // ((p >> 6) << 5) | (p & 0x1F)
      {16, 24, from16, {0x38, 0x68, 0xC8}},
      {16, 32, from16, {0x38, 0x68, 0xC8, 0}},
      {16, 16, from16, from16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    TestFilter f;
    f.depth = c.from;
    ASSERT_EQ(f.SetReadFormat(c.to, nullptr), 0);
    EXPECT_EQ(f.converting, c.from != c.to);
    std::vector<uint8_t> out(c.out.size() + 1, 0xEE);
    f.ConvertLine(out.data(), c.in.data(), 1);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.out);
    EXPECT_EQ(out.back(), 0xEE);
  }

  TestFilter f;
  f.depth = 8;
  ASSERT_EQ(f.SetPaletteSize(2), 1);
  f.palette->palPalEntry[1] = {0xCD, 0x6B, 0x3F, 0};
  const uint8_t index = 1;
  const std::pair<int, std::vector<uint8_t>> from8[] = {
      {15, {0xA7, 0x65}}, {16, {0x47, 0xCB}}, {24, {0x3F, 0x6B, 0xCD}}, {32, {0x3F, 0x6B, 0xCD, 0}}};
  for (const auto& [to, expected] : from8) {
    ASSERT_EQ(f.SetReadFormat(to, nullptr), 0);
    std::vector<uint8_t> out(expected.size(), 0xEE);
    f.ConvertLine(out.data(), &index, 1);
    EXPECT_EQ(out, expected) << to;
  }
}

// True colour to 8 bits: the inverse table holds each palette entry's key
// (a later entry with the same key wins) and learns other colours at their
// first pixel; 253 is searched each time.
TEST(FilterImplTest, InverseTableForEightBitOutput) {
  std::vector<platform::PALETTEENTRY> entries(254, {0, 0, 0, 0});
  for (int i = 0; i < 254; ++i) entries[size_t(i)] = {uint8_t(i), 0, 0x80, 0};
  entries[5] = {255, 0, 0, 0};
  entries[6] = {4, 200, 0, 0};
  entries[7] = {1, 201, 2, 0};  // same 5:6:5 key as entry 6
  entries[253] = {0, 255, 255, 0};
  PaletteBlock target = MakePalette(entries);

  TestFilter f;
  f.depth = 24;
  ASSERT_EQ(f.SetReadFormat(8, target.get()), 0);
  ASSERT_NE(f.inverse_table, nullptr);
  EXPECT_EQ(f.inverse_table[0xF800], 5);
  EXPECT_EQ(f.inverse_table[(200 & 0xFC) << 3], 7);
  const uint32_t grey_key = ((0x60 & 0xF8) << 8) | ((0x60 & 0xFC) << 3) | (0x60 >> 3);
  EXPECT_EQ(f.inverse_table[grey_key], kInverseUnknown);

  const uint8_t line[] = {0, 0, 255, /**/ 0x60, 0x60, 0x60, /**/ 250, 250, 0, /**/ 0x60, 0x60, 0x60};
  uint8_t out[4];
  f.ConvertLine(out, line, 4);
  EXPECT_EQ(out[0], 5);
  const uint8_t grey = uint8_t(CFilterImpl::FindNearestIndex(target.get(), 0x60, 0x60, 0x60));
  EXPECT_EQ(out[1], grey);
  EXPECT_EQ(out[3], grey);
  EXPECT_EQ(f.inverse_table[grey_key], grey);
  EXPECT_EQ(out[2], 253);
  EXPECT_EQ(f.inverse_table[((250 & 0xFC) << 3) | (250 >> 3)], kInverseUnknown);

  // 15- and 16-bit sources; a set top bit of a 15-bit pixel is ignored.
  f.depth = 15;
  const uint8_t red15[] = {0x00, 0x7C, 0x00, 0xFC};
  f.ConvertLine(out, red15, 2);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 5);
  f.depth = 16;
  const uint8_t red16[] = {0x00, 0xF8};
  f.ConvertLine(out, red16, 1);
  EXPECT_EQ(out[0], 5);

  // A changed target palette rebuilds the table.
  target.get()->palPalEntry[5] = {0, 0, 0x80, 0};
  target.get()->palPalEntry[9] = {255, 0, 0, 0};
  f.depth = 24;
  ASSERT_EQ(f.SetReadFormat(8, target.get()), 0);
  f.ConvertLine(out, line, 1);
  EXPECT_EQ(out[0], 9);
}

// 8-bit files read as 8 bits: their own palette object gives a plain copy,
// an equal palette needs no map, any other gets one.
TEST(FilterImplTest, EightBitFilePaletteMap) {
  TestFilter f;
  f.depth = 8;
  ASSERT_EQ(f.SetPaletteSize(3), 1);
  f.palette->palPalEntry[0] = {0, 0, 0, 0};
  f.palette->palPalEntry[1] = {255, 0, 0, 0};
  f.palette->palPalEntry[2] = {0, 0, 255, 0};
  const uint8_t line[] = {0, 1, 2, 1};
  uint8_t out[4] = {};

  ASSERT_EQ(f.SetReadFormat(8, f.palette), 0);
  EXPECT_EQ(f.converting, 0);
  f.ConvertLine(out, line, 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(line, line + 4));

  PaletteBlock same = MakePalette({{0, 0, 0, 9}, {255, 0, 0, 9}, {0, 0, 255, 9}});
  ASSERT_EQ(f.SetReadFormat(8, same.get()), 0);
  EXPECT_EQ(f.converting, 0);
  EXPECT_EQ(f.index_map, nullptr);

  PaletteBlock other = MakePalette({{0, 0, 250, 0}, {0, 0, 0, 0}, {250, 0, 0, 0}, {7, 7, 7, 0}});
  ASSERT_EQ(f.SetReadFormat(8, other.get()), 0);
  EXPECT_EQ(f.converting, 1);
  f.ConvertLine(out, line, 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 0, 2}));

  // The same target again keeps the map; a changed file palette rebuilds it.
  f.palette->palPalEntry[1] = {8, 8, 8, 0};
  ASSERT_EQ(f.SetReadFormat(8, other.get()), 0);
  f.ConvertLine(out, line, 4);
  EXPECT_EQ(out[1], 3);

  // A target with fewer entries than the file's gets a map too.
  PaletteBlock fewer = MakePalette({{0, 0, 0, 0}, {8, 8, 8, 0}});
  ASSERT_EQ(f.SetReadFormat(8, fewer.get()), 0);
  EXPECT_EQ(f.converting, 1);
  ASSERT_NE(f.index_map, nullptr);
  EXPECT_EQ(f.index_map[2], 0);
}

TEST(FilterImplTest, ReadFormatRefusalsAndBaseAnswers) {
  TestFilter f;
  f.depth = 24;
  PaletteBlock big = MakePalette({});
  big.get()->palNumEntries = 257;
  EXPECT_EQ(f.SetReadFormat(12, nullptr), 14);
  EXPECT_EQ(f.SetReadFormat(8, nullptr), 14);
  EXPECT_EQ(f.SetReadFormat(8, big.get()), 14);
  // No read format: lines are left alone.
  TestFilter unset;
  unset.depth = 24;
  uint8_t out[4] = {1, 2, 3, 4};
  const uint8_t in[3] = {9, 9, 9};
  unset.ConvertLine(out, in, 1);
  EXPECT_EQ(out[0], 1);

  KorvexHost host;
  auto depths = host.Get<decltype(korvex_ord_500)>(500);
  auto save_image = host.Get<decltype(korvex_ord_704)>(704);
  auto begin_save = host.Get<decltype(korvex_ord_376)>(376);
  auto save_frame = host.Get<decltype(korvex_ord_706)>(706);
  auto get_rect = host.Get<decltype(korvex_ord_574)>(574);
  auto image_size = host.Get<decltype(korvex_ord_482)>(482);
  f.width = 7;
  f.height = 3;
  f.pitch = 24;
  EXPECT_EQ(depths(&f), 0x7Cu);
  EXPECT_EQ(save_image(&f, nullptr, in, 1, 1, 24, 4, nullptr, nullptr, 0), 8);
  EXPECT_EQ(begin_save(&f, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0), 8);
  EXPECT_EQ(save_frame(&f, nullptr, nullptr, in, 1, 1, 4, 24, nullptr, 0, 0, 0, 0, 0), 8);
  EXPECT_EQ(image_size(&f), 72);
  platform::RECT rect{};
  get_rect(&f, &rect);
  EXPECT_EQ(rect.right, 7);
  EXPECT_EQ(rect.bottom, 3);
}

}  // namespace
