// pixman as the independent oracle: conversions out of 24 and 32 bits (into
// 15/16 after the zero rule), and the Add effect against pixman's ADD, on the
// colour bytes of random pictures.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "runtime/raster/RasterRow.h"

namespace {

struct Format {
  int32_t depth;
  pixman_format_code_t code;
};
// The x formats have unused top bits that carry no colour, so the tests check those bits apart or
// mask them out.
constexpr Format kFormats[] = {
    {15, PIXMAN_x1r5g5b5}, {16, PIXMAN_r5g6b5}, {24, PIXMAN_r8g8b8}, {32, PIXMAN_x8r8g8b8}};

// An odd width makes the stride rounding matter: at 24 bits 37 pixels take 111 bytes and the
// stride is 112.
constexpr int32_t kWidth = 37, kHeight = 5;

// A picture in pixman's layout: rows of a stride that is a multiple of 4.
struct Bits {
  // The order of these members counts: stride is computed from bytes, and words from stride.
  int32_t bytes, stride;
  std::vector<uint32_t> words;
  // Depth 15 rounds up to 2 bytes. Words rather than bytes give pixman the 32-bit alignment it
  // asks for, and they start as zero.
  Bits(int32_t depth) : bytes((depth + 7) / 8), stride((kWidth * bytes + 3) & ~3), words(size_t(stride) * kHeight / 4) {}
  uint8_t* Row(int32_t y) { return reinterpret_cast<uint8_t*>(words.data()) + size_t(stride) * y; }
  uint32_t Get(int32_t x, int32_t y) {
    uint32_t v = 0;
    std::memcpy(&v, Row(y) + x * bytes, size_t(bytes));
    return v;
  }
  // The image borrows words and does not free them, so this object must outlive it. The caller has
  // to unref the image.
  pixman_image_t* Image(pixman_format_code_t code) {
    return pixman_image_create_bits(code, kWidth, kHeight, words.data(), stride);
  }
};

void FillRandom(Bits& b, std::mt19937& rng) {
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      uint32_t v = uint32_t(rng());
      // Leaves each colour byte between 0 and 7. At 15 bits 7 >> 3 is 0, so such pixels would turn
      // black without the rule that keeps them apart.
      if (rng() % 4 == 0) v &= 0xFF070707;  // black and near-black, any fourth byte
      std::memcpy(b.Row(y) + x * b.bytes, &v, size_t(b.bytes));
    }
}

TEST(PixmanOracleTest, ConversionsOutOf24And32BitsMatchPixman) {
  std::mt19937 rng(41);
  for (int32_t from : {24, 32})
    for (const Format& to : kFormats) {
      if (to.depth == from) continue;
      SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to.depth));
      Bits src(from), ours(to.depth), oracle(to.depth);
      FillRandom(src, rng);
      const LineConverterFn convert = LineConverterFor(DepthClassOf(from), from, DepthClassOf(to.depth));
      for (int32_t y = 0; y < kHeight; ++y) convert(src.Row(y), ours.Row(y), kWidth, nullptr);
      pixman_image_t* s = src.Image(from == 24 ? PIXMAN_r8g8b8 : PIXMAN_x8r8g8b8);
      pixman_image_t* d = oracle.Image(to.code);
      // SRC replaces the destination, so this is a pure format conversion.
      pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
      pixman_image_unref(s);
      pixman_image_unref(d);
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
          const uint32_t v = src.Get(x, y);
          uint32_t want = oracle.Get(x, y);
          if (to.depth <= 16) {  // black (all bytes of the source pixel) stays apart from near-black
            // v holds the fourth byte too: 0xFF000000 counts as near-black and must become 1,
            // though pixman gives 0. Only a source of all zero bytes may become 0.
            want = v == 0 ? 0 : want ? want : 1;
          } else {
            // Only the colour is compared with pixman; our own fourth byte must be 0 and is
            // checked below.
            want &= 0xFFFFFF;
          }
          const uint32_t got = to.depth == 32 ? ours.Get(x, y) & 0xFFFFFF : ours.Get(x, y);
          ASSERT_EQ(got, want) << "pixel " << x << ", " << y << " from " << std::hex << v;
          if (to.depth == 32) {
            ASSERT_EQ(ours.Get(x, y) >> 24, 0u);
          }
        }
    }
}

TEST(PixmanOracleTest, AddEffectMatchesPixmanAdd) {
  std::mt19937 rng(42);
  for (int32_t depth : {24, 32}) {
    SCOPED_TRACE(std::to_string(depth) + " bits");
    Bits src(depth), ours(depth);
    FillRandom(src, rng);
    FillRandom(ours, rng);
    // Copied before the blit, so pixman adds to the same destination in a buffer of its own.
    Bits oracle = ours;
    SurfaceState s{}, d{};
    for (auto [state, bits] : {std::pair{&s, &src}, std::pair{&d, &ours}}) {
      state->width = kWidth;
      state->height = kHeight;
      state->depth = depth;
      state->depthClass = DepthClassOf(depth);
      state->bytesPerPixel = depth / 8;
      state->row0 = bits->Row(0);
      // Rows run top-down here, so the step equals the pitch and row 0 is the start of the buffer.
      state->rowStep = state->pitch = bits->stride;
      state->rasterRow = &RasterRowOf(state->depthClass);
    }
    s.rasterRow->BlitOpaqueFx(&d, 0, 0, &s, 0, 0, kWidth, kHeight, kEffectAdd, 0);
    const pixman_format_code_t code = depth == 24 ? PIXMAN_r8g8b8 : PIXMAN_x8r8g8b8;
    pixman_image_t* si = src.Image(code);
    pixman_image_t* di = oracle.Image(code);
    // Like the effect, ADD stops each channel at 255: 0xC0 + 0x80 gives 0xFF. The fourth byte is
    // masked out below because the x format gives it no meaning.
    pixman_image_composite32(PIXMAN_OP_ADD, si, nullptr, di, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    pixman_image_unref(si);
    pixman_image_unref(di);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        ASSERT_EQ(ours.Get(x, y) & 0xFFFFFF, oracle.Get(x, y) & 0xFFFFFF) << "pixel " << x << ", " << y;
  }
}

}  // namespace
