// Internal to runtime/raster: the stretch line routines by pixel size.
#pragma once

#include "runtime/raster/RasterRow.h"

const StretchLineRoutines& StretchLineRoutinesForSize(int32_t bytes_per_pixel);
