#pragma once

#include "voxel/VoxelRef.h"

// A VoxelRef with an apply operation; the base of the Voxelizer.
class VoxelFilter : public VoxelRef {
public:
    explicit VoxelFilter(Voxels* grid) : VoxelRef(grid) {}

    // Prints its name; subclasses that filter a grid override it.
    virtual void apply();
};
