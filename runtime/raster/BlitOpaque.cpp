/*
 * Copies a rectangle line by line as raw bytes with no conversion, so both surfaces must share a
 * pixel format; each advances by its own row step.
 */
#include <cstring>

#include "runtime/raster/RasterRow.h"

void BlitOpaque(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                int32_t w, int32_t h) {
  const size_t line_bytes = size_t(w) * size_t(src->bytesPerPixel);
  const uint8_t* src_line = src->PixelAt(sx, sy);
  uint8_t* dst_line = dst->PixelAt(dx, dy);
  while (h--) {
    // memmove: CopyRect copies within one surface, where lines may overlap.
    std::memmove(dst_line, src_line, line_bytes);
    src_line += src->rowStep;
    dst_line += dst->rowStep;
  }
}
