// Internal to runtime/raster: the ink effects of every class and the two row
// slots that drive them (Setup, then Run per line or Pixel per drawn pixel).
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

// Classes 0-2 share the driving; their effect routines live with their depth.
void BlitTransparentFx8(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                        int32_t w, int32_t h, int32_t effect, uint32_t parameter);
void BlitOpaqueFx8(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                   int32_t w, int32_t h, int32_t effect, uint32_t parameter);
void BlitTransparentFx16(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                         int32_t w, int32_t h, int32_t effect, uint32_t parameter);
void BlitOpaqueFx16(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                    int32_t w, int32_t h, int32_t effect, uint32_t parameter);

// Setups shared by the depths: none; k and 128 - k; k in each colour byte
// (the lane set); k from bits 24-31 and the colour of bits 0-23 as a 24-bit
// native value in keyColor.
void SetupNone(EffectContext* c);
void SetupBlend(EffectContext* c);
void SetupBlendLanes(EffectContext* c);
void SetupBlendWithColour(EffectContext* c);

// Effect tables of 8 bits and of 15 or 16 bits (is16).
const EffectTables& InkEffectTables8(bool packed);
const EffectTables& InkEffectTables16(bool is16, bool packed);

// The alpha blend of an 8-bit effect result r over the destination index d:
// both colours from the source's palette, the result's index through the
// destination palette's inverse table.
uint32_t AlphaMixIndexes(const SurfaceState* src, SurfaceState* dst, uint32_t r, uint32_t d, uint32_t a);
