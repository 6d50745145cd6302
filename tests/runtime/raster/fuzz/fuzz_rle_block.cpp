// Run-length blocks from outside: whatever the checker accepts draws through
// all four run-length blits without reading or writing out of bounds.
#include <cstring>
#include <vector>

#include "runtime/raster/RasterRow.h"
#include "runtime/raster/RleBlockCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int32_t w = 1 + data[0] % 64, h = 1 + data[1] % 16, b = 1 + data[2] % 4;
  // The block in a buffer of its own size, so any read past it is caught.
  std::vector<uint8_t> block(data + 3, data + size);
  if (!RleBlockValid(block.data(), block.size(), w, h, b)) return 0;
  const int32_t depth = b == 1 ? 8 : b == 2 ? 16 : b == 3 ? 24 : 32;
  SurfaceState src{};
  src.width = w;
  src.height = h;
  src.depth = depth;
  src.depthClass = DepthClassOf(depth);
  src.bytesPerPixel = b;
  src.row0 = block.data();
  std::vector<uint8_t> pixels(size_t(w) * h * b);
  SurfaceState dst = src;
  dst.row0 = pixels.data();
  dst.rowStep = dst.pitch = w * b;
  const RleRasterRow& row = RleRasterRowOf(src.depthClass);
  const int32_t sx = data[0] / 64 % w, sy = data[1] / 16 % h;
  row.BlitTransparent(&dst, 0, 0, &src, sx, sy, w - sx, h - sy);
  row.BlitOpaque(&dst, 0, 0, &src, 0, 0, w, h);
  row.BlitTransparentFx(&dst, 0, 0, &src, sx, sy, w - sx, h - sy, 9, 0);
  row.BlitOpaqueFx(&dst, 0, 0, &src, 0, 0, w, h, 1, 64);
  return 0;
}
