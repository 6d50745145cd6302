// Internal to runtime/raster: the ink effects of classes 3 and 4 and the two
// row slots that drive them.
#pragma once

#include "runtime/raster/RasterRow.h"

// Effect tables of a pixel size (3 or 4 bytes); packed: the set whose blend
// (effect 1) works in 16-bit lanes, chosen by the destination's flags bit 0.
const EffectTables& InkEffectTables(int32_t bytes_per_pixel, bool packed);

void BlitTransparentFx24(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                         int32_t w, int32_t h, int32_t effect, uint32_t parameter);
void BlitOpaqueFx24(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                    int32_t w, int32_t h, int32_t effect, uint32_t parameter);
void BlitTransparentFx32(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                         int32_t w, int32_t h, int32_t effect, uint32_t parameter);
void BlitOpaqueFx32(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                    int32_t w, int32_t h, int32_t effect, uint32_t parameter);
