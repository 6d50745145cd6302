// Lines, rectangles, the flood fill (against Pillow's floodfill), cropping
// to the opaque box and rotated copies, through the facade.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "InTempDir.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfacePrototypes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a blank surface of the given depth and size and installs it in the handle, so one handle
// can be prepared again between cases. LineTest relies on an origin set beforehand still applying
// afterwards.
void Prepare(cSurfaceHandle& handle, int32_t depth, int32_t w, int32_t h, uint32_t fill = 0) {
  cBufferSurface prototype;
  prototype.SetDepthAndPalette(depth);
  SetSurfacePrototype(&handle, prototype.Create(w, h));
  handle.FillColor(fill);
}

// Pixel (x, y) of the implementation, whatever the origin and clip rectangle.
uint32_t At(cSurfaceHandle& h, int32_t x, int32_t y) {
  // The top byte is dropped, so 24-bit and 32-bit surfaces compare against the same colour
  // constants.
  return h.implementation->GetPixelColorUnchecked(x, y) & 0xFFFFFF;
}

// One character per pixel and a newline after each row, top row first. Pixels of any colour other
// than `ink` show as dots, so two sketches match even when their backgrounds differ.
std::string Sketch(cSurfaceHandle& h, uint32_t ink) {
  std::string out;
  for (int32_t y = 0; y < h.GetHeight(); ++y) {
    for (int32_t x = 0; x < h.GetWidth(); ++x) out += At(h, x, y) == ink ? '#' : '.';
    out += '\n';
  }
  return out;
}

TEST(LineTest, OnePixelLinesAreClippedBresenham) {
  cSurfaceHandle h;
  Prepare(h, 32, 8, 5);
  // Both end points belong to the line, so equal ends still draw one pixel.
  EXPECT_EQ(h.Line(5, 3, 5, 3, 1, 0xFF), 1);
  EXPECT_EQ(Sketch(h, 0xFF), "........\n........\n........\n.....#..\n........\n");
  Prepare(h, 32, 8, 5);
  // The line falls 7 rows over 13 columns. It enters at x = 0 after 6 steps, where y = -3 + 6 * 7
  // / 13 = 0.23, which rounds to row 0; at x = 3 it is 1.85, so row 2.
  h.Line(-6, -3, 7, 4, 1, 0xFF);  // from outside the clip rectangle in
  EXPECT_EQ(Sketch(h, 0xFF), "#.......\n.##.....\n...##...\n.....##.\n.......#\n");
  Prepare(h, 32, 8, 5);
  // The last two arguments are a width and a height: columns 2 to 5 are open, which gives the four
  // marks expected below.
  h.SetClipRect(2, 0, 4, 5);
  // The horizontal distance is 4294967295, more than an int32_t can hold.
  h.Line(INT32_MIN, 2, INT32_MAX, 2, 1, 0xFF);  // far-off ends: clipped in 64 bits
  EXPECT_EQ(Sketch(h, 0xFF), "........\n........\n..####..\n........\n........\n");
  h.SetOrigin(10, 20);
  Prepare(h, 32, 8, 5);
  // With the origin at (10, 20) this is column 1, rows 1 to 4. Sketch ignores the origin, so the
  // expected picture is in plain surface coordinates.
  h.Line(11, 21, 11, 24, 1, 0xFF);
  EXPECT_EQ(Sketch(h, 0xFF), "........\n.#......\n.#......\n.#......\n.#......\n");
  EXPECT_EQ(h.Line(0, 0, 5, 5, 3, 0xFF), 0);  // wide lines need a device context
}

TEST(RectangleTest, OutlinesAndSwappedCorners) {
  cSurfaceHandle a, b;
  Prepare(a, 24, 24, 24);
  Prepare(b, 24, 24, 24);
  a.Rectangle(10, 10, 20, 20, 1, 0x00FF00);
  // The corners are given in reverse and the last argument, 0, leaves the inside unfilled, so the
  // outline must equal that of `a`.
  b.RectangleSolid(20, 20, 10, 10, 0, 1, 0x00FF00, 0);
  EXPECT_EQ(Sketch(a, 0x00FF00), Sketch(b, 0x00FF00));
  int count = 0;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 24; ++x)
      if (At(a, x, y) == 0x00FF00) {
        ++count;
        EXPECT_TRUE(x == 10 || x == 19 || y == 10 || y == 19) << x << "," << y;
      }
  // Right and bottom are exclusive, so the box is 10 by 10 and its outline has 4 * 10 - 4 = 36
  // pixels.
  EXPECT_EQ(count, 36);
  cSurfaceHandle c;
  Prepare(c, 24, 6, 6);
  c.RectangleSolid(0, 0, 6, 6, 0x0000FF, 2, 0xFF0000, 1);
  // A border 2 wide takes 4 of the 6 pixels in each direction, leaving a 2 by 2 filled middle.
  EXPECT_EQ(Sketch(c, 0x0000FF), "......\n......\n..##..\n..##..\n......\n......\n");
  EXPECT_EQ(c.Rectangle(0, 0, 6, 6, 0, 0xFF), 0);
}

