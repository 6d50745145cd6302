// Allegro 4 in a file of its own: its header defines many macros.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include <cstring>

#include "BlitBenchPeers.h"

void AllegroMaskedBlit(const BenchPicture& src, const BenchPicture& dst, int repeats) {
  static bool ready = install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
  if (!ready) return;
  BITMAP* s = create_bitmap_ex(32, src.w, src.h);
  BITMAP* d = create_bitmap_ex(32, dst.w, dst.h);
  for (int y = 0; y < src.h; ++y) std::memcpy(s->line[y], src.pixels + size_t(y) * src.w, size_t(src.w) * 4);
  for (int y = 0; y < dst.h; ++y) std::memcpy(d->line[y], dst.pixels + size_t(y) * dst.w, size_t(dst.w) * 4);
  for (int i = 0; i < repeats; ++i) masked_blit(s, d, 0, 0, 0, 0, src.w, src.h);
  destroy_bitmap(s);
  destroy_bitmap(d);
}
