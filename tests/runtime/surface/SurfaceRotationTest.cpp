// Rotation, quarter turns, mirrors and the rotated bounding box on memory
// surfaces of every depth.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "SurfaceTestPictures.h"
#include "runtime/surface/SurfaceRotation.h"

namespace {

// Builds small memory surfaces, turns or mirrors them, and compares the resulting pixels with
// values worked out in plain loops. Sources are filled with numbered, random or flat colours, and
// results are read back as raw words, so channel order and the fourth byte count in the
// comparison. The random tests use fixed seeds, so a failure repeats. PlainRotationPoints gives
// the nearest and the filtered rotation tests the source point behind a destination pixel, and
// each of the two then applies its own sampling rule.
TEST(SurfaceRotationTest, QuarterTurnsMovePixelsAndFourMakeTheIdentity) {
  // The 3 x 2 example: clockwise, (0, 0) lands on (1, 0) and (2, 1) on (0, 2).
  SurfacePtr src = MakeSurface(32, 3, 2), dst = MakeSurface(32, 2, 3);
  // Gives the values 1, 2, 3 and 11, 12, 13: distinct and nonzero, so a misplaced pixel can be
  // told from the right one.
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) PutRaw(*src, x, y, uint32_t(10 * y + x + 1));
  ASSERT_EQ(src->Rotate90(dst.get(), 1), 1);
  EXPECT_EQ(RawPixel(*dst, 1, 0), 1u);
  EXPECT_EQ(RawPixel(*dst, 0, 2), 13u);
  ASSERT_EQ(src->Rotate90(dst.get(), 0), 1);
  EXPECT_EQ(RawPixel(*dst, 0, 2), 1u);  // counter-clockwise: (0, 0) to (0, 2)
  EXPECT_EQ(RawPixel(*dst, 1, 0), 13u);

  std::mt19937 rng(3);
  for (int32_t depth : {8, 16, 24, 32}) {
    SurfacePtr a = MakeSurface(depth, 7, 4), b = MakeSurface(depth, 4, 7), c = MakeSurface(depth, 7, 4);
    FillRandomPixels(*a, rng);
    ASSERT_NE(a->CreateAlphaBuffer(), nullptr);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 7; ++x) *a->AlphaAt(x, y) = uint8_t(rng());
    const std::vector<uint32_t> original = RawPixels(*a);
    // Four clockwise turns go back and forth between b and c, because the size swaps from 7 x 4 to
    // 4 x 7 with each turn. The source a is never written, so its alpha plane still serves as the
    // reference afterwards.
    ASSERT_EQ(a->Rotate90(b.get(), 1), 1);
    ASSERT_EQ(b->Rotate90(c.get(), 1), 1);
    ASSERT_EQ(c->Rotate90(b.get(), 1), 1);
    ASSERT_EQ(b->Rotate90(c.get(), 1), 1);
    EXPECT_EQ(RawPixels(*c), original) << depth;
    // The test gave neither b nor c an alpha plane, so the turns themselves must have created it.
    ASSERT_NE(c->alphaRow0, nullptr);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(*c->AlphaAt(x, y), *a->AlphaAt(x, y)) << depth;
    ASSERT_EQ(a->Rotate90(b.get(), 1), 1);
    ASSERT_EQ(b->Rotate90(c.get(), 0), 1);
    EXPECT_EQ(RawPixels(*c), original) << depth;
  }
}

TEST(SurfaceRotationTest, QuarterTurnRefusals) {
  SurfacePtr src = MakeSurface(32, 3, 2);
  SurfacePtr small = MakeSurface(32, 2, 2), other_depth = MakeSurface(24, 2, 3);
  // Turning 3 x 2 needs a destination 2 wide and 3 high; this one is a row short.
  EXPECT_EQ(src->Rotate90(small.get(), 1), 0);
  EXPECT_EQ(src->Rotate90(other_depth.get(), 1), 0);
  EXPECT_EQ(src->Rotate90(nullptr, 1), 0);
  EXPECT_EQ(src->Rotate(other_depth.get(), 30.0f, 0, 0, 0), 0);
  EXPECT_EQ(src->Rotate(nullptr, 30.0f, 0, 0, 0), 0);
}

