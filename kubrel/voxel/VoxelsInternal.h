// Internal to kubrel_voxel: helpers shared by the Voxels sources.
#pragma once

#include "voxel/Voxels.h"

#include <cstdint>
#include <string>

namespace voxels_internal {

// Number of voxels of a width x height x depth grid (all >= 0). Returns false
// when the product does not fit in int64_t; requested then holds it exactly.
bool voxel_count(int width, int height, int depth, int64_t& count, unsigned __int128& requested);

// count bytes, or null when they cannot be had.
Voxels::Bytes allocate_bytes(int64_t count);

// Prints "  Error: could not allocate memory for <millions> million <what>"
// and ends the program with status 1.
[[noreturn]] void allocation_failed(unsigned __int128 requested, const char* what);

}  // namespace voxels_internal
