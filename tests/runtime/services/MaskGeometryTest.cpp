// Rotated-rectangle overlaps and the rotated and scaled plane tests through
// the thunks, against plain per-pixel loops with the same formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "KorvexHost.h"
#include "runtime/services/MaskGeometry.h"

namespace {

// Calls the library's exports by ordinal and compares their answers with slow loops written out
// here. Pic holds one-bit pictures in the row layout the exports are given, and MapsInto carries a
// plane pixel back into a shape's own coordinates. The loops for the rotated tests run over the
// rectangle that ordinal 1009 returns, so they lean on the overlap test that checks it first.
// Generators start from constant seeds, which makes a reported case number repeatable as long as
// the order of the random draws stays the same. ORD expects a local variable named host.
#define ORD(n) host.Get<decltype(korvex_ord_##n)>(n)

// With the digits cut here, the cosine of a quarter turn comes out near 4e-13 instead of 0.
// Truncation at pixel edges can hang on such remainders, so a more exact constant may change
// expected answers.
constexpr double kPi = 3.141592653589;

// One bit per pixel, with the leftmost pixel of a byte in its lowest bit.
struct Pic {
  int32_t w, h, row;
  std::vector<uint8_t> bits;
  // Rows are padded to an even number of bytes: width 16 gives 31 >> 3 = 3, cut to 2, and width 17
  // gives 4. The row member must stay declared before bits, whose size is computed from it.
  Pic(int32_t width, int32_t height) : w(width), h(height), row(((width + 15) >> 3) & ~1), bits(size_t(row) * height) {}
  // Does no range check, so callers must test x and y first; a negative value would index outside
  // the buffer.
  bool get(int64_t x, int64_t y) const { return bits[size_t(y * row + x / 8)] >> (x % 8) & 1; }
  void set(int32_t x, int32_t y) { bits[size_t(y) * row + x / 8] |= uint8_t(1 << (x % 8)); }
};

// Takes one random number per pixel, row by row, so a change of picture size also shifts all later
// draws of the same generator.
Pic RandomPic(std::mt19937& rng, int32_t w, int32_t h, int percent) {
  Pic p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (int(rng() % 100) < percent) p.set(x, y);
  return p;
}

// Rounds toward zero, so values between -1 and 1 all give 0.
int32_t Trunc(double v) { return static_cast<int32_t>(v); }

// Whether plane pixel X, Y maps into a shape of w x h whose hot spot stands
// at x, y (plane coordinates), scaled and turned; u, v out.
bool MapsInto(double X, double Y, double x, double y, double hx, double hy, double w, double h, double sx, double sy,
              bool scaled, double angle, int64_t* u, int64_t* v) {
  const double c = std::cos(angle * kPi / 180), s = std::sin(angle * kPi / 180);
  const double P = X - x, N = Y - y;
  // Undoes the turn first and the scale second, the reverse of how the shape is placed. At 90
  // degrees an offset of (0, -3) from the hot spot gives du = 3 and dv = 0.
  double du = P * c - N * s, dv = P * s + N * c;
  if (scaled) du /= sx, dv /= sy;
  *u = int64_t(hx) + Trunc(du), *v = int64_t(hy) + Trunc(dv);
  // u and v are written even when the answer is false, so they may index a mask only after a true
  // result.
  return *u >= 0 && *u < w && *v >= 0 && *v < h;
}

TEST(MaskGeometry, OverlapRectangleHoldsEveryCommonPoint) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  std::mt19937 rng(3);
  const double angles[] = {0, 90, 270, -90, 30, -45, 180, 12.5};
  for (int i = 0; i < 400; ++i) {
    const double pw = 1 + rng() % 40, ph = 1 + rng() % 40;
    TransformedRect a{0, 0, 0, 0, pw, ph, 0};
    TransformedRect b{double(int(rng() % 60) - 10), double(int(rng() % 60) - 10), double(rng() % 12),
                      double(rng() % 12), double(1 + rng() % 20), double(1 + rng() % 20), angles[rng() % 8]};
    // Odd cases turn both rectangles and use 1008; even ones leave A upright at the origin and use
    // 1009.
    const bool both = i % 2;
    if (both) a = TransformedRect{double(rng() % 20), double(rng() % 20), double(rng() % 5), double(rng() % 5),
                                  pw, ph, angles[rng() % 8]};
    // Room for 16 points of two coordinates, which is why the count may not exceed 16.
    int32_t rect[4] = {}, points[32];
    const int32_t n = both ? ORD(1008)(rect, points, &a, &b) : ORD(1009)(rect, points, &a, &b);
    ASSERT_LE(n, 16);
    // B in A's frame.
    double bx = b.x - a.x, by = b.y - a.y, bangle = b.angle;
    if (both) {
      const double c = std::cos(a.angle * kPi / 180), s = std::sin(a.angle * kPi / 180);
      // Both old values are saved first, because bx is overwritten before by is computed from it.
      const double X = bx, Y = by;
      bx = X * c - Y * s, by = X * s + Y * c;
      bangle = b.angle - a.angle;
    }
    // Walks the whole pixels of A from its top left corner, which lies at minus the hot spot in
    // A's own frame.
    for (int32_t Y = Trunc(-a.hot_y); Y < Trunc(-a.hot_y) + ph; ++Y)
      for (int32_t X = Trunc(-a.hot_x); X < Trunc(-a.hot_x) + pw; ++X) {
        // Inside B: within the corners (-hot) and (size - 1 - hot) once turned back.
        const double c = std::cos(bangle * kPi / 180), s = std::sin(bangle * kPi / 180);
        // Turns the pixel back into B's axes, where B is upright and four comparisons decide
        // whether it is inside.
        const double du = (X - bx) * c - (Y - by) * s, dv = (X - bx) * s + (Y - by) * c;
        const double eps = 0;  // the same doubles the corners come from
        if (du < -b.hot_x - eps || du > b.width - 1 - b.hot_x + eps || dv < -b.hot_y - eps ||
            dv > b.height - 1 - b.hot_y + eps)
          continue;
        ASSERT_NE(n, 0) << i << " misses " << X << "," << Y;
        // Right and bottom are exclusive. The check runs one way: the rectangle may be larger than
        // the overlap, but it may not miss a common pixel.
        ASSERT_TRUE(X >= rect[0] && X < rect[2] && Y >= rect[1] && Y < rect[3])
            << i << " n " << n << " a " << a.width << "x" << a.height << " b " << b.x << "," << b.y << " hot " << b.hot_x << "," << b.hot_y << " " << b.width << "x" << b.height << " ang " << b.angle << ": " << X << "," << Y << " outside " << rect[0] << "," << rect[1] << "," << rect[2] << ","
            << rect[3];
      }
  }
}

