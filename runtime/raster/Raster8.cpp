// Class 0 (8 bits: palette indexes): the pixel slots the surfaces read and
// write through. The remaining 8-bit routines fill the other slots.
#include "runtime/raster/PaletteAccess.h"
#include "runtime/raster/PixelLoops.h"

void StorePixel8(SurfaceState* dst, int32_t x, int32_t y, uint32_t colour) {
  const uint32_t index =
      colour & kIndexFlag ? colour & 0xFF : uint32_t(palette_access::NearestIndex(dst->palette, colour & 0xFFFFFF, 0));
  *dst->PixelAt(x, y) = uint8_t(index);
}

uint32_t LoadPixel8(const SurfaceState* src, int32_t x, int32_t y) { return *src->PixelAt(x, y); }

void MirrorLines8(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h) {
  MirrorLinesLoop<1>(dst, x, y, line_step, w, h);
}
