// Blits between memory surfaces: refusals, effect decoding, clipping against
// a per-pixel reference (hostile rectangles included), the alpha-plane copy,
// blits across depths, the callback blit and the overlap-safe copy.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/SurfaceBlits.h"

namespace {

// Lets unique_ptr hand surfaces back through Delete instead of deleting them directly.
struct SurfaceDeleter {
  void operator()(cSurfaceImplementation* s) const { s->Delete(); }
};
using SurfacePtr = std::unique_ptr<cSurfaceImplementation, SurfaceDeleter>;

// The depth comes from the local prototype. The pixels are not filled here, so each test writes
// those it depends on.
SurfacePtr Make(int32_t depth, int32_t width, int32_t height) {
  cBufferSurface prototype;
  prototype.SetDepth(depth);
  return SurfacePtr(prototype.Create(width, height));
}

// Starting from 0 leaves the bytes above the pixel size at zero: a 24-bit pixel reads as
// 0x00RRGGBB or its reverse, while at 32 bits the fourth byte is included.
uint32_t Get(const cSurfaceImplementation& s, int32_t x, int32_t y) {
  uint32_t v = 0;
  std::memcpy(&v, s.PixelAt(x, y), size_t(s.bytesPerPixel));
  return v;
}
void Put(cSurfaceImplementation& s, int32_t x, int32_t y, uint32_t v) {
  std::memcpy(s.PixelAt(x, y), &v, size_t(s.bytesPerPixel));
}

// Pixels from a few colours, so that keys match often.
void FillRandom(cSurfaceImplementation& s, std::mt19937& rng) {
  constexpr uint32_t kColours[] = {0x000000, 0xFF00FF, 0x123456, 0xFFFFFF};
  // Half of the pixels come from the four colours, so about one in eight is 0xFF00FF, the key most
  // tests use. The top byte stays 0.
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) Put(s, x, y, rng() % 2 ? kColours[rng() % 4] : rng() & 0xFFFFFF);
}

// Row by row, so pixel (x, y) is at y * width + x. Padding at the row ends is left out and cannot
// upset a comparison.
std::vector<uint32_t> Pixels(const cSurfaceImplementation& s) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) out.push_back(Get(s, x, y));
  return out;
}

TEST(SurfaceBlitTest, RefusedModesEffectsAndDestinations) {
  SurfacePtr src = Make(32, 4, 4), dst = Make(32, 4, 4);
  // Mode 2 is refused, whereas 0 and 1 are the opaque and the keyed mode used in the tests below.
  EXPECT_EQ(src->Blit(dst.get(), 0, 0, 0, 0, 4, 4, 2, 0, 0, 0), 0);
  EXPECT_EQ(src->Blit(dst.get(), 0, 0, 0, 0, 4, 4, 0, 14, 0, 0), 0);
  // 0x100E is effect 14 with the 0x1000 bit added; the bit does not rescue an effect number that
  // is refused without it.
  EXPECT_EQ(src->Blit(dst.get(), 0, 0, 0, 0, 4, 4, 0, 0x100E, 0, 0), 0);
  EXPECT_EQ(src->Blit(nullptr, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0), 0);
  // An empty clip rectangle leaves nothing to draw, and this counts as 0 like the refusals above.
  dst->SetClipRect(1, 1, 0, 0);
  EXPECT_EQ(src->Blit(dst.get(), 0, 0, 0, 0, 4, 4, 0, 0, 0, 0), 0);
}