TEST(SurfaceRotationTest, HalfAndNoTurnAreBlitsWithTheAlphaPlane) {
  std::mt19937 rng(5);
  SurfacePtr src = MakeSurface(24, 5, 3);
  FillRandomPixels(*src, rng);
  ASSERT_NE(src->CreateAlphaBuffer(), nullptr);
  *src->AlphaAt(0, 0) = 77;
  SurfacePtr same = MakeSurface(24, 5, 3), half = MakeSurface(24, 5, 3);
  ASSERT_EQ(src->Rotate(same.get(), 0.0f, 0, 0, 0), 1);
  EXPECT_EQ(RawPixels(*same), RawPixels(*src));
  // The 1 asks for filtering, yet a half turn must still copy pixels exactly: (0, 0) goes to (4,
  // 2), with its alpha value 77.
  ASSERT_EQ(src->Rotate(half.get(), 180.0f, 1, 0, 0), 1);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(RawPixel(*half, x, y), RawPixel(*src, 4 - x, 2 - y));
  EXPECT_EQ(*same->AlphaAt(0, 0), 77);
  EXPECT_EQ(*half->AlphaAt(4, 2), 77);
}

// With c = 0 and s = 1 the row start is x = 2.5 + 2.5 = 5 and y = 1.5 - 1.5 = 0, so destination
// (x, y) reads source column 5 - y, row x. Row 0 asks for column 5, one past the edge, and gets
// the fill; row 1 reads column 4, value 10 * x + 5; source column 0 is never reached.
TEST(SurfaceRotationTest, ExactlyNinetyDegreesIsOneColumnOffTheQuarterTurn) {
  constexpr int32_t kW = 5, kH = 3;
  SurfacePtr src = MakeSurface(32, kW, kH), dst = MakeSurface(32, kH, kW);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) PutRaw(*src, x, y, uint32_t(10 * y + x + 1));
  dst->SetClipRect(1, 1, 1, 1);  // not applied
  ASSERT_EQ(src->Rotate(dst.get(), 90.0f, 0, 0x0000FF, 0), 1);
  for (int32_t y = 0; y < kW; ++y)
    for (int32_t x = 0; x < kH; ++x) {
      const uint32_t want = y == 0 ? 0xFF0000u : uint32_t(10 * x + (kW - y) + 1);  // fill red, native B, G, R
      EXPECT_EQ(RawPixel(*dst, x, y), want) << x << ", " << y;
    }
}

TEST(SurfaceRotationTest, FilteredRotationKeepsKeyedBackgroundExact) {
  constexpr uint32_t kGreen = 0x00FF00;
  PaletteThreadScope palettes;
  for (int32_t depth : {8, 15, 16, 24, 32}) {
    SurfacePtr src = MakeSurface(depth, 12, 12), dst = MakeSurface(depth, 16, 16);
    src->FillRectColor(0, 0, 12, 12, kGreen);
    // The key is read back from the surface because lower depths may store a colour that differs
    // from the one asked for.
    const uint32_t green = src->GetPixelColorUnchecked(0, 0) & 0xFFFFFF;
    src->FillRectColor(3, 3, 6, 6, 0x0000F8);
    // A known fourth byte in the destination lets the 32-bit checks tell blended pixels, which
    // keep 0xAB, from filled ones, which get 0.
    dst->FillRect(0, 0, 16, 16, 0xABABABAB);
    ASSERT_EQ(src->Rotate(dst.get(), 30.0f, 1, kGreen, 1), 1);
    int32_t red = 0;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        uint32_t colour = 0;
        dst->GetPixelColor(x, y, &colour);
        colour &= 0xFFFFFF;
        if (colour == green) continue;
        ++red;
        // Colour values hold red in the low byte, so any bit above it would mean that the green
        // key had been mixed into an edge pixel of the red square.
        EXPECT_EQ(colour & 0xFFFF00, 0u) << depth << ": " << x << ", " << y << " " << std::hex << colour;
        // At 32 bits a blended pixel keeps the destination's fourth byte.
        if (depth == 32) {
          EXPECT_EQ(RawPixel(*dst, x, y) >> 24, 0xABu);
        }
      }
    // The square covers 36 source pixels; without this lower bound an entirely green result would
    // pass the loop above.
    EXPECT_GT(red, 20) << depth;
    if (depth == 32) {
      // The corner maps to about (3.1, -4.9), above the source, so it must be fill.
      EXPECT_EQ(RawPixel(*dst, 0, 0), 0x0000FF00u);  // fill: fourth byte 0
    }
  }
}

