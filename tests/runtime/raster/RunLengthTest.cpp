// Run-length transparency: the block's bytes for worked examples, and the
// four run-length blits against the same blits drawn from the plain pixels,
// on random pictures with long runs and rectangles that cut inside runs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "RasterPicture.h"
#include "runtime/raster/RleBlockCheck.h"

namespace {

int32_t DepthOfSize(int32_t bytes) { return bytes == 1 ? 8 : bytes == 2 ? 16 : bytes == 3 ? 24 : 32; }

// Encodes rows of w pixels (values) of a pixel size into an exact-size block.
std::vector<uint8_t> Encode(const std::vector<uint32_t>& values, int32_t w, int32_t h, int32_t bytes, uint32_t key) {
  std::vector<uint8_t> pixels(values.size() * bytes);
  for (size_t i = 0; i < values.size(); ++i) std::memcpy(&pixels[i * bytes], &values[i], size_t(bytes));
  const RasterRow& row = RasterRowOf(DepthClassOf(DepthOfSize(bytes)));
  uint32_t header[3] = {};
  row.RleSize(header, pixels.data(), w, h, w * bytes, key);
  std::vector<uint8_t> block(header[0]);
  std::memcpy(block.data(), header, 12);
  row.RleCompress(block.data(), pixels.data(), w, h, w * bytes, key);
  return block;
}

std::vector<uint8_t> RunBytes(const std::vector<uint8_t>& block) {
  uint32_t run_start, pixel_start;
  std::memcpy(&run_start, &block[4], 4);
  std::memcpy(&pixel_start, &block[8], 4);  // line 0's pixel offset: where the runs end
  return {block.begin() + 4 + run_start, block.begin() + 4 + pixel_start};
}

TEST(RunLengthTest, WorkedBlocks) {
  constexpr uint32_t T = 0x00FF00FF, A = 0x01123456;
  const std::vector<uint8_t> small = Encode({T, A, T}, 3, 1, 4, T);
  EXPECT_EQ(small, (std::vector<uint8_t>{20, 0, 0, 0, 8, 0, 0, 0, 12, 0, 0, 0, 1, 1, 1, 0, 0x56, 0x34, 0x12, 0x01}));

  struct Case {
    uint32_t transparent, opaque;
    std::vector<uint8_t> runs;
  } cases[] = {
      {300, 0, {0xFF, 0x00, 0x2D, 0x00}},
      {0, 600, {0x00, 0xFF, 0x00, 0xFF, 0x00, 0x5A}},
      {255, 0, {0xFF, 0x00}},
      {256, 0, {0xFF, 0x00, 0x01, 0x00}},
      {0, 255, {0x00, 0xFF}},
      {0, 256, {0x00, 0xFF, 0x00, 0x01}},
      {510, 510, {0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF}},
  };
  for (int32_t bytes = 1; bytes <= 4; ++bytes)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(bytes) + " bytes, " + std::to_string(c.transparent) + " + " +
                   std::to_string(c.opaque));
      std::vector<uint32_t> line(c.transparent, 0x00000005);
      line.resize(c.transparent + c.opaque, 0x00000007);
      const int32_t w = int32_t(line.size());
      const std::vector<uint8_t> block = Encode(line, w, 1, bytes, 5);
      EXPECT_EQ(RunBytes(block), c.runs);
      EXPECT_EQ(block.size(), 4 + 8 + c.runs.size() + c.opaque * bytes);
    }
}