TEST(SurfaceBlitTest, EffectDecoding) {
  std::mt19937 rng(51);
  // The two ways to give a strength run in opposite directions. With 0x1000 the top byte of the
  // parameter is alpha, and 0 draws nothing; with effect 1 the parameter itself counts, and 128
  // draws nothing while 0 keeps the source whole. Drawing nothing still returns 1, unlike a
  // refusal.
  struct Case {
    int32_t effect;
    uint32_t parameter;
    bool changes;   // false: returns 1 and draws nothing
    bool exact;     // the destination receives the source pixels
  } cases[] = {
      {0x1000, 0x00FFFFFF, false, false},  // alpha 0
      {1, 128, false, false},
      {0x1000, 0xFF000000, true, true},  // alpha 255: a blend that keeps the source
      {1, 0, true, true},
      {0, 0x12345678, true, true},
      {7, 99, true, true},  // no routines: a plain blit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("effect " + std::to_string(c.effect) + ", parameter " + std::to_string(c.parameter));
    SurfacePtr src = Make(32, 5, 3), dst = Make(32, 5, 3);
    FillRandom(*src, rng);
    FillRandom(*dst, rng);
    const std::vector<uint32_t> before = Pixels(*dst);
    EXPECT_EQ(src->Blit(dst.get(), 0, 0, 0, 0, 5, 3, 0, c.effect, c.parameter, 0), 1);
    if (!c.changes) {
      EXPECT_EQ(Pixels(*dst), before);
    }
    if (c.exact) {
      EXPECT_EQ(Pixels(*dst), Pixels(*src));
    }
  }
  // Alpha 1-254 blends with (255 - alpha) >> 1: alpha 0x81 weighs 63 toward the destination.
  SurfacePtr src = Make(32, 1, 1), dst = Make(32, 1, 1);
  Put(*src, 0, 0, 0x00FF0000);
  Put(*dst, 0, 0, 0x00000080);
  EXPECT_EQ(src->Blit(dst.get(), 0, 0, 0, 0, 1, 1, 0, 0x1000, 0x81000000, 0), 1);
  // (255 - 0x81) >> 1 = 63, which leaves 128 - 63 = 65 for the source. Red becomes 255 * 65 / 128
  // = 129 and the low byte 128 * 63 / 128 = 63, so 0x81003F.
  EXPECT_EQ(Get(*dst, 0, 0), uint32_t((255 * 65 / 128) << 16 | (128 * 63 / 128)));
}

TEST(SurfaceBlitTest, ClippingMatchesPerPixelReferenceAlsoForHostileRectangles) {
  std::mt19937 rng(52);
  std::vector<std::array<int32_t, 6>> rects;  // dx, dy, sx, sy, w, h
  // Starts range from a few pixels before the edges to just inside or past the far ones, and sizes
  // may be zero or negative.
  for (int i = 0; i < 300; ++i)
    rects.push_back({int32_t(rng() % 16) - 6, int32_t(rng() % 12) - 4, int32_t(rng() % 14) - 5,
                     int32_t(rng() % 10) - 4, int32_t(rng() % 16) - 2, int32_t(rng() % 12) - 2});
  // With these values a start plus a size, or a difference of two starts, leaves the 32-bit range,
  // so clipping done in plain 32-bit sums would give wrong rectangles.
  for (int32_t big : {INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1}) {
    rects.push_back({big, 0, 0, 0, 5, 5});
    rects.push_back({0, big, 0, 0, 5, 5});
    rects.push_back({0, 0, big, 0, 5, 5});
    rects.push_back({0, 0, 0, big, 5, 5});
    rects.push_back({-5, -5, 0, 0, big, big});
    rects.push_back({2, 2, 1, 1, big, big});
    rects.push_back({big, big, big, big, big, big});
  }
  for (int32_t depth : {24, 32})
    for (const auto& r : rects) {
      SCOPED_TRACE(std::to_string(depth) + " bits, " + std::to_string(r[0]) + " " + std::to_string(r[1]) + " " +
                   std::to_string(r[2]) + " " + std::to_string(r[3]) + " " + std::to_string(r[4]) + " " +
                   std::to_string(r[5]));
      SurfacePtr src = Make(depth, 9, 6), dst = Make(depth, 10, 7);
      FillRandom(*src, rng);
      FillRandom(*dst, rng);
      src->SetTransparentColor(0xFF00FF);
      // Columns 1 to 7 and rows 2 to 5 may be drawn, the same limits the reference loop tests for.
      dst->SetClipRect(1, 2, 7, 4);
      SurfacePtr want = Make(depth, 10, 7);
      // The two surfaces have the same depth and size, so their rows are equally long and one copy
      // takes over all seven.
      std::memcpy(want->buffer, dst->buffer, size_t(dst->pitch) * 7);
      bool any = false;
      // 64 steps are enough: a rectangle with a huge size starts at most 5 pixels outside, and the
      // surfaces are no more than 10 wide. A negative size gives no steps at all.
      for (int64_t j = 0; j < std::min<int64_t>(r[5], 64); ++j)
        for (int64_t i = 0; i < std::min<int64_t>(r[4], 64); ++i) {
          // Computed in 64 bits, so the reference itself cannot overflow on the extreme values.
          const int64_t sx = int64_t(r[2]) + i, sy = int64_t(r[3]) + j, dx = int64_t(r[0]) + i, dy = int64_t(r[1]) + j;
          if (sx < 0 || sy < 0 || sx >= 9 || sy >= 6 || dx < 1 || dy < 2 || dx >= 8 || dy >= 6) continue;
          // Set before the key is tested: the result says whether any area was left after
          // clipping, so a blit whose pixels are all transparent still returns 1.
          any = true;
          const uint32_t v = Get(*src, int32_t(sx), int32_t(sy));
          if (v != 0xFF00FF) Put(*want, int32_t(dx), int32_t(dy), v);
        }
      EXPECT_EQ(src->Blit(dst.get(), r[0], r[1], r[2], r[3], r[4], r[5], 1, 0, 0, 0), any ? 1 : 0);
      EXPECT_EQ(Pixels(*dst), Pixels(*want));
    }
}