// Source points of a turned picture, row by row as a plain loop steps them:
// row starts by (-s, c) from the corner, points by (c, s) along the row.
// Exactly 90 and 270 are exact quarter turns.
template <typename Visit>
void PlainRotationPoints(int32_t sw, int32_t sh, int32_t dw, int32_t dh, float angle, Visit visit) {
  // The cosine computed from the shortened pi is not exactly zero at these angles, so the two
  // cases are set by hand.
  const bool quarter = angle == 90.0f || angle == 270.0f;
  const float c = quarter ? 0.0f : float(std::cos(double(angle) * 3.141592653589 / 180));
  const float s = quarter ? (angle == 90.0f ? 1.0f : -1.0f) : float(std::sin(double(angle) * 3.141592653589 / 180));
  // Chosen so that the centre of the destination falls on the centre of the source: adding dw / 2
  // steps along the row and dh / 2 rows leaves sw / 2 and sh / 2.
  float row_x = float(sw) / 2 - float(dw) / 2 * c + float(dh) / 2 * s;
  float row_y = float(sh) / 2 - float(dw) / 2 * s - float(dh) / 2 * c;
  // The points are summed step by step in float. Computing them as x * c instead would round
  // differently and could change the pixel picked near a tie, which the exact comparisons would
  // report.
  for (int32_t y = 0; y < dh; ++y, row_x -= s, row_y += c) {
    float px = row_x, py = row_y;
    for (int32_t x = 0; x < dw; ++x, px += c, py += s) visit(x, y, px, py);
  }
}

TEST(SurfaceRotationTest, NearestRotationPicksTheRoundedSourcePointOfEveryPixel) {
  // Heights 1 to 9 leave every count of rows after groups of four; wide
  // destinations have columns no point of a row reaches on both sides, and
  // the angles include rows parallel to an axis and nearly so.
  PaletteThreadScope palettes;
  std::mt19937 rng(17);
  // Each entry is source width and height, then destination width and height.
  const int32_t sizes[][4] = {{5, 4, 6, 1},   {9, 7, 11, 2},   {6, 6, 7, 3},   {13, 5, 9, 5},   {8, 11, 14, 6},
                              {17, 9, 20, 7}, {3, 3, 5, 9},    {40, 23, 47, 41}, {21, 13, 67, 12}, {7, 30, 90, 33}};
  for (int32_t depth : {8, 16, 24, 32})
    for (const auto& size : sizes)
      for (float angle : {1.0f, 30.0f, 45.0f, 127.5f, 200.0f, 333.3f, -0.25f, 90.0f, 270.0f, 0.01f, 359.99f}) {
        SurfacePtr src = MakeSurface(depth, size[0], size[1]), dst = MakeSurface(depth, size[2], size[3]);
        FillRandomPixels(*src, rng);
        // Random destination content makes a pixel that the rotation fails to write show up as a
        // mismatch.
        FillRandomPixels(*dst, rng);
        ASSERT_EQ(src->Rotate(dst.get(), angle, 0, 0xFFFFFF, 0), 1);
        // The fill in raw form: a palette index at 8 bits, all bits set at 16, and a zero fourth
        // byte at 32.
        const uint32_t fill = depth == 8 ? uint32_t(src->GetNearestIndex(0xFFFFFF))
                              : depth == 16 ? 0xFFFFu : 0xFFFFFFu;
        PlainRotationPoints(size[0], size[1], size[2], size[3], angle, [&](int32_t x, int32_t y, float px, float py) {
          // In the default rounding mode ties go to the even number, so 2.5 picks column 2 and 3.5
          // picks column 4.
          const float rx = std::nearbyint(px), ry = std::nearbyint(py);
          // Tested after rounding: -0.4 becomes zero and counts as inside, while 4.6 in a source 5
          // wide becomes 5 and gets the fill.
          const bool inside = rx >= 0 && ry >= 0 && rx < float(size[0]) && ry < float(size[1]);
          const uint32_t want = inside ? RawPixel(*src, int32_t(rx), int32_t(ry)) : fill;
          ASSERT_EQ(RawPixel(*dst, x, y), want) << depth << " " << angle << " at " << x << ", " << y;
        });
      }
}

