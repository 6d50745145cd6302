// pixman as the independent oracle for quarter turns and mirrors: its
// nearest-filter transforms of the same pixels, at 16, 24 and 32 bits.
#include <gtest/gtest.h>
#include <pixman.h>

#include "SurfaceTestPictures.h"

namespace {

pixman_format_code_t FormatOf(int32_t depth) {
  return depth == 16 ? PIXMAN_r5g6b5 : depth == 24 ? PIXMAN_r8g8b8 : PIXMAN_a8r8g8b8;
}

pixman_image_t* ImageOf(cSurfaceImplementation& s) {
  return pixman_image_create_bits(FormatOf(s.depth), s.width, s.height, reinterpret_cast<uint32_t*>(s.row0),
                                  s.rowStep);
}

// dst = src sampled at the centre of each destination pixel moved by the
// affine map (x', y') = (a x + b y + c, d x + e y + f).
void PixmanTransform(cSurfaceImplementation& src, cSurfaceImplementation& dst, int a, int b, int c, int d, int e,
                     int f) {
  pixman_image_t* s = ImageOf(src);
  pixman_image_t* t = ImageOf(dst);
  pixman_transform_t m;
  pixman_transform_init_identity(&m);
  const int values[2][3] = {{a, b, c}, {d, e, f}};
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 3; ++k) m.matrix[r][k] = pixman_int_to_fixed(values[r][k]);
  pixman_image_set_transform(s, &m);
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, t, 0, 0, 0, 0, 0, 0, dst.width, dst.height);
  pixman_image_unref(s);
  pixman_image_unref(t);
}

TEST(SurfaceTurnPixmanTest, QuarterTurnsAndMirrorsMatchPixmanTransforms) {
  std::mt19937 rng(12);
  for (int32_t depth : {16, 24, 32}) {
    SCOPED_TRACE(depth);
    constexpr int32_t kW = 37, kH = 11;
    SurfacePtr src = MakeSurface(depth, kW, kH);
    FillRandomPixels(*src, rng);
    SurfacePtr ours = MakeSurface(depth, kH, kW), theirs = MakeSurface(depth, kH, kW);
    ASSERT_EQ(src->Rotate90(ours.get(), 1), 1);
    PixmanTransform(*src, *theirs, 0, 1, 0, -1, 0, kH);  // clockwise: source (Y, H - 1 - X)
    EXPECT_EQ(RawPixels(*ours), RawPixels(*theirs)) << "clockwise";
    ASSERT_EQ(src->Rotate90(ours.get(), 0), 1);
    PixmanTransform(*src, *theirs, 0, -1, kW, 1, 0, 0);  // counter-clockwise: source (W - 1 - Y, X)
    EXPECT_EQ(RawPixels(*ours), RawPixels(*theirs)) << "counter-clockwise";

    SurfacePtr flipped = MakeSurface(depth, kW, kH), expected = MakeSurface(depth, kW, kH);
    src->Blit(flipped.get(), 0, 0, 0, 0, kW, kH, 0, 0, 0, 0);
    ASSERT_EQ(flipped->MirrorX(0, 0, kW, kH), 1);
    PixmanTransform(*src, *expected, -1, 0, kW, 0, 1, 0);
    EXPECT_EQ(RawPixels(*flipped), RawPixels(*expected)) << "mirror x";
    src->Blit(flipped.get(), 0, 0, 0, 0, kW, kH, 0, 0, 0, 0);
    ASSERT_EQ(flipped->MirrorY(0, 0, kW, kH), 1);
    PixmanTransform(*src, *expected, 1, 0, 0, 0, -1, kH);
    EXPECT_EQ(RawPixels(*flipped), RawPixels(*expected)) << "mirror y";
  }
}

}  // namespace