TEST(SurfaceBlitTest, OpaqueBlitCopiesTheAlphaPlaneWhenAsked) {
  SurfacePtr src = Make(32, 4, 3), dst = Make(32, 5, 4);
  ASSERT_NE(src->CreateAlphaBuffer(), nullptr);
  // The values run from 1 to 24 without repeats and without 0, so a copied byte can be told from
  // an untouched one and from its neighbours.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) *src->AlphaAt(x, y) = uint8_t(10 * y + x + 1);
  // Flag 2 asks for the alpha plane, and mode 1 ignores it.
  EXPECT_EQ(src->Blit(dst.get(), 0, 0, 0, 0, 4, 3, 1, 0, 0, 2), 1);
  EXPECT_EQ(dst->alphaRow0, nullptr);  // transparent blits leave the plane alone
  EXPECT_EQ(src->Blit(dst.get(), 1, 1, 1, 0, 3, 2, 0, 0, 0, 2), 1);
  ASSERT_NE(dst->alphaRow0, nullptr);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const bool copied = x >= 1 && x < 4 && y >= 1 && y < 3;
      // The blit goes from (1, 0) to (1, 1), so only the row shifts: destination (1, 1) gets
      // source (1, 0), which is 2. The plane was created by the blit, and everything outside the
      // rectangle reads 0.
      EXPECT_EQ(*dst->AlphaAt(x, y), copied ? *src->AlphaAt(x, y - 1) : 0) << x << ", " << y;
    }
}