// The run-length blits against per-pixel references from the plain pixels.
TEST(RunLengthTest, BlitsEqualThePlainBlitsForRandomRectangles) {
  std::mt19937 rng(61);
  for (int32_t bytes = 1; bytes <= 4; ++bytes)
    for (int32_t round = 0; round < 60; ++round) {
      const int32_t w = 1 + int32_t(rng() % (round % 4 == 0 ? 700 : 40)), h = 1 + int32_t(rng() % 5);
      const uint32_t key = bytes == 1 ? 0x05 : 0x00FF00FF & ((bytes == 4 ? 0 : 1u << (8 * bytes)) - 1);
      // Runs of random length; at 32 bits some pixels differ from the key only in the fourth byte.
      std::vector<uint32_t> values;
      while (values.size() < size_t(w) * h) {
        const bool transparent = rng() % 2;
        uint32_t v = transparent ? key : uint32_t(rng()) & (bytes == 4 ? 0xFFFFFFFF : (1u << (8 * bytes)) - 1);
        if (bytes == 4 && !transparent && rng() % 4 == 0) v = key | 0x01000000;
        values.insert(values.end(), 1 + rng() % (rng() % 8 == 0 ? 400 : 6), v);
      }
      values.resize(size_t(w) * h);
      std::vector<uint8_t> block = Encode(values, w, h, bytes, key);

      const int32_t depth = DepthOfSize(bytes);
      RasterPicture image(w, h, depth, false);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) std::memcpy(image.pixel(x, y), &values[size_t(y) * w + x], size_t(bytes));
      SurfaceState encoded = *image.state();
      encoded.row0 = block.data();
      encoded.transparentNative = key;

      // Every third rectangle spans the whole width, which the plain blits
      // take a line at a time without clipping the runs.
      const bool whole = round % 3 == 1;
      const int32_t sx = whole ? 0 : int32_t(rng() % w), sy = int32_t(rng() % h);
      const int32_t cw = whole ? w : 1 + int32_t(rng() % (w - sx)), ch = 1 + int32_t(rng() % (h - sy));
      const int32_t effects = 12;
      for (int32_t slot = 3; slot <= 6; ++slot)
        for (int32_t effect = 0; effect <= effects; ++effect) {
          const bool fx = slot == 4 || slot == 6;
          if (fx != (effect != 0)) continue;
          SCOPED_TRACE(std::to_string(bytes) + " bytes, width " + std::to_string(w) + ", slot " +
                       std::to_string(slot) + ", effect " + std::to_string(effect) + ", rect " + std::to_string(sx) +
                       " " + std::to_string(sy) + " " + std::to_string(cw) + " " + std::to_string(ch));
          const uint32_t flags = rng() % 2;
          RasterPicture dst(cw + 4, ch + 2, depth, rng() % 2 == 1, flags);
          dst.FillRandom(rng);
          RasterPicture want = dst;
          const int32_t dx = int32_t(rng() % 5), dy = int32_t(rng() % 3);
          const uint32_t parameter = effect == 1 ? rng() % 129 : (rng() % 129) << 24 | (rng() & 0xFFFFFF);
          const RleRasterRow& rle = RleRasterRowOf(DepthClassOf(depth));
          switch (slot) {
            case 3: rle.BlitTransparent(dst.state(), dx, dy, &encoded, sx, sy, cw, ch); break;
            case 4: rle.BlitTransparentFx(dst.state(), dx, dy, &encoded, sx, sy, cw, ch, effect, parameter); break;
            case 5: rle.BlitOpaque(dst.state(), dx, dy, &encoded, sx, sy, cw, ch); break;
            case 6: rle.BlitOpaqueFx(dst.state(), dx, dy, &encoded, sx, sy, cw, ch, effect, parameter); break;
          }
          const bool plain = !fx || effect == 7;
          const EffectTables& tables = EffectTablesFor(DepthClassOf(depth), flags != 0, depth);
          EffectContext context{};
          context.parameter = parameter;
          context.srcTransparentNative = key;
          if (!plain) tables.Setup[effect - 1](&context);
          for (int32_t j = 0; j < ch; ++j)
            for (int32_t i = 0; i < cw; ++i) {
              uint32_t v = values[size_t(sy + j) * w + sx + i];
              uint8_t* d = want.pixel(dx + i, dy + j);
              const bool transparent = v == key;
              if (transparent && (slot == 3 || slot == 4)) continue;
              if (plain) {
                std::memcpy(d, &v, size_t(bytes));
              } else if (transparent) {
                tables.ConstRun[effect - 1](&context, d, 1);
              } else {
                tables.Run[effect - 1](&context, reinterpret_cast<const uint8_t*>(&v), d, 1);
              }
            }
          ASSERT_TRUE(dst.GuardsIntact());
          ASSERT_EQ(dst.bytes(), want.bytes());
        }
    }
}

