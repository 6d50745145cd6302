// The constant routine tables.
#include "runtime/raster/RasterRow.h"
#include "runtime/raster/RasterRoutines.h"
#include "runtime/raster/DepthConverters.h"
#include "runtime/raster/InkEffects.h"
#include "runtime/raster/RunLength.h"
#include "runtime/raster/StretchLines.h"

namespace {

// Binds each depth class to its routines; the functions below turn a class into a row or table.
// Rows are indexed directly by class and filled by position, so their order must follow the
// classes and each entry the slot order of RasterRow. Classes 1 and 2 differ only in the store,
// load, fill and callback slots and share the rest, while BlitOpaque and ConvertTo serve every
// row.
const RasterRow kRows[kDepthClassCount] = {
    {StorePixel8, LoadPixel8, FillBlock8, BlitTransparent8, BlitTransparentFx8, BlitOpaque, BlitOpaqueFx8,
     BlitCallbackTransparent8, BlitCallbackOpaque8, MirrorLines8, ReplaceColor8, ConvertTo, RleSize1, RleCompress1},
    {StorePixel15, LoadPixel15, FillBlock15, BlitTransparent16, BlitTransparentFx16, BlitOpaque, BlitOpaqueFx16,
     BlitCallbackTransparent15, BlitCallbackOpaque15, MirrorLines16, ReplaceColor16, ConvertTo, RleSize2,
     RleCompress2},
    {StorePixel16, LoadPixel16, FillBlock16, BlitTransparent16, BlitTransparentFx16, BlitOpaque, BlitOpaqueFx16,
     BlitCallbackTransparent16, BlitCallbackOpaque16, MirrorLines16, ReplaceColor16, ConvertTo, RleSize2,
     RleCompress2},
    {StorePixel24, LoadPixel24, FillBlock24, BlitTransparent24, BlitTransparentFx24, BlitOpaque, BlitOpaqueFx24,
     BlitCallbackTransparent24, BlitCallbackOpaque24, MirrorLines24, ReplaceColor24, ConvertTo,
     RleSize3, RleCompress3},
    {StorePixel32, LoadPixel32, FillBlock32, BlitTransparent32, BlitTransparentFx32, BlitOpaque, BlitOpaqueFx32,
     BlitCallbackTransparent32, BlitCallbackOpaque32, MirrorLines32, ReplaceColor32, ConvertTo,
     RleSize4, RleCompress4},
};

// Depth to class, depths 0-32.
constexpr int8_t kDepthClass[kMaxDepth + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0,                    // 0-8
    1, 1, 1, 1, 1, 1, 1,                          // 9-15
    2,                                            // 16
    3, 3, 3, 3, 3, 3, 3, 3,                       // 17-24
    4, 4, 4, 4, 4, 4, 4, 4,                       // 25-32
};

}  // namespace

// Depth 12 gives class 1 and depth 24 class 3. The -1 for other depths must be caught before it is
// used as a row index.
int32_t DepthClassOf(int32_t depth) {
  if (depth < 0 || depth > kMaxDepth) return -1;
  return kDepthClass[depth];
}

// The index is not checked: a class outside 0-4 reads past the table.
const RasterRow& RasterRowOf(int32_t depth_class) { return kRows[depth_class]; }

// Run-length blits copy raw pixels, so only the byte size matters and classes 1 and 2 share a row.
// Effects still tell 15 from 16 bits, through the source depth that RleBlit passes to
// EffectTablesFor.
const RleRasterRow& RleRasterRowOf(int32_t depth_class) {
  constexpr int32_t kBytes[kDepthClassCount] = {1, 2, 2, 3, 4};
  return RleRowForSize(kBytes[depth_class]);
}

// For classes 1 and 2 the source depth alone decides, not the class. Any class outside 0-3 falls
// to the 4-byte tables.
const EffectTables& EffectTablesFor(int32_t depth_class, bool mmx, int32_t source_depth) {
  switch (depth_class) {
    case 0: return InkEffectTables8(mmx);
    case 1:
    case 2: return InkEffectTables16(source_depth == 16, mmx);
    case 3: return InkEffectTables(3, mmx);
    default: return InkEffectTables(4, mmx);
  }
}

// Stretching copies whole pixels without reading their channels, so both 2-byte classes use the
// same routines.
const StretchLineRoutines& StretchLineRoutinesOf(int32_t depth_class) {
  constexpr int32_t kBytes[kDepthClassCount] = {1, 2, 2, 3, 4};
  return StretchLineRoutinesForSize(kBytes[depth_class]);
}

LineConverterFn LineConverterFor(int32_t src_class, int32_t src_depth, int32_t dst_class) {
  return DepthConverterFor(src_class, src_depth, dst_class);
}
