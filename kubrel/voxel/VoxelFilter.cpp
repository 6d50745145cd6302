/*
 * The base apply prints its name and leaves the grid untouched.
 */
#include "voxel/VoxelFilter.h"

#include <iostream>

void VoxelFilter::apply()
{
    std::cout << "VoxelFilter::apply" << std::endl;
}