TEST(SurfaceRotationTest, FilteredRotationWeighsTheFourNeighboursOfEveryPoint) {
  std::mt19937 rng(19);
  for (int32_t depth : {24, 32})
    for (float angle : {30.0f, 127.5f, 333.3f}) {
      constexpr int32_t kSw = 23, kSh = 17, kDw = 29, kDh = 26;
      SurfacePtr src = MakeSurface(depth, kSw, kSh), dst = MakeSurface(depth, kDw, kDh);
      FillRandomPixels(*src, rng);
      FillRandomPixels(*dst, rng);
      // Needed because blended pixels at 32 bits take their fourth byte from the old destination.
      const std::vector<uint32_t> before = RawPixels(*dst);
      ASSERT_EQ(src->Rotate(dst.get(), angle, 1, 0x010203, 0), 1);
      PlainRotationPoints(kSw, kSh, kDw, kDh, angle, [&](int32_t x, int32_t y, float px, float py) {
        const uint32_t high = depth == 32 ? before[size_t(y * kDw + x)] & 0xFF000000 : 0;
        const int32_t ix = int32_t(px), iy = int32_t(py);
        // The sign is tested on the float, since the conversion truncates toward zero and would
        // turn -0.3 into column 0.
        if (!(px >= 0 && py >= 0 && ix < kSw && iy < kSh)) {
          ASSERT_EQ(RawPixel(*dst, x, y), 0x030201u) << x << ", " << y;  // fill, fourth byte 0
          return;
        }
        // A neighbour past the last column or row counts as the point's own pixel.
        const bool right = ix + 1 < kSw, below = iy + 1 < kSh;
        const float fx = px - float(ix), fy = py - float(iy);
        uint32_t want = high;
        for (int shift = 0; shift < 24; shift += 8) {
          auto at = [&](bool inside, int32_t dx, int32_t dy) {
            return float(RawPixel(*src, inside ? ix + dx : ix, inside ? iy + dy : iy) >> shift & 0xFF);
          };
          // The four weights add up to one: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375 and
          // 0.125. The added 0.5 turns the later truncation into rounding.
          const float v = at(true, 0, 0) * ((1 - fx) * (1 - fy)) + at(right, 1, 0) * (fx * (1 - fy)) +
                          at(below, 0, 1) * ((1 - fx) * fy) + at(right && below, 1, 1) * (fx * fy) + 0.5f;
          want |= uint32_t(std::min(int32_t(v), 255)) << shift;
        }
        ASSERT_EQ(RawPixel(*dst, x, y), want) << depth << " " << angle << " at " << x << ", " << y;
      });
    }
}

