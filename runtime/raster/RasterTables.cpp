// The constant routine tables. Slots whose routines belong to depths or
// features not built yet hold do-nothing routines of the right type.
#include "runtime/raster/RasterRow.h"
#include "runtime/raster/RasterRoutines.h"
#include "runtime/raster/DepthConverters.h"
#include "runtime/raster/InkEffects.h"
#include "runtime/raster/RunLength.h"
#include "runtime/raster/StretchLines.h"

namespace {

void StoreNothing(SurfaceState*, int32_t, int32_t, uint32_t) {}
uint32_t LoadNothing(const SurfaceState*, int32_t, int32_t) { return 0; }
void FillNothing(SurfaceState*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) {}
void BlitNothing(SurfaceState*, int32_t, int32_t, const SurfaceState*, int32_t, int32_t, int32_t, int32_t) {}
void BlitFxNothing(SurfaceState*, int32_t, int32_t, const SurfaceState*, int32_t, int32_t, int32_t, int32_t,
                   int32_t, uint32_t) {}
void CallbackNothing(SurfaceState*, int32_t, int32_t, const SurfaceState*, int32_t, int32_t, int32_t, int32_t,
                     BlitCallback, uintptr_t) {}
void ReplaceNothing(SurfaceState*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t) {}

void EffectSetupNothing(EffectContext*) {}
uint32_t EffectPixelNothing(EffectContext*, uint32_t, uint32_t dst) { return dst; }
void EffectRunNothing(EffectContext*, const uint8_t*, uint8_t*, int32_t) {}
void EffectConstRunNothing(EffectContext*, uint8_t*, int32_t) {}

constexpr RasterRow kPendingRow = {
    StoreNothing,    LoadNothing,     FillNothing,    BlitNothing,   BlitFxNothing,
    BlitOpaque,      BlitFxNothing,   CallbackNothing, CallbackNothing, MirrorLines16,
    ReplaceNothing,  ConvertTo,       RleSize2,       RleCompress2,
};

const RasterRow kRows[kDepthClassCount] = {
    {StorePixel8, LoadPixel8, FillNothing, BlitNothing, BlitFxNothing, BlitOpaque, BlitFxNothing, CallbackNothing,
     CallbackNothing, MirrorLines8, ReplaceNothing, ConvertTo, RleSize1, RleCompress1},
    kPendingRow,
    kPendingRow,
    {StorePixel24, LoadPixel24, FillBlock24, BlitTransparent24, BlitTransparentFx24, BlitOpaque, BlitOpaqueFx24,
     BlitCallbackTransparent24, BlitCallbackOpaque24, MirrorLines24, ReplaceColor24, ConvertTo,
     RleSize3, RleCompress3},
    {StorePixel32, LoadPixel32, FillBlock32, BlitTransparent32, BlitTransparentFx32, BlitOpaque, BlitOpaqueFx32,
     BlitCallbackTransparent32, BlitCallbackOpaque32, MirrorLines32, ReplaceColor32, ConvertTo,
     RleSize4, RleCompress4},
};

constexpr EffectTables MakePendingEffects() {
  EffectTables t{};
  for (int32_t i = 0; i < kEffectCount; ++i) {
    if (i + 1 == 7) continue;  // effect 7 has no routines
    t.Setup[i] = EffectSetupNothing;
    t.Pixel[i] = EffectPixelNothing;
    t.Run[i] = EffectRunNothing;
    t.ConstRun[i] = EffectConstRunNothing;
  }
  return t;
}
constexpr EffectTables kPendingEffects = MakePendingEffects();

// Depth to class, depths 0-32.
constexpr int8_t kDepthClass[kMaxDepth + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0,                    // 0-8
    1, 1, 1, 1, 1, 1, 1,                          // 9-15
    2,                                            // 16
    3, 3, 3, 3, 3, 3, 3, 3,                       // 17-24
    4, 4, 4, 4, 4, 4, 4, 4,                       // 25-32
};

}  // namespace

int32_t DepthClassOf(int32_t depth) {
  if (depth < 0 || depth > kMaxDepth) return -1;
  return kDepthClass[depth];
}

const RasterRow& RasterRowOf(int32_t depth_class) { return kRows[depth_class]; }

const RleRasterRow& RleRasterRowOf(int32_t depth_class) {
  constexpr int32_t kBytes[kDepthClassCount] = {1, 2, 2, 3, 4};
  return RleRowForSize(kBytes[depth_class]);
}

const EffectTables& EffectTablesFor(int32_t depth_class, bool mmx, int32_t) {
  if (depth_class == 3) return InkEffectTables(3, mmx);
  if (depth_class == 4) return InkEffectTables(4, mmx);
  return kPendingEffects;
}

const StretchLineRoutines& StretchLineRoutinesOf(int32_t depth_class) {
  constexpr int32_t kBytes[kDepthClassCount] = {1, 2, 2, 3, 4};
  return StretchLineRoutinesForSize(kBytes[depth_class]);
}

LineConverterFn LineConverterFor(int32_t src_class, int32_t src_depth, int32_t dst_class) {
  return DepthConverterFor(src_class, src_depth, dst_class);
}
