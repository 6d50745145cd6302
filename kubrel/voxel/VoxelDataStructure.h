#pragma once

#include "voxel/VoxelRef.h"

// Common base of the distance transform and the boundary tracers: a VoxelRef
// that adds nothing but its name.
class VoxelDataStructure : public VoxelRef {
public:
    explicit VoxelDataStructure(Voxels* grid) : VoxelRef(grid) {}

    std::string get_class_name() override { return "VoxelDataStructure"; }
};
