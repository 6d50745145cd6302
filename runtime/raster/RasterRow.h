// The raster routine tables: one row of fourteen routines per depth class,
// the run-length row, the ink-effect tables, the stretch line routines and
// the depth converters. All are constant data chosen once per surface.
//
// Routines trust their callers: rectangles are clipped to both surfaces, w and
// h are at least 1, both surfaces are locked. A blit is called through the
// SOURCE's row with the destination first. Colours are 0x00BBGGRR; native
// values are the pixel form of the class (see DepthClassOf).
#pragma once

#include <cstdint>

#include "runtime/raster/SurfaceState.h"

// Depth classes: 0 = 8 bits (palette index), 1 = 15 (0RRRRRGGGGGBBBBB),
// 2 = 16 (RRRRRGGGGGGBBBBB), 3 = 24 (bytes B, G, R), 4 = 32 (B, G, R, x).
constexpr int32_t kDepthClassCount = 5;
constexpr int32_t kMaxDepth = 32;

// Class of a depth 0-32; depths outside that range have none (-1).
int32_t DepthClassOf(int32_t depth);

// Stores into an 8-bit surface use the low byte as a palette index as it is.
constexpr uint32_t kIndexFlag = 0x01000000;

// The user routine of the callback blits: returns the colour to store.
using BlitCallback = uint32_t (*)(uint32_t dst_colour, uint32_t src_colour, uintptr_t user_value);

using StorePixelFn = void (*)(SurfaceState* dst, int32_t x, int32_t y, uint32_t colour);
using LoadPixelFn = uint32_t (*)(const SurfaceState* src, int32_t x, int32_t y);
using FillBlockFn = void (*)(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w,
                             int32_t h, uint32_t colour);
using BlitFn = void (*)(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                        int32_t sy, int32_t w, int32_t h);
using BlitFxFn = void (*)(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                          int32_t sy, int32_t w, int32_t h, int32_t effect, uint32_t parameter);
using BlitCallbackFn = void (*)(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src,
                                int32_t sx, int32_t sy, int32_t w, int32_t h, BlitCallback callback,
                                uintptr_t user_value);
using MirrorLinesFn = void (*)(SurfaceState* dst, int32_t x, int32_t y, int32_t line_step, int32_t w,
                               int32_t h);
// Every pixel equal to old_colour becomes new_colour (the last argument is the one looked for).
using ReplaceColorFn = void (*)(SurfaceState* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                                int32_t line_bytes, uint32_t new_colour, uint32_t old_colour);
using ConvertToFn = void (*)(SurfaceState* dst, int32_t dx, int32_t dy, int32_t dst_line_bytes,
                             const SurfaceState* src, int32_t sx, int32_t sy, int32_t w, int32_t h);
// header_out receives total size, start of the run bytes, start of the pixel bytes.
using RleSizeFn = void (*)(uint32_t* header_out, const uint8_t* pixels, int32_t w, int32_t h,
                           int32_t line_step, uint32_t transparent_native);
using RleCompressFn = void (*)(uint8_t* block, const uint8_t* pixels, int32_t w, int32_t h,
                               int32_t line_step, uint32_t transparent_native);

// Slots 0-13, in this order.
struct RasterRow {
  StorePixelFn StorePixel;
  LoadPixelFn LoadPixel;
  FillBlockFn FillBlock;
  BlitFn BlitTransparent;
  BlitFxFn BlitTransparentFx;
  BlitFn BlitOpaque;
  BlitFxFn BlitOpaqueFx;
  BlitCallbackFn BlitCallbackTransparent;
  BlitCallbackFn BlitCallbackOpaque;
  MirrorLinesFn MirrorLines;
  ReplaceColorFn ReplaceColor;
  ConvertToFn ConvertTo;
  RleSizeFn RleSize;
  RleCompressFn RleCompress;
};
static_assert(sizeof(RasterRow) == 14 * sizeof(void*));

// Only slots 3-6 are used (the source's row0 points to a run-length block);
// the others stay null.
using RleRasterRow = RasterRow;

