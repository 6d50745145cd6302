// Stretching: the nearest-pixel row drivers and the separable resampling
// passes behind cSurfaceImplementation::Stretch.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/raster/SurfaceState.h"

class cSurfaceImplementation;

// Scales a sw x sh source rectangle into dw x dh destination pixels by
// picking source pixels; both surfaces are locked and of one depth. The plain
// form writes the whole destination rectangle; the clipped form only what
// lies inside the destination's clip rectangle.
void StretchNearest(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                    int32_t dw, int32_t dh, int32_t sw, int32_t sh);
void StretchNearestClipped(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                           int32_t sy, int32_t dw, int32_t dh, int32_t sw, int32_t sh);

// One destination sample: 16.16 weights of source samples first..last.
struct ResampleWeight {
  const int32_t* weights;
  int32_t first;
  int32_t last;
};
// count entries, then count arrays of taps weights, in one block.
struct WeightTable {
  std::unique_ptr<unsigned char[]> block;
  ResampleWeight* entries = nullptr;
  int32_t count = 0;
  int32_t taps = 0;
};
WeightTable AllocWeightTable(int32_t count, int32_t taps);
// The weights for n destination samples over m source samples at scale
// n / m; an empty table (no entries) when it cannot be had.
WeightTable BuildResampleWeights(int32_t n, int32_t m, double scale);

// The resampling exports. The source rectangle must lie inside the source and
// the output inside the destination; otherwise, or for empty sizes, 0.
// key is a colour value; transparent nonzero keeps keyed (or alpha 0) areas.
int32_t StretchResampled(cSurfaceImplementation* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                         cSurfaceImplementation* dest, int32_t dw, int32_t dh, int32_t transparent, uint32_t key);
int32_t ResampleRows(cSurfaceImplementation* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                     cSurfaceImplementation* dest, int32_t dw, int32_t transparent, uint32_t key);
int32_t ResampleColumns(cSurfaceImplementation* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                        cSurfaceImplementation* dest, int32_t dh, int32_t transparent, uint32_t key);
