// cAlphaBufferSurface: an 8-bit surface whose pixels are alpha values, under
// the grey palette. The wrapping form views another surface's alpha plane and
// must not outlive it.
#pragma once

#include "runtime/surface/SurfaceImplementation.h"

class cAlphaBufferSurface : public cSurfaceImplementation {
 public:
  cAlphaBufferSurface() = default;
  // Views data (the first byte of row 0) with a signed row step.
  cAlphaBufferSurface(uint8_t* data, int32_t width, int32_t height, int32_t pitch);
  ~cAlphaBufferSurface() override;
  cSurfaceImplementation* Create(int32_t width, int32_t height) override;

  int32_t ownsPixels = 0;  // nonzero: buffer was allocated here and is freed here
};
