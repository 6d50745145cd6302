#pragma once
// Memory surfaces and raw pixel access for the surface tests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "runtime/core/ModePalettes.h"
#include "runtime/surface/BufferSurface.h"

// 8-bit surfaces made while one lives get the default palette (declare it
// before the surfaces, so they go first).
struct PaletteThreadScope {
  PaletteThreadScope() { korvex::RegisterPaletteThread(); }
  ~PaletteThreadScope() { korvex::UnregisterPaletteThread(); }
};

struct SurfaceDeleter {
  void operator()(cSurfaceImplementation* s) const { s->Delete(); }
};
using SurfacePtr = std::unique_ptr<cSurfaceImplementation, SurfaceDeleter>;

inline SurfacePtr MakeSurface(int32_t depth, int32_t width, int32_t height) {
  cBufferSurface prototype;
  prototype.SetDepthAndPalette(depth);  // 8 bits: the default palette
  return SurfacePtr(prototype.Create(width, height));
}

inline uint32_t RawPixel(const SurfaceState& s, int32_t x, int32_t y) {
  uint32_t v = 0;
  std::memcpy(&v, s.PixelAt(x, y), size_t(s.bytesPerPixel));
  return v;
}
inline void PutRaw(SurfaceState& s, int32_t x, int32_t y, uint32_t v) {
  std::memcpy(s.PixelAt(x, y), &v, size_t(s.bytesPerPixel));
}

inline void FillRandomPixels(SurfaceState& s, std::mt19937& rng) {
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) PutRaw(s, x, y, rng());
}

inline std::vector<uint32_t> RawPixels(const SurfaceState& s) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) out.push_back(RawPixel(s, x, y));
  return out;
}
