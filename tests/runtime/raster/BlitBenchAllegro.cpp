// Allegro 4 in a file of its own: its header defines many macros.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include <cstring>
#include <memory>

#include "BlitBenchPeers.h"

namespace {

bool Ready() {
  static bool ready = install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
  return ready;
}

using BitmapPtr = std::shared_ptr<BITMAP>;

// A bitmap of the depth holding a copy of rows of w * depth / 8 bytes.
BitmapPtr BitmapOf(const void* pixels, int w, int h, int depth) {
  BitmapPtr b(create_bitmap_ex(depth, w, h), destroy_bitmap);
  const size_t row = size_t(w) * size_t(depth / 8);
  for (int y = 0; y < h; ++y) std::memcpy(b->line[y], static_cast<const uint8_t*>(pixels) + row * size_t(y), row);
  return b;
}

BitmapPtr BitmapOf(const BenchPicture& p) { return BitmapOf(p.pixels, p.w, p.h, 32); }

// Without Allegro every call does nothing (the row then shows it).
bench::Work Unavailable() {
  return [] {};
}

}  // namespace

bench::Work AllegroMaskedBlit(const BenchPicture& src, const BenchPicture& dst) {
  return AllegroMaskedBlitAt(src.pixels, dst.pixels, src.w, src.h, 32);
}

bench::Work AllegroMaskedBlitAt(const void* src, const void* dst, int w, int h, int depth) {
  if (!Ready()) return Unavailable();
  BitmapPtr s = BitmapOf(src, w, h, depth), d = BitmapOf(dst, w, h, depth);
  return [s, d, w, h] { masked_blit(s.get(), d.get(), 0, 0, 0, 0, w, h); };
}

bench::Work AllegroStretchBlit(const BenchPicture& src, const BenchPicture& dst) {
  if (!Ready()) return Unavailable();
  BitmapPtr s = BitmapOf(src), d = BitmapOf(dst);
  return [s, d, src, dst] { stretch_blit(s.get(), d.get(), 0, 0, src.w, src.h, 0, 0, dst.w, dst.h); };
}

bench::Work AllegroRotateSprite(const BenchPicture& src, const BenchPicture& dst, double degrees) {
  if (!Ready()) return Unavailable();
  // Allegro turns clockwise in 256ths of a circle.
  const fixed angle = ftofix(-degrees * 256 / 360);
  BitmapPtr s = BitmapOf(src), d = BitmapOf(dst);
  // As our Rotate: the corners outside the turned picture get the fill colour.
  return [s, d, src, dst, angle] {
    clear_to_color(d.get(), 0);
    rotate_sprite(d.get(), s.get(), (dst.w - src.w) / 2, (dst.h - src.h) / 2, angle);
  };
}
