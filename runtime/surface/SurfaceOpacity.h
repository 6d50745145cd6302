// Internal to runtime/surface: which pixels of a surface are transparent,
// row by row. With an alpha plane: alpha 0. A run-length image surface: the
// transparent runs of its block, never its block read as pixels. Otherwise:
// the stored value equals transparentNative (the bytes of one pixel).
#pragma once

#include <cstdint>

#include "runtime/surface/SurfaceImplementation.h"

class OpacityRows {
 public:
  explicit OpacityRows(cSurfaceImplementation* surface) : s_(surface) {}
  ~OpacityRows() { End(); }
  OpacityRows(const OpacityRows&) = delete;
  OpacityRows& operator=(const OpacityRows&) = delete;

  // Locks unless the alpha plane decides; false when the lock fails.
  bool Begin();
  void End();
  // solid[x] = 1 for the non-transparent pixels of row y, 0 for the others
  // (width bytes).
  void Row(int32_t y, uint8_t* solid) const;
  // True when every pixel of row y is transparent; `solid` is scratch of
  // width bytes. Whole 32-bit words are compared where the transparent
  // value repeats within a word.
  bool RowTransparent(int32_t y, uint8_t* solid) const;

 private:
  void RunLengthRow(int32_t y, uint8_t* solid) const;

  cSurfaceImplementation* s_;
  bool locked_ = false;
  bool alpha_ = false;
  bool runs_ = false;
  bool words_ = false;     // rows compare as words against pattern_
  uint32_t pattern_ = 0;   // the transparent value repeated over 4 bytes
};