TEST(SurfaceBlitTest, AcrossDepthsConvertsAndKeepsTheSourceKey) {
  std::mt19937 rng(53);
  SurfacePtr src = Make(24, 6, 4), dst = Make(32, 7, 5), plain = Make(32, 7, 5);
  FillRandom(*src, rng);
  src->SetTransparentColor(0xFF00FF);  // native 0xFF00FF either way
  // The fourth byte 0x80 cannot come from a 24-bit source, so it marks pixels that were skipped in
  // full.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) Put(*dst, x, y, 0x80ABCDEF);
  EXPECT_EQ(src->Blit(dst.get(), 1, 1, 0, 0, 6, 4, 1, 0, 0, 0), 1);
  // The same blit in mode 0 writes the key-coloured pixels too, which makes it the reference for
  // the bare conversion.
  EXPECT_EQ(src->Blit(plain.get(), 1, 1, 0, 0, 6, 4, 0, 0, 0, 0), 1);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const uint32_t v = Get(*src, x, y);
      EXPECT_EQ(Get(*plain, x + 1, y + 1), v);  // 24 to 32: the colour bytes, fourth byte 0
      EXPECT_EQ(Get(*dst, x + 1, y + 1), v == 0xFF00FF ? 0x80ABCDEF : v);
    }
  // The exported form clips for itself.
  EXPECT_EQ(src->BlitAcrossDepths(dst.get(), -100, 0, 0, 0, INT32_MAX, INT32_MAX, 0, 0, 0, 0), 0);
  // From (5, 3) only 2 x 2 pixels of the 7 x 5 destination remain, so its last pixel (6, 4) gets
  // source (1, 1). Mode 0 makes this hold even when that pixel has the key colour.
  EXPECT_EQ(src->BlitAcrossDepths(dst.get(), 5, 3, 0, 0, INT32_MAX, INT32_MAX, 0, 0, 0, 0), 1);
  EXPECT_EQ(Get(*dst, 6, 4), Get(*src, 1, 1));
}

// The destination value is ignored. The counter arrives as an address inside user, so it must live
// until the blit returns.
uint32_t CountingCallback(uint32_t, uint32_t src, uintptr_t user) {
  ++*reinterpret_cast<int*>(user);
  return src ^ 0xFFFFFF;
}

TEST(SurfaceBlitTest, CallbackBlitClipsAndRefusesMixedDepths) {
  SurfacePtr src = Make(32, 3, 3), dst = Make(32, 3, 3), other = Make(24, 3, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) Put(*src, x, y, 0);
  int calls = 0;
  const uintptr_t user = reinterpret_cast<uintptr_t>(&calls);
  EXPECT_EQ(src->BlitWithCallback(dst.get(), 1, 1, 0, 0, 3, 3, 0, CountingCallback, user), 1);
  // Shifting by (1, 1) leaves 2 x 2 of the 3 x 3 pixels, and the callback runs once for each.
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(Get(*dst, 2, 2), 0xFFFFFFu);
  // A refused or fully clipped blit must not reach the callback, which the unchanged count
  // confirms.
  EXPECT_EQ(src->BlitWithCallback(other.get(), 0, 0, 0, 0, 3, 3, 0, CountingCallback, user), 0);
  EXPECT_EQ(src->BlitWithCallback(dst.get(), 3, 0, 0, 0, 3, 3, 0, CountingCallback, user), 0);
  EXPECT_EQ(calls, 4);
}

