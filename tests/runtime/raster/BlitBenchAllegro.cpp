// Allegro 4 in a file of its own: its header defines many macros.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include <cstring>

#include "BlitBenchPeers.h"

namespace {

bool Ready() {
  static bool ready = install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
  return ready;
}

BITMAP* BitmapOf(const BenchPicture& p) {
  BITMAP* b = create_bitmap_ex(32, p.w, p.h);
  for (int y = 0; y < p.h; ++y) std::memcpy(b->line[y], p.pixels + size_t(y) * p.w, size_t(p.w) * 4);
  return b;
}

// Runs draw(source, destination) repeats times on copies of the pictures.
template <typename Draw>
void Run(const BenchPicture& src, const BenchPicture& dst, int repeats, Draw draw) {
  if (!Ready()) return;
  BITMAP* s = BitmapOf(src);
  BITMAP* d = BitmapOf(dst);
  for (int i = 0; i < repeats; ++i) draw(s, d);
  destroy_bitmap(s);
  destroy_bitmap(d);
}

}  // namespace

void AllegroMaskedBlit(const BenchPicture& src, const BenchPicture& dst, int repeats) {
  Run(src, dst, repeats, [&](BITMAP* s, BITMAP* d) { masked_blit(s, d, 0, 0, 0, 0, src.w, src.h); });
}

void AllegroStretchBlit(const BenchPicture& src, const BenchPicture& dst, int repeats) {
  Run(src, dst, repeats, [&](BITMAP* s, BITMAP* d) { stretch_blit(s, d, 0, 0, src.w, src.h, 0, 0, dst.w, dst.h); });
}

void AllegroRotateSprite(const BenchPicture& src, const BenchPicture& dst, double degrees, int repeats) {
  // Allegro turns clockwise in 256ths of a circle.
  const fixed angle = ftofix(-degrees * 256 / 360);
  Run(src, dst, repeats, [&](BITMAP* s, BITMAP* d) {
    rotate_sprite(d, s, (dst.w - src.w) / 2, (dst.h - src.h) / 2, angle);
  });
}

void AllegroMaskedBlitAt(const void* src, void* dst, int w, int h, int depth, int repeats) {
  if (!Ready()) return;
  BITMAP* s = create_bitmap_ex(depth, w, h);
  BITMAP* d = create_bitmap_ex(depth, w, h);
  const size_t row = size_t(w) * size_t(depth / 8);
  for (int y = 0; y < h; ++y) {
    std::memcpy(s->line[y], static_cast<const uint8_t*>(src) + row * y, row);
    std::memcpy(d->line[y], static_cast<const uint8_t*>(dst) + row * y, row);
  }
  for (int i = 0; i < repeats; ++i) masked_blit(s, d, 0, 0, 0, 0, w, h);
  destroy_bitmap(s);
  destroy_bitmap(d);
}