TEST(SurfaceRotationTest, MirrorsFlipTheClippedRectangleAndItsAlpha) {
  std::mt19937 rng(9);
  for (int32_t depth : {8, 16, 24, 32}) {
    for (int trial = 0; trial < 20; ++trial) {
      SurfacePtr s = MakeSurface(depth, 9, 7);
      FillRandomPixels(*s, rng);
      ASSERT_NE(s->CreateAlphaBuffer(), nullptr);
      for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) *s->AlphaAt(x, y) = uint8_t(rng());
      // The clip starts at 0 to 2 and may reach past the 9 x 7 surface, so the reference below
      // reads the bounds back from the surface.
      s->SetClipRect(int32_t(rng() % 3), int32_t(rng() % 3), 5 + int32_t(rng() % 5), 4 + int32_t(rng() % 4));
      // Starts from -3 and sizes from 0 give rectangles that hang over an edge, are empty, or miss
      // the clip altogether.
      const int32_t x0 = int32_t(rng() % 9) - 3, y0 = int32_t(rng() % 7) - 3;
      const int32_t w = int32_t(rng() % 12), h = int32_t(rng() % 10);
      const bool flip_x = trial % 2 == 0;
      const std::vector<uint32_t> before = RawPixels(*s);
      std::vector<uint8_t> alpha_before;
      for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) alpha_before.push_back(*s->AlphaAt(x, y));
      // The reference: the clipped rectangle flipped.
      int32_t l = std::max(x0, s->clipLeft), t = std::max(y0, s->clipTop);
      // The mirror axis is the middle of the clipped rectangle, not of the requested one: with l =
      // 2 and r = 7, column 2 swaps with column 6.
      int32_t r = std::min(x0 + w, s->clipRight), b = std::min(y0 + h, s->clipBottom);
      const bool any = r > l && b > t;
      const int32_t result = flip_x ? s->MirrorX(x0, y0, w, h) : s->MirrorY(x0, y0, w, h);
      // An empty intersection returns 0, and the loop below then expects every pixel unchanged.
      EXPECT_EQ(result, any ? 1 : 0);
      for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) {
          int32_t fx = x, fy = y;
          if (any && x >= l && x < r && y >= t && y < b) {
            if (flip_x)
              fx = l + r - 1 - x;
            else
              fy = t + b - 1 - y;
          }
          ASSERT_EQ(RawPixel(*s, x, y), before[size_t(fy * 9 + fx)]) << depth << ": " << x << ", " << y;
          ASSERT_EQ(*s->AlphaAt(x, y), alpha_before[size_t(fy * 9 + fx)]);
        }
    }
  }
  SurfacePtr s = MakeSurface(32, 4, 4);
  // A single column has nothing to swap but still counts as done.
  EXPECT_EQ(s->MirrorX(1, 0, 1, 4), 1);
  EXPECT_EQ(s->MirrorY(0, 1, 4, 1), 1);
  // Here x + w exceeds the 32-bit range, and the call must still report nothing visible. In the
  // next call the bottom edge comes to -1, above the surface.
  EXPECT_EQ(s->MirrorX(INT32_MAX, 0, 4, 4), 0);
  EXPECT_EQ(s->MirrorY(0, INT32_MIN, 4, INT32_MAX), 0);
}

TEST(SurfaceRotationTest, RotatedRectangles) {
  // Points are edge coordinates and turn counter-clockwise with the picture. At 90 degrees (x, y)
  // becomes (y, w - x), so in a 10 x 20 picture (0, 0) goes to (0, 10) and (10, 0) to (0, 0). At
  // 45 degrees a 10 x 10 square spans 14.14, giving 14.
  struct Case {
    float angle;
    int32_t w, h, hx, hy;
    int32_t px, py;  // a point moved with the picture
    int32_t out_w, out_h, out_hx, out_hy, out_px, out_py;
  } cases[] = {
      {90, 10, 20, 0, 0, 10, 0, 20, 10, 0, 10, 0, 0},
      {180, 10, 20, 5, 5, 10, 20, 10, 20, 5, 15, 0, 0},
      {270, 10, 20, 0, 0, 0, 20, 20, 10, 20, 0, 0, 0},
      {45, 10, 10, 0, 0, 10, 10, 14, 14, 0, 7, 14, 7},
      {0, 7, 3, 1, 2, 0, 0, 7, 3, 1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    platform::RECT rect{0, 0, c.w, c.h};
    platform::POINT hot{c.hx, c.hy}, point{c.px, c.py};
    // The rectangle, hot spot and point are changed in place, and the rectangle's own address
    // comes back.
    EXPECT_EQ(GetRotatedRect(&rect, &hot, &point, c.angle), &rect);
    EXPECT_EQ(rect.right, c.out_w);
    EXPECT_EQ(rect.bottom, c.out_h);
    EXPECT_EQ(hot.x, c.out_hx);
    EXPECT_EQ(hot.y, c.out_hy);
    EXPECT_EQ(point.x, c.out_px);
    EXPECT_EQ(point.y, c.out_py);
  }
  // Without hot spot and point; sizes near the limits saturate.
  platform::RECT rect{0, 0, INT32_MAX, INT32_MAX};
  // The turned width would be about 1.41 times INT32_MAX, so it has to stop at the limit.
  GetRotatedRect(&rect, nullptr, nullptr, 45.0f);
  EXPECT_EQ(rect.right, INT32_MAX);
}

}  // namespace
