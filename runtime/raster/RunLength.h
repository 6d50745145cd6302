// Internal to runtime/raster: the run-length transparency block, written and
// drawn over the pixel size (1-4 bytes).
#pragma once

#include <cstddef>

#include "runtime/raster/RasterRow.h"

// Slots RleSize and RleCompress, by pixel size in bytes.
void RleSize1(uint32_t* header_out, const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step, uint32_t key);
void RleSize2(uint32_t* header_out, const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step, uint32_t key);
void RleSize3(uint32_t* header_out, const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step, uint32_t key);
void RleSize4(uint32_t* header_out, const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step, uint32_t key);
void RleCompress1(uint8_t* block, const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step, uint32_t key);
void RleCompress2(uint8_t* block, const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step, uint32_t key);
void RleCompress3(uint8_t* block, const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step, uint32_t key);
void RleCompress4(uint8_t* block, const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step, uint32_t key);
// The run-length row of a pixel size: slots 3-6 filled, the others null.
const RleRasterRow& RleRowForSize(int32_t bytes_per_pixel);
