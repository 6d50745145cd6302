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

// Whether all 26 neighbours of (x, y, z) lie inside the grid.
inline bool is_inner(const Voxels& grid, int x, int y, int z)
{
    return x > 0 && x < grid.depth - 1 && z > 0 && z < grid.height - 1 && y > 0 &&
           y < grid.width - 1;
}

// The number of nonzero bytes among the 8 of a word.
inline int nonzero_bytes(uint64_t word)
{
    const uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
    // Bit 7 of a byte ends up set exactly when the byte is not 0.
    const uint64_t high = ((word & low7) + low7) | word;
    // Each byte now holds 0 or 1; the multiply sums them into the top byte
    // (a popcount would be a library call on the baseline instruction set).
    return int((((high & ~low7) >> 7) * 0x0101010101010101ULL) >> 56);
}

// The number of nonzero bytes in [bytes, bytes + count), read 8 at a time.
int64_t count_nonzero(const unsigned char* bytes, int64_t count);

// Whether neighbour, a flat neighbour index of index, lies in the grid and
// next to it: a flat offset across a y or z face lands at the far end of
// another row instead.
inline bool neighbour_inside(const Voxels& grid, int64_t index, int64_t neighbour)
{
    if (neighbour < 0 || neighbour >= grid.size)
        return false;
    const int64_t d_slice = neighbour / grid.slice_size - index / grid.slice_size;
    const int64_t a = index % grid.slice_size, b = neighbour % grid.slice_size;
    const int64_t d_row = b / grid.width - a / grid.width, d_col = b % grid.width - a % grid.width;
    return d_slice >= -1 && d_slice <= 1 && d_row >= -1 && d_row <= 1 && d_col >= -1 && d_col <= 1;
}

// Calls f(index, x, y, z) for every set voxel, in index order.
template <class F>
void for_each_set_voxel(const Voxels& grid, F f)
{
    int64_t index = 0;
    for (int x = 0; x < grid.depth; x++)
        for (int z = 0; z < grid.height; z++)
            for (int y = 0; y < grid.width; y++, index++)
                if (grid.voxels[index])
                    f(index, x, y, z);
}

}  // namespace voxels_internal