TEST(MaskGeometry, OverlapExamples) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  int32_t rect[4], points[32];
  const TransformedRect a{0, 0, 0, 0, 100, 100, 0};
  const TransformedRect inside{10, 20, 0, 0, 5, 6, 0};
  EXPECT_EQ(ORD(1009)(rect, points, &a, &inside), 4);
  // The inner rectangle comes back whole: 10 + 5 = 15 and 20 + 6 = 26 as exclusive edges.
  EXPECT_EQ((std::vector<int32_t>(rect, rect + 4)), (std::vector<int32_t>{10, 20, 15, 26}));
  // Turned back by 30 degrees, the offset (10, 10) becomes about (3.66, 13.66). The angles cancel,
  // so B is upright in A's frame and the overlap has four corners.
  const TransformedRect a30{0, 0, 0, 0, 20, 20, 30}, b30{10, 10, 0, 0, 30, 30, 30};
  EXPECT_EQ(ORD(1008)(rect, points, &a30, &b30), 4);
  // B lies (10, 10) off in the world, so in A's frame it is that offset turned back.
  const TransformedRect far{500, 500, 0, 0, 5, 5, 45};
  EXPECT_EQ(ORD(1009)(rect, points, &a, &far), 0);
  EXPECT_EQ(ORD(1008)(rect, points, &a, &far), 0);
}

