// The 24- and 32-bit routines against plain per-pixel references on seeded
// random pictures: widths 1-67, both row orders, flags bit 0 clear and set,
// guard bytes around every row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "RasterPicture.h"

namespace {

// Draws a random picture pair or single picture for each shape, runs one raster routine on it and
// a plain pixel loop on a copy taken beforehand, then compares the whole buffers. AllShapes lists
// the shapes, MakeBlitCase and MakeAreaCase place a rectangle that fits, and ExpectSame judges the
// result. Colours handed to routines and callbacks have red and blue swapped against the pixel's
// own bytes. ToNative converts either way and drops the top byte, so 0xAA123456 becomes 0x563412
// and 0x563412 becomes 0x123456.
uint32_t ToNative(uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

// Copies the low bytes of v, which relies on a little-endian host. At 24 bits the top byte is
// dropped and the neighbouring pixel stays untouched.
void Put(RasterPicture& p, int32_t x, int32_t y, uint32_t v) {
  std::memcpy(p.pixel(x, y), &v, size_t(p.state()->bytesPerPixel));
}

// --- Plain references -------------------------------------------------------

void RefBlitTransparent(RasterPicture& dst, int32_t dx, int32_t dy, const RasterPicture& src, int32_t sx, int32_t sy,
                        int32_t w, int32_t h) {
  const SurfaceState& s = *src.state();
  const bool wide = s.bytesPerPixel == 4;
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      uint32_t sp = src.Pixel(sx + i, sy + j);
      uint32_t dp = dst.Pixel(dx + i, dy + j);
      // The key counts only when the source has no alpha plane.
      if (!s.alphaRow0) {
        // At 32 bits the fourth byte takes part in the comparison: 0x01FF00FF does not match the
        // key 0x00FF00FF and is copied.
        uint32_t key = wide ? s.transparentNative : s.transparentNative & 0xFFFFFF;
        if (sp != key) Put(dst, dx + i, dy + j, sp);
        continue;
      }
      int32_t a = *s.AlphaAt(sx + i, sy + j);
      if (a == 0) continue;
      // Full alpha must copy the pixel exactly, fourth byte included. The plain blend would turn
      // 255 over 0 into 255 * 255 / 256 = 254.
      if (a == 255) {
        Put(dst, dx + i, dy + j, sp);
        continue;
      }
      // Packed blending halves alpha and rounds down, also for negative differences. With source
      // 0, destination 255 and alpha 129 it gives 255 + floor(-127.5) = 127, while the other
      // formula gives 32385 / 256 = 126. Packed keeps the destination's fourth byte, the other
      // form clears it.
      const bool packed = wide && (s.flags & 1);
      uint32_t out = packed ? dp & 0xFF000000 : 0;
      for (int c = 0; c < 3; ++c) {
        int32_t sc = int32_t(sp >> (8 * c) & 0xFF), dc = int32_t(dp >> (8 * c) & 0xFF);
        int32_t r = packed ? dc + int32_t(std::floor((sc - dc) * (a / 2) / 128.0)) : (sc * a + dc * (256 - a)) / 256;
        out |= uint32_t(r) << (8 * c);
      }
      Put(dst, dx + i, dy + j, out);
    }
}

// Treats d and s differently, so a routine that swaps the two arguments or loses user gives other
// pixels.
uint32_t MixCallback(uint32_t d, uint32_t s, uintptr_t user) {
  return (d * 7) ^ (s << 3) ^ uint32_t(user);  // any top byte: routines must drop it
}

void RefCallback(RasterPicture& dst, int32_t dx, int32_t dy, const RasterPicture& src, int32_t sx, int32_t sy,
                 int32_t w, int32_t h, bool skip_key, uintptr_t user) {
  const SurfaceState& s = *src.state();
  const uint32_t key = s.bytesPerPixel == 4 ? s.transparentNative : s.transparentNative & 0xFFFFFF;
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      uint32_t sp = src.Pixel(sx + i, sy + j);
      // The whole pixel is compared before its top byte is masked off, so at 32 bits a pixel that
      // differs from the key only there is still mixed.
      if (skip_key && sp == key) continue;
      uint32_t d = dst.Pixel(dx + i, dy + j) & 0xFFFFFF;
      uint32_t rgb = MixCallback(ToNative(d), ToNative(sp & 0xFFFFFF), user);
      // A mixed 32-bit pixel ends with a fourth byte of 0, whatever the destination held.
      Put(dst, dx + i, dy + j, ToNative(rgb & 0xFFFFFF));
    }
}

// --- Cases ------------------------------------------------------------------

struct Shape {
  int32_t depth;
  bool bottom_up;
  // Sets bit 0 of the surface flags, which selects the packed blend at 32 bits.
  bool mmx;
  int32_t width;
};

