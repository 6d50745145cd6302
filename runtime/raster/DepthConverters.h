// Internal to runtime/raster: the line converters between depth classes and
// the ConvertTo slot every class shares.
#pragma once

#include "runtime/raster/RasterRow.h"

LineConverterFn DepthConverterFor(int32_t src_class, int32_t src_depth, int32_t dst_class);

void ConvertTo(SurfaceState* dst, int32_t dx, int32_t dy, int32_t dst_line_bytes, const SurfaceState* src,
               int32_t sx, int32_t sy, int32_t w, int32_t h);
