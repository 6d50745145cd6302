// The 8-bit routines outside the routine rows: remapping indexes and the
// converters of 4-bit image data into indexes (0-7 stay, 8-15 become 248-255).
#pragma once

#include <cstdint>

#include "runtime/raster/SurfaceState.h"

// table[pixel] for every pixel of height lines of width pixels from the
// surface's first pixel, lines line_step bytes apart.
void RemapIndices(SurfaceState* surface, int32_t line_step, int32_t width, int32_t height, const uint8_t* table);

// Row sizes in 64 bits; callers refuse sizes whose totals do not fit before converting.
constexpr int64_t Packed4RowBytes(int64_t width) { return ((width + 3) & ~int64_t(3)) / 2; }
constexpr int64_t Planar4PlaneBytes(int64_t width) { return (width + 15) / 16 * 2; }
constexpr int64_t Indexed8RowBytes(int64_t width) { return (width + 1) & ~int64_t(1); }

// Two pixels per byte, high nibble first; a second plane of the same layout
// follows when second_plane is nonzero: its top bit makes a pixel index 0, and
// a clear one turns index 0 into substitute (opaque black stays visible).
void ConvertPacked4To8(uint8_t* out, const uint8_t* in, int32_t width, int32_t height, int32_t second_plane,
                       uint8_t substitute);
// Four bit planes per row (most significant bit first, plane p giving bit p);
// a mask plane per row follows the image when with_mask is nonzero.
void ConvertPlanar4To8(uint8_t* out, const uint8_t* in, int32_t width, int32_t height, int32_t with_mask,
                       uint8_t substitute);