std::vector<Shape> AllShapes() {
  std::vector<Shape> shapes;
  for (int32_t depth : {24, 32})
    for (bool bottom_up : {false, true})
      for (bool mmx : {false, true})
        for (int32_t width = 1; width <= 67; ++width) shapes.push_back({depth, bottom_up, mmx, width});
  return shapes;
}

std::string Describe(const Shape& s) {
  return std::to_string(s.depth) + " bits, " + (s.bottom_up ? "bottom-up" : "top-down") + ", flags " +
         (s.mmx ? "1" : "0") + ", width " + std::to_string(s.width);
}

// A source and destination pair and a rectangle inside both.
struct BlitCase {
  RasterPicture src, dst;
  int32_t dx, dy, sx, sy, w, h;
};

// The largest offsets still fit: source row 1 plus 4 lines fills 5 rows, and destination row 2
// plus 4 lines fills 6. Source and destination have opposite row orders, so a blit has to step
// through them in different directions.
BlitCase MakeBlitCase(const Shape& shape, std::mt19937& rng) {
  const uint32_t flags = shape.mmx ? 1 : 0;
  RasterPicture src(shape.width + 2, 5, shape.depth, shape.bottom_up, flags);
  RasterPicture dst(shape.width + 3, 6, shape.depth, !shape.bottom_up, flags);
  src.FillRandom(rng);
  dst.FillRandom(rng);
  src.state()->transparentNative = kPictureColours[rng() % std::size(kPictureColours)];
  std::uniform_int_distribution<int32_t> h(1, 4), sx(0, 2), sy(0, 1), dx(0, 3), dy(0, 2);
  // A braced list is evaluated left to right, so a given seed yields the same rectangle on each
  // run.
  return {src, dst, dx(rng), dy(rng), sx(rng), sy(rng), shape.width, h(rng)};
}

// A failed ASSERT leaves only this helper, so the calling test goes on with its remaining shapes.
void ExpectSame(const RasterPicture& got, const RasterPicture& want) {
  ASSERT_TRUE(got.GuardsIntact());
  ASSERT_EQ(got.bytes(), want.bytes());
}

// Alpha in runs of 0, of 255 and of other values, 1 to 20 pixels long: whole
// groups of pixels of one kind, which the packed form takes at once.
void AlphaRuns(RasterPicture& p, std::mt19937& rng) {
  const SurfaceState& s = *p.state();
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width;) {
      // The inner loop advances x and cuts a run at the row's end. Kind 2 draws a new value for
      // each pixel, which may again be 0 or 255.
      const uint32_t kind = rng() % 3;
      for (uint32_t n = 1 + rng() % 20; n > 0 && x < s.width; --n, ++x)
        *s.AlphaAt(x, y) = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
    }
}

TEST(RasterRoutinesTest, BlitTransparentByKeyAndByAlphaMatchesReference) {
  std::mt19937 rng(1);
  for (const Shape& shape : AllShapes()) {
    for (int mode = 0; mode < 3; ++mode) {  // key, alpha plane, alpha plane of runs
      const bool alpha = mode > 0;
      SCOPED_TRACE(Describe(shape) + (mode == 0 ? ", key" : mode == 1 ? ", alpha plane" : ", alpha runs"));
      BlitCase c = MakeBlitCase(shape, rng);
      // The plane's row order is drawn apart from the picture's, so the two may run in opposite
      // directions.
      if (alpha) c.src.AddAlphaPlane(rng, rng() % 2 == 1);
      if (mode == 2) AlphaRuns(c.src, rng);
      RasterPicture want = c.dst;
      c.src.state()->rasterRow->BlitTransparent(c.dst.state(), c.dx, c.dy, c.src.state(), c.sx, c.sy, c.w, c.h);
      RefBlitTransparent(want, c.dx, c.dy, c.src, c.sx, c.sy, c.w, c.h);
      ExpectSame(c.dst, want);
    }
  }
}

TEST(RasterRoutinesTest, BlitOpaqueCopiesWholePixels) {
  std::mt19937 rng(2);
  for (const Shape& shape : AllShapes()) {
    SCOPED_TRACE(Describe(shape));
    // The case also carries a transparent colour, which an opaque blit must ignore.
    BlitCase c = MakeBlitCase(shape, rng);
    RasterPicture want = c.dst;
    c.src.state()->rasterRow->BlitOpaque(c.dst.state(), c.dx, c.dy, c.src.state(), c.sx, c.sy, c.w, c.h);
    for (int32_t j = 0; j < c.h; ++j)
      for (int32_t i = 0; i < c.w; ++i) Put(want, c.dx + i, c.dy + j, c.src.Pixel(c.sx + i, c.sy + j));
    ExpectSame(c.dst, want);
  }
}

