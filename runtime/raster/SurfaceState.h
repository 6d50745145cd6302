// The state every surface implementation holds right after its table
// pointer, and that every raster routine receives. Field order is binding:
// the routines of every depth read it by position.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvex {
struct SharedPalette;
}
struct RasterRow;

struct SurfaceState {
  int32_t width = 0;             // pixels
  int32_t height = 0;            // pixels
  int32_t clipLeft = 0;          // clip rectangle: left and top inclusive,
  int32_t clipTop = 0;           //   right and bottom exclusive, inside
  int32_t clipRight = 0;         //   0..width, 0..height after SetClipRect
  int32_t clipBottom = 0;
  int32_t depth = 0;             // bits per pixel: 8, 15, 16, 24, 32
  int32_t depthClass = 0;        // 0-4 for 8, 15, 16, 24, 32 bits
  uint32_t transparentColor = 0; // 0x00BBGGRR, snapped to what the depth holds
  uint32_t transparentNative = 0;  // the same in the surface's pixel form
  uint32_t flags = 0;            // bits 0-4 CpuFeatures; kOwnsAlphaPlane
  korvex::SharedPalette* palette = nullptr;  // 8 bits only; one reference held
  uint8_t* buffer = nullptr;     // pixel block (lowest address); non-null: addressable
  uint8_t* row0 = nullptr;       // first byte of the top row
  int32_t pitch = 0;             // bytes per row, absolute
  int32_t rowStep = 0;           // bytes from row y to y + 1; negative bottom-up
  int32_t bytesPerPixel = 0;     // (depth + 7) / 8
  int32_t bottomUp = 0;          // nonzero: rows stored bottom-up
  uint8_t* alphaBuffer = nullptr;  // alpha block (lowest address) or null
  uint8_t* alphaRow0 = nullptr;  // first byte of alpha row 0; null: no alpha plane
  int32_t alphaPitch = 0;        // bytes per alpha row, absolute
  int32_t alphaRowStep = 0;      // bytes from alpha row y to y + 1
  const RasterRow* rasterRow = nullptr;  // the routine row of depthClass

  // Pixel (x, y); the caller has clipped. 64-bit arithmetic: rows may be far apart.
  uint8_t* PixelAt(int32_t x, int32_t y) const {
    return row0 + int64_t(y) * rowStep + int64_t(x) * bytesPerPixel;
  }
  uint8_t* AlphaAt(int32_t x, int32_t y) const {
    return alphaRow0 + int64_t(y) * alphaRowStep + x;
  }
};

constexpr uint32_t kCpuFeatureMask = 0x1F;  // flags bits copied from CpuFeatures
constexpr uint32_t kFlagMmx = 0x1;          // packed-integer forms of the routines
constexpr uint32_t kOwnsAlphaPlane = 0x100;

static_assert(offsetof(SurfaceState, transparentColor) == 32);
static_assert(offsetof(SurfaceState, flags) == 40);
static_assert(offsetof(SurfaceState, palette) == 48);
static_assert(offsetof(SurfaceState, buffer) == 56);
static_assert(offsetof(SurfaceState, row0) == 64);
static_assert(offsetof(SurfaceState, pitch) == 72);
static_assert(offsetof(SurfaceState, bottomUp) == 84);
static_assert(offsetof(SurfaceState, alphaBuffer) == 88);
static_assert(offsetof(SurfaceState, alphaRow0) == 96);
static_assert(offsetof(SurfaceState, alphaPitch) == 104);
static_assert(offsetof(SurfaceState, rasterRow) == 112);
static_assert(sizeof(SurfaceState) == 120);