// 996, 998 and 999 against plain loops over the same overlap rectangle.
TEST(MaskGeometry, RotatedAndScaledTestsMatchPixelLoops) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  std::mt19937 rng(9);
  const float angles[] = {0, 90, 270, -90, 33, -120};
  const float scales[] = {1, 2, 0.5f, 1.5f};
  int hits = 0;
  for (int i = 0; i < 600; ++i) {
    const int32_t pw = 1 + int32_t(rng() % 50), ph = 1 + int32_t(rng() % 30);
    const int32_t mw = 1 + int32_t(rng() % 20), mh = 1 + int32_t(rng() % 20);
    const Pic plane = RandomPic(rng, pw, ph, 10), mask = RandomPic(rng, mw, mh, 30);
    const int32_t ox = int32_t(rng() % 10) - 5, oy = int32_t(rng() % 10) - 5;
    const int32_t x = int32_t(rng() % 70) - 15, y = int32_t(rng() % 50) - 15;
    const int32_t hx = int32_t(rng() % 30) - 5, hy = int32_t(rng() % 30) - 5;  // hot spots outside too
    const float angle = angles[rng() % 6], sx = scales[rng() % 4], sy = scales[rng() % 4];
    // About two cases in three pass 0, which tests the full height; a positive count limits the
    // test to that many rows at the bottom of the turned shape.
    const int32_t rows = rng() % 3 ? 0 : int32_t(rng() % 12);
    const int kind = i % 3;  // 996, 998, 999
    const bool scaled = kind != 0;
    const double fsx = scaled ? sx : 1, fsy = scaled ? sy : 1;
    // Kind 2 has no mask and tests a solid rectangle, so it draws a size of its own. These two
    // random numbers are taken for that kind alone.
    const int32_t sw = kind == 2 ? 1 + int32_t(rng() % 9) : mw, sh = kind == 2 ? 1 + int32_t(rng() % 9) : mh;
    TransformedRect pa{0, 0, 0, 0, double(pw), double(ph), 0};
    // Subtracting the plane's origin turns window positions into plane positions. The hot spot and
    // size are scaled here because 1009 takes no scale.
    TransformedRect pb{double(x - ox), double(y - oy), hx * fsx, hy * fsy, sw * fsx, sh * fsy, angle};
    int32_t rect[4], points[32];
    int expect = 0;
    if (ORD(1009)(rect, points, &pa, &pb)) {
      int32_t top = std::max(0, rect[1]);
      if (rows > 0) {
        // Corner rows: (-hot), (w - hot x, -hot y), (w, h) - hot turned and truncated, the fourth completing them.
        const double s = std::sin(angle * kPi / 180), c = std::cos(angle * kPi / 180);
        auto row = [&](double px, double py) { return Trunc(py * c - px * s + pb.y); };
        const int32_t y0 = row(-pb.hot_x, -pb.hot_y), y1 = row(pb.width - pb.hot_x, -pb.hot_y);
        // The fourth corner is completed from the three truncated rows rather than turned itself,
        // which can differ by a row from truncating it directly.
        const int32_t y2 = row(pb.width - pb.hot_x, pb.height - pb.hot_y), y3 = y0 - y1 + y2;
        // With corner rows from 5 to 12 and rows = 3, the test starts at 12 - 3 + 1 = 10. With
        // rows = 50 the start is held at 5, the top of the shape.
        top = std::max(top, std::max(std::max({y0, y1, y2, y3}) - rows + 1, std::min({y0, y1, y2, y3})));
      }
      for (int32_t Y = top; Y < std::min(ph, rect[3]) && !expect; ++Y)
        for (int32_t X = std::max(0, rect[0]); X < std::min(pw, rect[2]); ++X) {
          int64_t u, v;
          // The order matters: MapsInto has to succeed before the mask is read at u, v, and kind 2
          // skips that read because it has no mask.
          if (plane.get(X, Y) && MapsInto(X, Y, x - ox, y - oy, hx, hy, sw, sh, fsx, fsy, scaled, angle, &u, &v) &&
              (kind == 2 || mask.get(u, v)))
            expect = 1;
        }
    }
    int32_t got;
    if (kind == 0)
      got = ORD(996)(plane.bits.data(), mask.bits.data(), ox, oy, pw, ph, x, y, hx, hy, mw, mh, angle, rows);
    else if (kind == 1)
      got = ORD(998)(plane.bits.data(), mask.bits.data(), ox, oy, pw, ph, x, y, hx, hy, mw, mh, sx, sy, angle, rows);
    else
      got = ORD(999)(plane.bits.data(), ox, oy, pw, ph, x, y, hx, hy, sw, sh, sx, sy, angle, rows);
    // Answers are compared exactly, so the exports must return 1 for a hit and not just some
    // nonzero value.
    ASSERT_EQ(got, expect) << "case " << i << " kind " << kind << " angle " << angle;
    hits += got;
  }
  EXPECT_GT(hits, 30);  // the table reaches both answers
}

TEST(MaskGeometry, OnePixelMaskAtAQuarterTurn) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  Pic mask(1, 1);
  mask.set(0, 0);
  struct Case {
    int32_t px, py, expect;
  };
  // Mask hot spot at window (12, 9), plane origin (2, 4): plane pixel (10, 5).
  for (Case c : {Case{10, 5, 1}, Case{9, 5, 0}, Case{11, 5, 0}, Case{10, 4, 0}, Case{10, 6, 0}}) {
    Pic plane(20, 10);
    plane.set(c.px, c.py);
    // Only the hot spot's own pixel maps to mask pixel (0, 0). The pixel above it has offset (0,
    // -1), which turns into du = 1, already outside a mask one pixel wide.
    EXPECT_EQ(ORD(996)(plane.bits.data(), mask.bits.data(), 2, 4, 20, 10, 12, 9, 0, 0, 1, 1, 90.0f, 0), c.expect)
        << c.px << "," << c.py;
    // Bottom rows beyond the turned height change nothing.
    EXPECT_EQ(ORD(996)(plane.bits.data(), mask.bits.data(), 2, 4, 20, 10, 12, 9, 0, 0, 1, 1, 90.0f, 50), c.expect);
  }
}