TEST(SurfaceBlitTest, CopyRectIsOverlapSafeAndRefusesRectanglesOutside) {
  for (int32_t depth : {24, 32}) {
    SCOPED_TRACE(std::to_string(depth) + " bits");
    // Shifts right, left, down, up and diagonally, then a move between areas that do not overlap.
    // A fixed copying direction would overwrite source pixels before reading them in one of the
    // overlapping cases.
    struct Case {
      int32_t dx, dy, sx, sy, w, h;
    } cases[] = {{1, 0, 0, 0, 5, 4}, {0, 0, 1, 0, 5, 4}, {0, 1, 0, 0, 6, 3}, {0, 0, 0, 1, 6, 3},
                 {1, 1, 0, 0, 5, 3}, {2, 0, 0, 2, 3, 2}};
    for (const Case& c : cases) {
      SurfacePtr s = Make(depth, 6, 4);
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) Put(*s, x, y, uint32_t(y * 16 + x + 1));
      std::vector<uint32_t> want = Pixels(*s);
      const std::vector<uint32_t> before = want;
      // Reads from the snapshot and writes to the other vector, so the expected result does not
      // depend on any order.
      for (int32_t j = 0; j < c.h; ++j)
        for (int32_t i = 0; i < c.w; ++i) want[(c.dy + j) * 6 + c.dx + i] = before[(c.sy + j) * 6 + c.sx + i];
      EXPECT_EQ(s->CopyRect(c.dx, c.dy, c.sx, c.sy, c.w, c.h), 1);
      EXPECT_EQ(Pixels(*s), want);
    }
    SurfacePtr s = Make(depth, 6, 4);
    // Columns 1 to 6 do not fit a width of 6. The copy is refused as a whole instead of being
    // clipped as Blit would do.
    EXPECT_EQ(s->CopyRect(1, 0, 0, 0, 6, 1), 0);  // reaches past the right edge
    EXPECT_EQ(s->CopyRect(0, 0, 1, 1, -1, 1), 0);
    // The start plus the height overflows 32 bits, and the rectangle must still be recognised as
    // outside.
    EXPECT_EQ(s->CopyRect(0, 0, 0, INT32_MAX, 1, INT32_MAX), 0);
  }
}

// A destination that takes blits itself: Blit hands it the clipped rectangle.
class HookedSurface : public cBufferSurface {
 public:
  // A non-zero answer makes Blit pass the work to BlitHook.
  int32_t DriverHook89() override { return 1; }
  // Notes everything but the source. The unusual result 7 shows whether Blit passes on the hook's
  // value or puts in its own.
  int32_t BlitHook(cSurfaceImplementation*, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
                   int32_t mode, int32_t effect, uintptr_t parameter, uint32_t flags) override {
    calls.push_back({dx, dy, sx, sy, w, h, mode, effect, int32_t(parameter), int32_t(flags)});
    return 7;
  }
  std::vector<std::array<int32_t, 10>> calls;
};

// A source whose pixels must be copied out before the routines may read them.
class CustomPixelSurface : public cBufferSurface {
 public:
  int32_t HasCustomPixels() override { return 1; }
};

TEST(SurfaceBlitTest, DriverHookReceivesTheClippedRectangleAndTheEffectWord) {
  SurfacePtr src = Make(32, 6, 6);
  HookedSurface dst;
  dst.SetDepth(32);
  // The surface lives on the stack and is not made by Create, so its pixels must be allocated by
  // hand.
  ASSERT_TRUE(dst.AllocPixels(8, 8));
  dst.SetClipRect(2, 0, 6, 8);
  EXPECT_EQ(src->Blit(&dst, 0, 1, 1, 0, 9, 9, 1, 0x1001, 0x40000000, 3), 7);
  ASSERT_EQ(dst.calls.size(), 1u);
  // The clip starts at column 2, so two columns are cut: dx 0 becomes 2, sx 1 becomes 3 and width
  // 9 becomes 7. The source has only 3 columns left from there, and 6 rows. Mode, effect,
  // parameter and flags arrive undecoded.
  EXPECT_EQ(dst.calls[0], (std::array<int32_t, 10>{2, 1, 3, 0, 3, 6, 1, 0x1001, 0x40000000, 3}));
}

TEST(SurfaceBlitTest, AcrossDepthsFromCustomPixelsDrawsTheRequestedRectangle) {
  std::mt19937 rng(55);
  CustomPixelSurface src;
  src.SetDepth(32);
  ASSERT_TRUE(src.AllocPixels(6, 5));
  FillRandom(src, rng);
  SurfacePtr dst = Make(24, 8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) Put(*dst, x, y, 0x010203);
  // Source and destination offsets are all different and non-zero, so an offset lost or applied
  // twice on the way through an intermediate copy would move the result.
  EXPECT_EQ(src.Blit(dst.get(), 3, 4, 2, 1, 4, 3, 0, 0, 0, 0), 1);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 3 && x < 7 && y >= 4 && y < 7;
      // Destination (3, 4) is source (2, 1), hence x - 1 and y - 3. The background outside must be
      // intact.
      EXPECT_EQ(Get(*dst, x, y), inside ? Get(src, x - 1, y - 3) & 0xFFFFFF : 0x010203u) << x << ", " << y;
    }
}