TEST(RasterRoutinesTest, CallbackBlitsMatchReference) {
  std::mt19937 rng(3);
  for (const Shape& shape : AllShapes()) {
    for (bool skip_key : {false, true}) {
      SCOPED_TRACE(Describe(shape) + (skip_key ? ", transparent" : ", opaque"));
      BlitCase c = MakeBlitCase(shape, rng);
      // The low byte keeps the value from being zero, so a dropped user argument shows.
      const uintptr_t user = uintptr_t(rng()) << 8 | 0x5A;
      RasterPicture want = c.dst;
      const RasterRow* row = c.src.state()->rasterRow;
      (skip_key ? row->BlitCallbackTransparent : row->BlitCallbackOpaque)(
          c.dst.state(), c.dx, c.dy, c.src.state(), c.sx, c.sy, c.w, c.h, MixCallback, user);
      RefCallback(want, c.dx, c.dy, c.src, c.sx, c.sy, c.w, c.h, skip_key, user);
      ExpectSame(c.dst, want);
    }
  }
}

// One picture and a rectangle inside it.
struct AreaCase {
  RasterPicture pic;
  int32_t x, y, w, h;
};

// Offsets up to 3 across and 2 down, with at most 3 lines, stay inside the width + 3 by 6 picture.
AreaCase MakeAreaCase(const Shape& shape, std::mt19937& rng) {
  RasterPicture pic(shape.width + 3, 6, shape.depth, shape.bottom_up, shape.mmx ? 1 : 0);
  pic.FillRandom(rng);
  return {pic, int32_t(rng() % 4), int32_t(rng() % 3), shape.width, 1 + int32_t(rng() % 3)};
}

TEST(RasterRoutinesTest, FillBlockWritesTheColourBytesOfTheRectangleOnly) {
  std::mt19937 rng(4);
  for (const Shape& shape : AllShapes()) {
    SCOPED_TRACE(Describe(shape));
    AreaCase c = MakeAreaCase(shape, rng);
    RasterPicture want = c.pic;
    const uint32_t colour = rng();  // the top byte must not reach the pixels
    c.pic.state()->rasterRow->FillBlock(c.pic.state(), c.x, c.y, c.pic.state()->rowStep, c.w, c.h, colour);
    for (int32_t j = 0; j < c.h; ++j)
      for (int32_t i = 0; i < c.w; ++i) Put(want, c.x + i, c.y + j, ToNative(colour & 0xFFFFFF));
    ExpectSame(c.pic, want);
  }
}

TEST(RasterRoutinesTest, MirrorLinesReversesEachLineOfTheRectangle) {
  std::mt19937 rng(5);
  for (const Shape& shape : AllShapes()) {
    if (shape.width < 2) continue;  // callers return early below 2
    SCOPED_TRACE(Describe(shape));
    AreaCase c = MakeAreaCase(shape, rng);
    // The reference reads from an untouched copy. Mirroring a, b, c in place would read the
    // overwritten first pixel and give c, b, c.
    const RasterPicture original = c.pic;
    RasterPicture want = c.pic;
    c.pic.state()->rasterRow->MirrorLines(c.pic.state(), c.x, c.y, c.pic.state()->rowStep, c.w, c.h);
    for (int32_t j = 0; j < c.h; ++j)
      for (int32_t i = 0; i < c.w; ++i) Put(want, c.x + i, c.y + j, original.Pixel(c.x + c.w - 1 - i, c.y + j));
    ExpectSame(c.pic, want);
  }
}

TEST(RasterRoutinesTest, ReplaceColorComparesColourBytesAndWritesWholePixels) {
  std::mt19937 rng(6);
  for (const Shape& shape : AllShapes()) {
    SCOPED_TRACE(Describe(shape));
    AreaCase c = MakeAreaCase(shape, rng);
    RasterPicture want = c.pic;
    const uint32_t old_native = kPictureColours[rng() % std::size(kPictureColours)];
    const uint32_t new_colour = rng();
    const int32_t bpp = c.pic.state()->bytesPerPixel;
    // Both colours are passed in the callback order, hence the conversion of old_native. Unlike
    // the keyed blit, the match ignores the fourth byte: 0x01FF00FF is replaced when 0xFF00FF is
    // sought, and the new pixel's fourth byte is 0.
    c.pic.state()->rasterRow->ReplaceColor(c.pic.state(), c.x, c.y, c.w, c.h, c.w * bpp, new_colour,
                                           ToNative(old_native));
    for (int32_t j = 0; j < c.h; ++j)
      for (int32_t i = 0; i < c.w; ++i)
        if ((want.Pixel(c.x + i, c.y + j) & 0xFFFFFF) == old_native)
          Put(want, c.x + i, c.y + j, ToNative(new_colour & 0xFFFFFF));
    ExpectSame(c.pic, want);
  }
}

}  // namespace