// A picture of overlapping boxes and discs in a few colours.
void Paint(cSurfaceHandle& h, uint32_t seed) {
  // The standard fixes this generator's output, and plain remainders are used instead of library
  // distributions, so a seed gives the same picture with every standard library.
  std::mt19937 rng(seed);
  const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x2040C0, 0x30A050, 0xC03020};
  const int32_t w = h.GetWidth(), hh = h.GetHeight();
  for (int i = 0; i < 40; ++i) {
    const uint32_t c = colours[rng() % 5];
    const int32_t x0 = int32_t(rng() % uint32_t(w)), y0 = int32_t(rng() % uint32_t(hh));
    const int32_t r = 2 + int32_t(rng() % 9);
    const bool disc = rng() % 2;
    // A shape near an edge runs over it, as there is no bounds check here; SetPixelColor has to
    // cope with coordinates outside the surface.
    for (int32_t y = y0 - r; y <= y0 + r; ++y)
      for (int32_t x = x0 - r; x <= x0 + r; ++x)
        if (!disc || (x - x0) * (x - x0) + (y - y0) * (y - y0) <= r * r) h.SetPixelColor(x, y, c);
  }
}

// Packs the pixels as Pillow's raw RGB: three bytes each, low byte of the colour first, no padding
// between rows. 0x2040C0 becomes C0 40 20.
Bytes Rgb(cSurfaceHandle& h) {
  Bytes out;
  for (int32_t y = 0; y < h.GetHeight(); ++y)
    for (int32_t x = 0; x < h.GetWidth(); ++x) {
      const uint32_t c = At(h, x, y);
      out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
  return out;
}

class FloodFillOracleTest : public InTempDir {};

TEST_F(FloodFillOracleTest, ToleranceZeroEqualsPillowsFloodfill) {
  constexpr int32_t w = 61, h = 43;
  cSurfaceHandle picture;
  Prepare(picture, 32, w, h, 0x808080);
  Paint(picture, 3);
  const Bytes before = Rgb(picture);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream("pic.raw", std::ios::binary).write(reinterpret_cast<const char*>(before.data()), std::streamsize(before.size()));
  std::vector<std::pair<int32_t, int32_t>> seeds;
  std::mt19937 rng(9);
  for (int i = 0; i < 12; ++i) seeds.push_back({int32_t(rng() % w), int32_t(rng() % h)});
  std::string list;
  for (auto [x, y] : seeds) list += "(" + std::to_string(x) + "," + std::to_string(y) + "),";
  // The script reloads the picture for each seed, so the fills don't build on one another, and
  // appends each result to filled.raw in seed order.
  std::ofstream("fill.py") << "from PIL import Image, ImageDraw\n"
                              "out = open('filled.raw', 'wb')\n"
                              "for xy in [" + list + "]:\n"
                              "    im = Image.frombytes('RGB', (" + std::to_string(w) + ", " + std::to_string(h) +
                                  "), open('pic.raw', 'rb').read())\n"
                              "    ImageDraw.floodfill(im, xy, (1, 2, 3), thresh=0)\n"
                              "    out.write(im.tobytes())\n";
  // A missing interpreter, a missing PIL and an error in the script all give a nonzero status.
  // That skips the test on a developer's machine but fails it where CI is set.
  if (std::system("/usr/bin/python3 fill.py 2>/dev/null") != 0) {
    if (std::getenv("CI")) FAIL() << "python3 with PIL missing";
    GTEST_SKIP() << "python3 with PIL missing";
  }
  std::ifstream in("filled.raw", std::ios::binary);
  const Bytes all((std::istreambuf_iterator<char>(in)), {});
  // Each result takes 61 * 43 * 3 = 7869 bytes. The slices taken below would run past the end of a
  // shorter file, so the test stops here.
  ASSERT_EQ(all.size(), before.size() * seeds.size());
  for (size_t i = 0; i < seeds.size(); ++i) {
    cSurfaceHandle copy;
    Prepare(copy, 32, w, h);
    picture.CopyTo(&copy);
    int32_t l = 0, t = 0, r = 0, b = 0;
    // 0x030201 is Pillow's (1, 2, 3), as the low byte is red. Neither the background nor Paint
    // uses that colour, so its pixels in the result are exactly the filled ones.
    const int32_t filled = copy.FloodFillEx(seeds[i].first, seeds[i].second, &l, &t, &r, &b, 0x030201, 0, 0, 0, 0, 0);
    EXPECT_EQ(filled, 1);
    const Bytes expected(all.begin() + ptrdiff_t(i * before.size()), all.begin() + ptrdiff_t((i + 1) * before.size()));
    EXPECT_EQ(Rgb(copy), expected) << "seed " << seeds[i].first << "," << seeds[i].second;
    // The box holds every filled pixel and touches them on each side.
    int32_t bl = w, bt = h, br = 0, bb = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (std::memcmp(&expected[size_t(y * w + x) * 3], "\x01\x02\x03", 3) == 0) {
          // Right and bottom are one past the last filled pixel, the convention FloodFillEx uses
          // for its box.
          bl = std::min(bl, x), bt = std::min(bt, y), br = std::max(br, x + 1), bb = std::max(bb, y + 1);
        }
    EXPECT_EQ(std::vector<int32_t>({l, t, r, b}), std::vector<int32_t>({bl, bt, br, bb}));
  }
}

TEST(FloodFillTest, AMazeOfMoreThanTenThousandSegmentsFillsCompletely) {
  // A corridor along the top with 15000 one-pixel teeth hanging from it:
  // every tooth is a segment of its own, all pending at once.
  //   ###########...
  //   #.#.#.#.#.#...
  //   #.#.#.#.#.#...
  constexpr int32_t w = 30000, h = 4;
  cSurfaceHandle maze;
  Prepare(maze, 32, w, h, 0x0000FF);
  // Clears the odd columns below the top row, leaving the even columns 0 to 29998 as teeth.
  for (int32_t x = 1; x < w; x += 2) maze.FillRectColor(x, 1, 1, h - 1, 0xFFFFFF);
  EXPECT_EQ(maze.FloodFill(0, 0, 0x00FF00, 0, 0, 0, 0, 0), 1);
  int64_t filled = 0;
  for (int32_t y = 0; y < h; ++y) {
    // Reading the row as 32-bit words depends on the maze having a depth of 32.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(maze.implementation->PixelAt(0, y));
    for (int32_t x = 0; x < w; ++x) filled += (row[x] & 0xFFFFFF) == 0x00FF00;
  }
  // The corridor has 30000 pixels and the 15000 teeth have 3 each: 75000 in all.
  EXPECT_EQ(filled, w + int64_t(w / 2) * (h - 1));
}

TEST(FloodFillTest, RefusalsToleranceOriginAndEffects) {
  cSurfaceHandle h;
  Prepare(h, 24, 6, 3, 0x101010);
  h.SetPixelColor(2, 1, 0x141010);  // within 4 of the seed in red only
  h.SetPixelColor(3, 1, 0x101015);  // 5 away in blue
  const Bytes before = Rgb(h);
  EXPECT_EQ(h.FloodFill(0, 0, 0x101010, 0, 0, 0, 0, 0), 0);  // the seed's own colour
  h.SetClipRect(0, 0, 3, 3);
  EXPECT_EQ(h.FloodFill(4, 0, 0xFF, 0, 0, 0, 0, 0), 0);  // outside the clip rectangle
  EXPECT_EQ(Rgb(h), before);
  h.ResetClipRect();
  h.SetOrigin(100, 200);
  int32_t l = 0, t = 0, r = 0, b = 0;
  // The tolerance of 4 applies to each channel separately: 0x14 - 0x10 = 4 is filled, 0x15 - 0x10
  // = 5 is not. The seed is given relative to the origin, and the box comes back the same way, so
  // its right side is 100 + 6.
  ASSERT_EQ(h.FloodFillEx(100, 200, &l, &t, &r, &b, 0xFF, 0, 4, 0, 0, 0), 1);
  EXPECT_EQ(Sketch(h, 0xFF), "######\n###.##\n######\n");
  EXPECT_EQ(std::vector<int32_t>({l, t, r, b}), std::vector<int32_t>({100, 200, 106, 203}));

  // Parameter 0: drawn directly even with an effect; otherwise through a
  // temporary surface blitted with the effect (here 3, xor).
  cSurfaceHandle direct, through;
  Prepare(direct, 32, 4, 1, 0x0F0F0F);
  ASSERT_EQ(direct.FloodFill(0, 0, 0xF0F0F0, 0, 0, 0, 3, 0), 1);
  // Xor would have given 0xFFFFFF; the plain fill colour shows that the effect was not applied.
  EXPECT_EQ(At(direct, 3, 0), 0xF0F0F0u);
  Prepare(through, 32, 4, 1, 0x0F0F0F);
  ASSERT_EQ(through.FloodFill(0, 0, 0xF000F0, 0, 0, 0, 3, 1), 1);
  // 0x0F0F0F xor 0xF000F0 is 0xFF0FFF.
  EXPECT_EQ(At(through, 3, 0), 0xFF0FFFu);
}

TEST(CropTest, CropsToTheOpaqueBox) {
  cSurfaceHandle h;
  Prepare(h, 32, 8, 6);  // all transparent (black)
  h.FillRectColor(2, 1, 3, 4, 0x112233);
  h.SetPixelColor(3, 2, 0x445566);
  platform::RECT box{};
  ASSERT_EQ(h.CropToOpaque(&box), 1);
  // The rectangle covers columns 2 to 4 and rows 1 to 4, and the box's right and bottom are
  // exclusive. Pixel (3, 2) therefore moves to (1, 1) in the cropped surface.
  EXPECT_EQ(std::vector<int32_t>({box.left, box.top, box.right, box.bottom}), std::vector<int32_t>({2, 1, 5, 5}));
  EXPECT_EQ(h.GetWidth(), 3);
  EXPECT_EQ(h.GetHeight(), 4);
  EXPECT_EQ(At(h, 1, 1), 0x445566u);
  EXPECT_EQ(h.CropToOpaqueSimple(), 0);  // nothing left to crop
}

TEST(RotationTest, SizesAndQuarterTurnsThroughTheFacade) {
  struct Row {
    float angle;
    int32_t w, h;
  };
  // Quarter turns must swap the sides exactly, with no rounding slack, and an angle that is not
  // finite leaves the size as it was.
  for (const Row& r : {Row{90, 50, 100}, Row{270, 50, 100}, Row{-90, 50, 100}, Row{180, 100, 50},
                       Row{NAN, 100, 50}, Row{INFINITY, 100, 50}}) {
    int32_t w = 100, h = 50;
    GetRotatedSize(&w, &h, r.angle);
    EXPECT_EQ(w, r.w) << r.angle;
    EXPECT_EQ(h, r.h) << r.angle;
  }
  int32_t w = 100, h = 50;
  GetRotatedSize(&w, &h, 45);  // (100 + 50) / sqrt(2) both ways
  EXPECT_NEAR(w, 106, 1);
  EXPECT_NEAR(h, 106, 1);

  // The three targets start without a surface of their own; the rotation has to supply one of the
  // right size.
  cSurfaceHandle source, minus, clockwise, half;
  Prepare(source, 32, 3, 2);
  source.SetPixelColor(0, 0, 0xFF);
  ASSERT_EQ(source.Rotate90Into(&minus, -90, 0, 0), 1);
  ASSERT_EQ(source.Rotate90Into(&clockwise, 270, 0, 0), 1);
  EXPECT_EQ(minus.GetWidth(), 2);
  EXPECT_EQ(minus.GetHeight(), 3);
  EXPECT_EQ(Rgb(minus), Rgb(clockwise));
  ASSERT_EQ(source.RotateInto(&half, 180.0, 0, 0), 1);
  // A half turn sends (0, 0) to (3 - 1, 2 - 1) = (2, 1).
  EXPECT_EQ(Sketch(half, 0xFF), "...\n..#\n");
  // GetRotatedSize accepts such angles, but the rotations themselves refuse them and return 0.
  EXPECT_EQ(source.RotateInto(&half, NAN, 0, 0), 0);
  EXPECT_EQ(source.RotateCopy(&half, INFINITY, 0, 0, 1), 0);
}

}  // namespace