// 997 against a loop over the mask's screen pixels, and its scale-2 example.
TEST(MaskGeometry, ScaledMaskMatchesPixelLoop) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  Pic one(1, 1);
  one.set(0, 0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      Pic plane(8, 8);
      plane.set(3 + x, 2 + y);
      // Scale 2 spreads the single pixel over a 2 x 2 block from (3, 2), so four of the sixteen
      // positions hit.
      EXPECT_EQ(ORD(997)(plane.bits.data(), one.bits.data(), 0, 0, 8, 8, 3, 2, 1, 1, 2.0f, 2.0f), x < 2 && y < 2);
    }
  std::mt19937 rng(21);
  const float scales[] = {1, 2, 0.5f, 3, 0.7f, 0};
  for (int i = 0; i < 400; ++i) {
    const int32_t pw = 1 + int32_t(rng() % 40), ph = 1 + int32_t(rng() % 20);
    const int32_t mw = 1 + int32_t(rng() % 20), mh = 1 + int32_t(rng() % 12);
    const Pic plane = RandomPic(rng, pw, ph, 8), mask = RandomPic(rng, mw, mh, 30);
    const int32_t ox = int32_t(rng() % 6) - 3, oy = int32_t(rng() % 6) - 3;
    const int32_t x = int32_t(rng() % 60) - 20, y = int32_t(rng() % 40) - 15;
    const float sx = scales[rng() % 6], sy = scales[rng() % 6];
    int expect = 0;
    // A zero scale expects no hit, and skipping the loop also keeps the divisions below from
    // dividing by zero.
    if (sx != 0 && sy != 0) {
      // The scaled size is computed in float and truncated: 7 pixels at 0.7 give 4.9, so 4 columns
      // are tested.
      const int32_t sw = int32_t(float(mw) * sx), sh = int32_t(float(mh) * sy);
      for (int32_t r = 0; r < sh; ++r)
        for (int32_t d = 0; d < sw; ++d) {
          const int32_t X = x - ox + d, Y = y - oy + r;
          // Walks screen pixels and divides back to the mask, so an enlarged mask has no gaps: at
          // scale 2, columns 2 and 3 both read mask column 1.
          const int32_t u = int32_t(float(d) / sx), v = int32_t(float(r) / sy);
          // The range checks come before both reads, since the pictures do not check their
          // coordinates.
          if (X >= 0 && Y >= 0 && X < pw && Y < ph && plane.get(X, Y) && u < mw && v < mh && mask.get(u, v))
            expect = 1;
        }
    }
    ASSERT_EQ(ORD(997)(plane.bits.data(), mask.bits.data(), ox, oy, pw, ph, x, y, mw, mh, sx, sy), expect) << i;
  }
}

TEST(MaskGeometry, RectangleAgainstMaskRecord) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  // A 16 x 4 mask with one solid pixel at (5, 2), hot spot (4, 1).
  std::vector<uint8_t> record(44 + 2 * 4);
  const int32_t head[6] = {44, 16, 4, 2, 4, 1};
  std::memcpy(record.data(), head, sizeof head);
  // The bits start at byte 44 with two bytes to a row, so row 2 begins at byte 48, and bit 5 is
  // the pixel at x = 5.
  record[44 + 2 * 2] = 1 << 5;
  auto* mask = reinterpret_cast<const CollisionMask*>(record.data());
  struct Case {
    platform::RECT r;
    float sx, sy, angle;
    int32_t expect;
  };
  // Hot spot at (100, 50): the solid pixel is at (101, 51) unscaled.
  const Case cases[] = {
      {{101, 51, 102, 52}, 1, 1, 0, 1},
      {{102, 51, 110, 60}, 1, 1, 0, 0},
      {{90, 40, 101, 51}, 1, 1, 0, 0},
      {{102, 52, 104, 54}, 2, 2, 0, 1},  // doubled: (102..103, 52..53)
      {{101, 51, 102, 52}, 0, 1, 0, 0},
      {{101, 51, 102, 52}, 1, 0, 30, 0},
      {{99, 48, 103, 53}, 1, 1, 90, 1},
      {{105, 55, 110, 60}, 1, 1, 90, 0},
  };
  // The third rectangle ends at (101, 51) and only touches the solid pixel, because its right and
  // bottom are exclusive. At 90 degrees the pixel's offset (1, 1) turns into (1, -1), which puts
  // it at (101, 49), inside the first turned rectangle and outside the second.
  for (const Case& c : cases)
    EXPECT_EQ(ORD(1011)(&c.r, mask, 100, 50, c.sx, c.sy, c.angle), c.expect)
        << c.r.left << "," << c.r.top << " angle " << c.angle;
  const Pic bits(4, 4);
  // A zero horizontal scale with an empty plane must come back as 0.
  EXPECT_EQ(ORD(999)(bits.bits.data(), 0, 0, 4, 4, 0, 0, 0, 0, 4, 4, 0.0f, 1.0f, 0.0f, 0), 0);
}

}  // namespace
