// Internal to runtime/raster: the routines of each depth class that fill the rows.
//
// Names: <Slot><bits>, e.g. BlitTransparent32 is slot BlitTransparent of class 4.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/raster/RasterRow.h"

// 0x00BBGGRR <-> 0x00RRGGBB: red and blue exchange places, the top byte becomes 0.
constexpr uint32_t SwapRedBlue(uint32_t v) {
  // 0x112233 gives rb = 0x110033; the shifts turn it into 0x000011 and 0x330000, and with the
  // untouched green the result is 0x332211. Applying the swap twice restores the low 24 bits.
  uint32_t rb = v & 0x00FF00FF;
  return ((rb >> 16) | (rb << 16)) | (v & 0x0000FF00);
}

// Copies through memcpy because a pixel address need not be a multiple of four and a cast pointer
// would break alignment and aliasing rules. The value is in the machine's byte order.
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
// Touches four bytes, so at the end of a line it needs a whole four bytes left; Store24 is there
// for a lone three-byte pixel.
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
// Builds the value from single bytes, lowest address in the low bits, so it reads exactly three
// bytes and leaves the top byte 0.
inline uint32_t Load24(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }
// The top byte of v is dropped and a fourth byte in memory stays as it was; StorePixel32 uses this
// on four-byte pixels.
inline void Store24(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
}

// The colour may instead be a palette index, marked by kIndexFlag; anything else is matched to the
// nearest palette entry.
void StorePixel8(SurfaceState* dst, int32_t x, int32_t y, uint32_t colour);
uint32_t LoadPixel8(const SurfaceState* src, int32_t x, int32_t y);
// Unlike the fills of the other classes this takes an index, so a colour has to be matched before
// the call.
void FillBlock8(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h, uint32_t index);
// In all the BlitTransparent routines an alpha plane on the source switches off the test for the
// transparent colour. Without one, pixels equal to the source's transparentNative are skipped.
void BlitTransparent8(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                      int32_t w, int32_t h);
// The callback receives palette entries as colours, not indexes, and what it returns is matched
// back to an index.
void BlitCallbackTransparent8(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                              int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value);
// Calls back for the transparent index too, which the version above skips.
void BlitCallbackOpaque8(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                         int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value);
void MirrorLines8(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h);
// Both values are indexes, and line_bytes is not used at this depth.
void ReplaceColor8(SurfaceState* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t line_bytes,
                   uint32_t new_index, uint32_t old_index);

// Classes 1 and 2: per depth where packing differs, else shared (the shared
// ones unpack by the depth: 16 gives 5:6:5, any other 5:5:5).
void StorePixel15(SurfaceState* dst, int32_t x, int32_t y, uint32_t colour);
// Packs to 5:6:5 whatever the surface's depth field says, so the row has to be chosen by depth
// beforehand.
void StorePixel16(SurfaceState* dst, int32_t x, int32_t y, uint32_t colour);
uint32_t LoadPixel15(const SurfaceState* src, int32_t x, int32_t y);
uint32_t LoadPixel16(const SurfaceState* src, int32_t x, int32_t y);
// The lines are line_step bytes apart, which the caller sets apart from the surface's own rowStep.
void FillBlock15(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h, uint32_t colour);
void FillBlock16(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h, uint32_t colour);
// Serves both classes and takes the layout from the source's depth, so both surfaces need the same
// depth.
void BlitTransparent16(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                       int32_t w, int32_t h);
void BlitCallbackTransparent15(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                               int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value);
// The opaque callback blits pass the transparent colour to the callback like any other pixel.
void BlitCallbackOpaque15(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                          int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value);
void BlitCallbackTransparent16(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                               int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value);
void BlitCallbackOpaque16(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                          int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value);
void MirrorLines16(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h);
// Here line_bytes must be the bytes covered by w pixels, 2 * w, because it is subtracted from
// rowStep to reach the next line.
void ReplaceColor16(SurfaceState* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t line_bytes,
                    uint32_t new_colour, uint32_t old_colour);

void StorePixel24(SurfaceState* dst, int32_t x, int32_t y, uint32_t colour);
uint32_t LoadPixel24(const SurfaceState* src, int32_t x, int32_t y);
// Writes exactly 3 * w bytes per line, so neighbouring pixels are left alone.
void FillBlock24(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h, uint32_t colour);
// Blends byte by byte with weights out of 256, and copies pixels of alpha 255 exactly.
void BlitTransparent24(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                       int32_t w, int32_t h);
void BlitCallbackTransparent24(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                               int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value);
void BlitCallbackOpaque24(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                          int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value);
void MirrorLines24(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h);
void ReplaceColor24(SurfaceState* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t line_bytes,
                    uint32_t new_colour, uint32_t old_colour);

// Writes the three colour bytes and leaves the pixel's fourth byte as it was, whereas FillBlock32
// sets it to 0.
void StorePixel32(SurfaceState* dst, int32_t x, int32_t y, uint32_t colour);
// Reads all four bytes, then loses the fourth in the swap.
uint32_t LoadPixel32(const SurfaceState* src, int32_t x, int32_t y);
// When line_step equals 4 * w the block is filled as a single run; otherwise each line is filled
// on its own.
void FillBlock32(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h, uint32_t colour);
// The source's kFlagMmx picks the blending arithmetic, and the two forms differ: the packed one
// halves alpha to seven bits and keeps the destination's fourth byte at partial alpha, the plain
// one uses all eight bits and writes 0 there.
void BlitTransparent32(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                       int32_t w, int32_t h);
void BlitCallbackTransparent32(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                               int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value);
void BlitCallbackOpaque32(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                          int32_t sy, int32_t w, int32_t h, BlitCallback callback, uintptr_t user_value);
void MirrorLines32(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w, int32_t h);
void ReplaceColor32(SurfaceState* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t line_bytes,
                    uint32_t new_colour, uint32_t old_colour);
