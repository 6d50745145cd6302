// Small helpers shared by the voxel tests.
#pragma once

#include "stdout_of.h"

#include "voxel/Voxels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A grid of width (y) x height (z) x depth (x), made without its messages.
inline std::unique_ptr<Voxels> quiet_grid(int width, int height, int depth, int with_types = 0)
{
    std::unique_ptr<Voxels> grid;
    stdout_of([&] { grid = std::make_unique<Voxels>(width, height, depth, with_types); });
    return grid;
}

// Sets every voxel with lo <= (x, y, z) <= hi.
inline void fill_box(Voxels& grid, int x0, int y0, int z0, int x1, int y1, int z1,
                     unsigned char value = 1)
{
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++)
            for (int z = z0; z <= z1; z++)
                grid.voxels[grid.get_index(x, y, z)] = value;
}

inline int64_t count_set(const Voxels& grid)
{
    int64_t n = 0;
    for (int64_t i = 0; i < grid.size; i++)
        n += grid.voxels[i] != 0;
    return n;
}

inline bool is_set(const Voxels& grid, int x, int y, int z)
{
    return grid.voxels[grid.get_index(x, y, z)] != 0;
}