// Whole-line blits into rows that touch (no bytes between them) and rows
// that do not: long runs that go on from one line into the next, and runs of
// every length up to 70 pixels and around the split at 255.
TEST(RunLengthTest, RunsOfEveryLengthAndAcrossLinesIntoTouchingRows) {
  std::mt19937 rng(23);
  constexpr uint32_t kKey = 5;
  constexpr int32_t w = 600;
  std::vector<uint32_t> values;
  auto put = [&](int32_t count, bool opaque) {
    for (int32_t i = 0; i < count; ++i) values.push_back(opaque ? 6 + rng() % 250 : kKey);
  };
  put(2 * w, true);  // two whole opaque lines
  put(7, false);     // a line that starts with the key, then two opaque to their ends
  put(2 * w - 7, true);
  for (int32_t n = 1; n <= 70; ++n) put(n, true), put(1, false);
  for (int32_t n = 250; n <= 260; ++n) put(n, true), put(1, false);
  values.resize((values.size() + w - 1) / w * w, kKey);
  const int32_t h = int32_t(values.size() / w);
  for (int32_t bytes = 1; bytes <= 4; ++bytes)
    for (int32_t gap : {0, 3})
      for (bool fill_key : {false, true}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes, gap " + std::to_string(gap) + (fill_key ? ", opaque" : ""));
        const int32_t depth = DepthOfSize(bytes);
        std::vector<uint8_t> block = Encode(values, w, h, bytes, kKey);
        RasterPicture image(w, h, depth, false);
        SurfaceState encoded = *image.state();
        encoded.row0 = block.data();
        encoded.transparentNative = kKey;
        // Rows of w + gap pixels one after another, and bytes past the last.
        const int32_t row_bytes = (w + gap) * bytes;
        std::vector<uint8_t> out(size_t(row_bytes) * h + 64);
        for (uint8_t& b : out) b = uint8_t(rng());
        std::vector<uint8_t> want = out;
        SurfaceState dst = *image.state();
        dst.width = dst.clipRight = w + gap;
        dst.buffer = dst.row0 = out.data();
        dst.pitch = dst.rowStep = row_bytes;
        const RleRasterRow& rle = RleRasterRowOf(DepthClassOf(depth));
        if (fill_key)
          rle.BlitOpaque(&dst, 0, 0, &encoded, 0, 0, w, h);
        else
          rle.BlitTransparent(&dst, 0, 0, &encoded, 0, 0, w, h);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = values[size_t(y) * w + x];
            if (v != kKey || fill_key) std::memcpy(&want[size_t(y) * row_bytes + size_t(x) * bytes], &v, size_t(bytes));
          }
        ASSERT_EQ(out, want);
      }
}

TEST(RunLengthTest, AllTransparentImageDrawsNothingOrTheKey) {
  const uint32_t key = 0x00FF00FF;
  std::vector<uint8_t> block = Encode(std::vector<uint32_t>(12, key), 4, 3, 4, key);
  EXPECT_EQ(block.size(), 4u + 24 + 6);  // one pair a line, no pixel bytes
  RasterPicture image(4, 3, 32, false);
  SurfaceState encoded = *image.state();
  encoded.row0 = block.data();
  encoded.transparentNative = key;
  RasterPicture dst(4, 3, 32, false);
  std::mt19937 rng(62);
  dst.FillRandom(rng);
  const std::vector<uint8_t> before = dst.bytes();
  RleRasterRowOf(4).BlitTransparent(dst.state(), 0, 0, &encoded, 0, 0, 4, 3);
  EXPECT_EQ(dst.bytes(), before);
  RleRasterRowOf(4).BlitOpaque(dst.state(), 0, 0, &encoded, 0, 0, 4, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dst.Pixel(x, y), key);
}

TEST(RunLengthTest, BlockCheckerAcceptsEncodedBlocksOnly) {
  std::mt19937 rng(63);
  for (int32_t bytes = 1; bytes <= 4; ++bytes) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes");
    std::vector<uint32_t> values(300 * 3);
    for (uint32_t& v : values) v = rng() % 3 == 0 ? 5 : 7 + rng() % 2;
    for (size_t i = 0; i < 280; ++i) values[i] = 5;  // a split transparent run
    const std::vector<uint8_t> block = Encode(values, 300, 3, bytes, 5);
    ASSERT_TRUE(RleBlockValid(block.data(), block.size(), 300, 3, bytes));
    EXPECT_FALSE(RleBlockValid(block.data(), block.size() - 1, 300, 3, bytes));  // size field past the buffer
    EXPECT_FALSE(RleBlockValid(block.data(), block.size(), 299, 3, bytes));      // pairs do not sum to w
    EXPECT_FALSE(RleBlockValid(block.data(), block.size(), 300, 4, bytes));
    EXPECT_FALSE(RleBlockValid(block.data(), block.size(), 300, 3, bytes % 4 + 1));
    EXPECT_FALSE(RleBlockValid(nullptr, 0, 300, 3, bytes));
    // Any one changed byte of the header, the line table or the run bytes is refused.
    uint32_t pixel_start;
    std::memcpy(&pixel_start, &block[8], 4);
    for (size_t at = 0; at < 4 + pixel_start; ++at)
      for (uint8_t delta : {1, 0x80}) {
        std::vector<uint8_t> bad = block;
        bad[at] = uint8_t(bad[at] + delta);
        if (at >= 4 + 24 && at % 2 == 1 && bad[at - 1] + bad[at] == block[at - 1] + block[at]) continue;
        EXPECT_FALSE(RleBlockValid(bad.data(), bad.size(), 300, 3, bytes)) << "byte " << at;
      }
  }
}

}  // namespace
