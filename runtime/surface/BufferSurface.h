// cBufferSurface: the general memory surface. Rows run top-down, row 0 is
// 8-byte aligned inside a block with 7 spare bytes, rows are 4-byte aligned.
#pragma once

#include "runtime/surface/SurfaceImplementation.h"

class cBufferSurface : public cSurfaceImplementation {
 public:
  cBufferSurface() = default;
  ~cBufferSurface() override;
  // A new surface shaped like this one; null when the pixels cannot be had.
  cSurfaceImplementation* Create(int32_t width, int32_t height) override;
  // Replaces the pixel block (contents undefined); 0 with nothing changed on failure.
  int32_t AllocPixels(int32_t width, int32_t height) override;
  int32_t ReadPixels(void* file) override;
  int32_t WritePixels(void* file) override;

  // Bytes per row for a width at a depth (15 counts as 16), a multiple of 4; -1 when too large.
  static int64_t PitchFor(int64_t width, int32_t depth);
};
