// pixman's transformed compositing for the stretch and rotation rows.
#include <pixman.h>

#include <cmath>
#include <memory>

#include "BlitBenchPeers.h"

namespace {

bench::Work Transformed(const BenchPicture& src, const BenchPicture& dst, const pixman_transform_t& m,
                        bool bilinear) {
  std::shared_ptr<pixman_image_t> s(pixman_image_create_bits(PIXMAN_x8r8g8b8, src.w, src.h, src.pixels, src.w * 4),
                                    pixman_image_unref);
  std::shared_ptr<pixman_image_t> d(pixman_image_create_bits(PIXMAN_x8r8g8b8, dst.w, dst.h, dst.pixels, dst.w * 4),
                                    pixman_image_unref);
  pixman_image_set_transform(s.get(), &m);
  pixman_image_set_filter(s.get(), bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
  return [s, d, w = dst.w, h = dst.h] {
    pixman_image_composite32(PIXMAN_OP_SRC, s.get(), nullptr, d.get(), 0, 0, 0, 0, 0, 0, w, h);
  };
}

}  // namespace

bench::Work PixmanScale(const BenchPicture& src, const BenchPicture& dst, bool bilinear) {
  pixman_transform_t m;
  pixman_transform_init_scale(&m, pixman_double_to_fixed(double(src.w) / dst.w),
                              pixman_double_to_fixed(double(src.h) / dst.h));
  return Transformed(src, dst, m, bilinear);
}

bench::Work PixmanRotate(const BenchPicture& src, const BenchPicture& dst, double degrees, bool bilinear) {
  // Destination to source: about the destination's centre onto the source's.
  const double a = degrees * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
  struct pixman_f_transform f;
  pixman_f_transform_init_identity(&f);
  pixman_f_transform_translate(&f, nullptr, -dst.w / 2.0, -dst.h / 2.0);
  pixman_f_transform_rotate(&f, nullptr, c, s);
  pixman_f_transform_translate(&f, nullptr, src.w / 2.0, src.h / 2.0);
  pixman_transform_t m;
  pixman_transform_from_pixman_f_transform(&m, &f);
  return Transformed(src, dst, m, bilinear);
}