TEST(SurfaceBlitTest, SmoothingCallbacks) {
  constexpr uint32_t K = 0xFF00FF, O = 0x123456;
  // Centre transparent, the shape to its right and below.
  const uint32_t src[9] = {K, K, K, K, K, O, K, O, O};
  const uint32_t dst[9] = {0, 0x30, 0, 0x30, 0, 0x30, 0x30, 0x60, 0xC0};
  // Red: 2 * 0x30 (right) + 2 * 0x60 (below) + 0xC0 (diagonal); keyed neighbours count the centre (0).
  EXPECT_EQ(SmoothEdgeByKey(dst, src, K), (2 * 0x30 + 2 * 0x60 + 0xC0) / 24u);
  // An opaque centre is never smoothed, so the destination value comes back unchanged.
  const uint32_t opaque_centre[9] = {K, K, K, K, O, K, K, K, K};
  EXPECT_EQ(SmoothEdgeByKey(dst, opaque_centre, K), dst[4]);
  const uint32_t across[9] = {K, O, K, K, K, K, K, O, K};  // left and right both transparent
  EXPECT_EQ(SmoothEdgeByKey(dst, across, K), dst[4]);
  // By zero: the key is 0, and a colour first replaces destination zeros.
  const uint32_t zsrc[9] = {0, 0, 0, 0, 0, O, 0, O, O};
  EXPECT_EQ(SmoothEdgeByZero(dst, zsrc, 0), (2 * 0x30 + 2 * 0x60 + 0xC0) / 24u);
  // The centre (now 0x18) weighs 12 and stands in for the five keyed neighbours (weight 7).
  EXPECT_EQ(SmoothEdgeByZero(dst, zsrc, 0x18), (19 * 0x18 + 2 * 0x30 + 2 * 0x60 + 0xC0) / 24u);
}

// Each step multiplies by 31, so the order of the nine values matters, and source and destination
// weigh differently; a shifted or swapped neighbourhood changes the result. The seed shows that
// user is passed through.
uint32_t HashNeighbourhoods(const uint32_t* dst, const uint32_t* src, uintptr_t user) {
  uint32_t h = uint32_t(user);
  for (int i = 0; i < 9; ++i) h = h * 31 + dst[i] * 7 + src[i];
  return h & 0xFFFFFF;
}

