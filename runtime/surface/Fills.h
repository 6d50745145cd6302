// Fill styles: small exported objects that paint a rectangle of a surface
// through its facade: a solid colour, a two-colour gradient in bands, or a
// tiled image. Coordinates given to FillRect and FillSurface are the
// implementation's (the facade has taken its origin off); the fills add the
// origin back before each facade call. A colour 0 is stored as 8 (red 8), the
// visible black of surfaces whose transparent colour is black.
#pragma once

#include <cstdint>

#include "runtime/core/KorvexApi.h"
#include "runtime/surface/SurfaceHandle.h"

class KORVEX_CLASS_API CFillData {
 public:
  CFillData() = default;
  CFillData(const CFillData&) = default;
  CFillData& operator=(const CFillData&) = default;

  // Slot order.
  virtual ~CFillData();
  // The previous offset packed as x in the low 16 bits, y in the high; 0
  // for styles without an offset.
  virtual int32_t SetOffset(int32_t x, int32_t y);
  // keep_opaque: never paint a colour whose channels are all 7 or less.
  virtual int32_t FillSurface(cSurfaceHandle* handle, int32_t width, int32_t height, int32_t keep_opaque);
  // right and bottom exclusive; 0 when nothing could be painted.
  virtual int32_t FillRect(cSurfaceHandle* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t keep_opaque);
};

class KORVEX_CLASS_API CFillFlat : public CFillData {
 public:
  explicit CFillFlat(uint32_t colour);
  int32_t FillRect(cSurfaceHandle* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t keep_opaque) override;

  uint32_t color;
};

class KORVEX_CLASS_API CFillDir : public CFillData {
 public:
  CFillDir(uint32_t colour1, uint32_t colour2, int32_t vertical, int32_t offset_x, int32_t offset_y);
  int32_t SetOffset(int32_t x, int32_t y) override;
  int32_t FillSurface(cSurfaceHandle* handle, int32_t width, int32_t height, int32_t keep_opaque) override;
  int32_t FillRect(cSurfaceHandle* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t keep_opaque) override;
  // Export 726: both stored as given (0 stays 0).
  void SetColors(uint32_t colour1, uint32_t colour2);
  void SetVertical(int32_t flag);
  // Band k of the gradient: color1 + k * step per channel, modulo 256.
  uint32_t BandColour(int64_t k, int32_t keep_opaque) const;
  // Bands of the gradient: max(1, largest channel difference).
  int32_t BandCount() const;

  int32_t offsetX;
  int32_t offsetY;
  uint32_t color1;
  uint32_t color2;
  int32_t vertical;  // nonzero: horizontal bands from top to bottom
};

class KORVEX_CLASS_API CFillMosaic : public CFillData {
 public:
  CFillMosaic(cSurfaceHandle* image, int32_t offset_x, int32_t offset_y);
  int32_t SetOffset(int32_t x, int32_t y) override;
  int32_t FillRect(cSurfaceHandle* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t keep_opaque) override;

  cSurfaceHandle* image;  // the tile, not owned
  int32_t offsetX;
  int32_t offsetY;
};

static_assert(sizeof(CFillData) == sizeof(void*) && sizeof(CFillFlat) == 16 && sizeof(CFillDir) == 32 &&
              sizeof(CFillMosaic) == 24);

// Export 771: a colour 0 becomes 8.
void FixBlackColor(uint32_t* colour);
