// Classes 1 and 2 (15 and 16 bits): two-byte pixels.
#include "runtime/raster/PixelLoops.h"

void MirrorLines16(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h) {
  MirrorLinesLoop<2>(dst, x, y, line_step, w, h);
}