TEST(SurfaceBlitTest, BlitWithCallbackExReadsBothNeighbourhoodsBeforeChangingAnything) {
  std::mt19937 rng(54);
  SurfacePtr src = Make(32, 6, 5), dst = Make(32, 12, 10);
  FillRandom(*src, rng);
  FillRandom(*dst, rng);
  src->SetTransparentColor(0xFF00FF);
  // Snapshot for the expected values: neighbours must be read as they were before the blit, not as
  // already rewritten by it.
  SurfacePtr before = Make(32, 12, 10);
  std::memcpy(before->buffer, dst->buffer, size_t(dst->pitch) * 10);
  auto colour = [](cSurfaceImplementation& s, int32_t x, int32_t y) {
    uint32_t c = 0;
    s.GetPixelColor(x, y, &c);
    return c;
  };
  // Kernel 3 x 3 at offset 1, 1, margins 1: destination pixels 2-9 x 2-8.
  ASSERT_EQ(src->BlitWithCallbackEx(dst.get(), 3, 3, 0, 0, 6, 5, 3, 3, 1, 1, 1, 1,
                                    reinterpret_cast<uintptr_t>(HashNeighbourhoods), 77),
            1);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      uint32_t want = colour(*before, x, y);
      // The 6 x 5 area placed at (3, 3) and widened by one pixel on each side. Outside it the
      // destination must stay as it was.
      if (x >= 2 && x < 10 && y >= 2 && y < 9) {
        uint32_t d[9], s[9];
        for (int i = 0; i < 9; ++i) {
          // Source position of neighbour i: subtracting 3 undoes the placement and subtracting 1
          // moves to the kernel's corner. Positions outside the source count as the transparent
          // colour, so at destination (2, 2) only the last neighbour, source (0, 0), is real.
          const int32_t u = x - 3 - 1 + i % 3, v = y - 3 - 1 + i / 3;
          d[i] = colour(*before, x - 1 + i % 3, y - 1 + i / 3);
          s[i] = u >= 0 && u < 6 && v >= 0 && v < 5 ? colour(*src, u, v) : 0xFF00FF;
        }
        want = HashNeighbourhoods(d, s, 77);
      }
      EXPECT_EQ(colour(*dst, x, y), want) << x << ", " << y;
    }
  const uintptr_t cb = reinterpret_cast<uintptr_t>(HashNeighbourhoods);
  // From here on each call must return 0: an empty kernel, negative or huge kernel and margin
  // values whose sums or products do not fit 32 bits, and finally a destination of another depth.
  EXPECT_EQ(src->BlitWithCallbackEx(dst.get(), 0, 0, 0, 0, 6, 5, 0, 3, 1, 1, 1, 1, cb, 0), 0);
  EXPECT_EQ(src->BlitWithCallbackEx(dst.get(), 0, 0, 0, 0, 6, 5, 3, 3, 1, 1, uintptr_t(-1), 1, cb, 0), 0);
  EXPECT_EQ(src->BlitWithCallbackEx(dst.get(), 0, 0, 0, 0, 6, 5, 3, 3, 1, 1, INT32_MAX, 1, cb, 0), 0);
  EXPECT_EQ(src->BlitWithCallbackEx(dst.get(), 0, 0, 0, 0, 6, 5, 3, 3, INT32_MIN, 1, 1, 1, cb, 0), 0);
  EXPECT_EQ(src->BlitWithCallbackEx(dst.get(), 0, 0, 0, 0, 6, 5, INT32_MAX, INT32_MAX, 1, 1, 1, 1, cb, 0), 0);
  SurfacePtr other = Make(24, 12, 10);
  EXPECT_EQ(src->BlitWithCallbackEx(other.get(), 0, 0, 0, 0, 6, 5, 3, 3, 1, 1, 1, 1, cb, 0), 0);
}

TEST(SurfaceBlitTest, SmoothingPassSoftensTheInnerCornerOfTheShape) {
  SurfacePtr src = Make(32, 3, 3), dst = Make(32, 5, 5), plain = Make(32, 5, 5);
  // Only the top left pixel is transparent, so the shape is an L whose inner corner lies there.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) Put(*src, x, y, x == 0 && y == 0 ? 0xFF00FF : 0xF00000);
  src->SetTransparentColor(0xFF00FF);
  for (auto* s : {dst.get(), plain.get()})
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 5; ++x) Put(*s, x, y, 0);
  // Flag 1 requests the smoothing pass; the second blit leaves it out and otherwise does the same.
  EXPECT_EQ(src->Blit(dst.get(), 1, 1, 0, 0, 3, 3, 1, 0, 0, 1), 1);
  EXPECT_EQ(src->Blit(plain.get(), 1, 1, 0, 0, 3, 3, 1, 0, 0, 0), 1);
  // Right, below and diagonal neighbours are opaque, with weights 2 + 2 + 1 = 5, and the centre is
  // 0: 5 * 240 / 24 = 50, so the pixel becomes 0x320000.
  Put(*plain, 1, 1, (5 * 0xF0 / 24) << 16);  // the one pixel where the edge turns
  EXPECT_EQ(Pixels(*dst), Pixels(*plain));
}

}  // namespace