// The row of a class 0-4.
const RasterRow& RasterRowOf(int32_t depth_class);
const RleRasterRow& RleRasterRowOf(int32_t depth_class);

// The copy shared by every class: w * src bytesPerPixel bytes per line.
void BlitOpaque(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                int32_t w, int32_t h);

// Ink effects 1-12 (7 has no routines). Numbers other Parts use:
enum InkEffect : int32_t {
  kEffectBlend = 1,
  kEffectInvert = 2,
  kEffectXor = 3,
  kEffectAnd = 4,
  kEffectOr = 5,
  kEffectBlendOverBackground = 6,
  kEffectAndNot = 8,
  kEffectAdd = 9,
  kEffectGrey = 10,
  kEffectSubtract = 11,
  kEffectBlendExceptKey = 12,
};
constexpr int32_t kEffectCount = 12;

// Built by a blit with effect on its stack and passed to the effect's routines.
struct EffectContext {
  korvex::SharedPalette* palette;         // 8-bit blits: the palette the routines use
  uint32_t parameter;             // the blit's effect parameter
  uint32_t srcTransparentColor;
  uint32_t srcTransparentNative;  // the constant of ConstRun
  int32_t dstWeight;              // k (plain Setup of effect 1); packed Setup: k in each low byte
  int32_t srcWeight;              // 128 - k
  const void* paletteEntries;     // 8-bit Setup: taken from the palette
  const void* inverseCache;       // 8-bit Setup: the palette's inverse colour table
  uint32_t partial;               // working words, free for the routines
  uint32_t lastSource;
  uint32_t lastDest;
  uint32_t product0;
  uint32_t product1;
  uint32_t keyColor;              // effects 6 and 12: key or replacement colour
};

using EffectSetupFn = void (*)(EffectContext* context);
using EffectPixelFn = uint32_t (*)(EffectContext* context, uint32_t src, uint32_t dst);
using EffectRunFn = void (*)(EffectContext* context, const uint8_t* src, uint8_t* dst, int32_t count);
using EffectConstRunFn = void (*)(EffectContext* context, uint8_t* dst, int32_t count);

// Four tables of twelve routines, indexed by effect - 1; effect 7's are null.
struct EffectTables {
  EffectSetupFn Setup[kEffectCount];
  EffectPixelFn Pixel[kEffectCount];
  EffectRunFn Run[kEffectCount];
  EffectConstRunFn ConstRun[kEffectCount];
};

// The effect tables for a blit: by class, the MMX set when the destination's
// flags bit 0 is set, and at classes 1 and 2 the 15- or 16-bit table by the
// source's depth (16 selects the 16-bit one).
const EffectTables& EffectTablesFor(int32_t depth_class, bool mmx, int32_t source_depth);

// Stretch line routines, one per class (classes 1 and 2 share them).
using NextPixelFn = uint32_t (*)(const uint8_t** position);
// Steps are 16.16 fixed point in 64 bits (lines may be longer than 65535).
using StretchLineFn = void (*)(int32_t dst_count, uint64_t step_16_16, int32_t src_count, const uint8_t* src,
                               uint8_t* dst);
using StretchLineClippedFn = void (*)(int32_t dst_count, int32_t src_count, uint64_t step_16_16, int32_t dst_x,
                                      int32_t clip_left, int32_t clip_right, const uint8_t* src, uint8_t* dst);
struct StretchLineRoutines {
  NextPixelFn NextPixel;
  StretchLineFn StretchLine;
  StretchLineClippedFn StretchLineClipped;
};
const StretchLineRoutines& StretchLineRoutinesOf(int32_t depth_class);
// (dst_count * 65536) div src_count; 0 when either count is not positive.
uint64_t StretchStep(int64_t dst_count, int64_t src_count);

// A line converter: n pixels from src to dst; palette is the source's for an
// 8-bit source, else the destination's. The entry for the own class does nothing.
using LineConverterFn = void (*)(const uint8_t* src, uint8_t* dst, int32_t n, const korvex::SharedPalette* palette);
// The converter from a source (class, depth) to a destination class.
LineConverterFn LineConverterFor(int32_t src_class, int32_t src_depth, int32_t dst_class);
