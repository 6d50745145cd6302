// cDIBSurface: a surface over a packed device-independent bitmap the caller
// owns (header, colour table or masks, bits). An unsupported header gives an
// empty surface (depth 0, no pixels).
#pragma once

#include "runtime/surface/SurfaceImplementation.h"

class cDIBSurface : public cSurfaceImplementation {
 public:
  // header: null allowed (empty surface). bits: null means the bits follow the
  // header's colour table or masks. make_palette: attach a palette made from
  // the colour table (8 bits).
  cDIBSurface(const platform::BITMAPINFO* header, uint8_t* bits, int32_t make_palette);
  ~cDIBSurface() override;
  cSurfaceImplementation* Create(int32_t width, int32_t height) override;  // null
  int32_t SetDepthAndPalette(int32_t depth) override;                      // 0
};
