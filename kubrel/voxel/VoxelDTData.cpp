/*
 * Allocates the slices one by one, so no single block has to hold the whole grid.
 */
#include "voxel/VoxelDTData.h"

#include "process/exit_program.h"

#include <iostream>
#include <new>

void VoxelDTData::init(int slices, int a, int b)
{
    nr_slices = slices;
    slice_size = int64_t{a} * b;
    dt.clear();
    dt.resize(size_t(slices));
    for (int i = 0; i < slices; i++) {
        // The new values are indeterminate; fill must run before anything is read.
        dt[i].reset(new (std::nothrow) uint16_t[size_t(slice_size)]);
        if (!dt[i]) {
            std::cerr << "Assertion failed: dt[i], file voxel/VoxelDTData" << std::endl;
            exit_program(1);
        }
    }
}

void VoxelDTData::fill(int64_t count, uint16_t value)
{
    for (int64_t i = 0; i < count; i++)
        ref(i) = value;
}
