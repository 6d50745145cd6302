/*
 * Keeps the list of live grid observers and each one's copy of its grid's extents. Construction
 * lists the object and takes the first copy; destruction unlists it. update_all refreshes an entry
 * before calling its update, so update already sees the new extents.
 */
#include "voxel/VoxelRef.h"

#include "voxel/Voxels.h"

#include <algorithm>
#include <cassert>
#include <iostream>

std::vector<VoxelRef*> VoxelRef::refs;

VoxelRef::VoxelRef(Voxels* grid)
    : voxels(grid), nr_voxels(0), slice_size(0), width(0), depth(0), height(0),
      old_width(0), old_depth(0), old_height(0), dims_changed(0)
{
    assert(grid != nullptr);
    refs.push_back(this);
    update_dimensions();
}

VoxelRef::~VoxelRef()
{
    auto it = std::find(refs.begin(), refs.end(), this);
    if (it == refs.end()) {
        std::cout << "VoxelRef destructor error for " << "VoxelRef"
                  << ", not found in refs list" << std::endl;
        return;
    }
    refs.erase(it);
}

void VoxelRef::update_dimensions()
{
    nr_voxels = voxels->size;
    slice_size = voxels->slice_size;
    // Saved before get_dimensions overwrites them: a width going from 64 to 128 leaves old_width
    // 64 and dims_changed 1.
    old_width = width;
    old_depth = depth;
    old_height = height;
    voxels->get_dimensions(width, height, depth);
    dims_changed = (width != old_width || height != old_height || depth != old_depth) ? 1 : 0;
}

void VoxelRef::update_all()
{
    // An update may construct or destroy observers: walk by index over the
    // entries that were listed when the announcement started.
    const size_t n = refs.size();
    // The size is read again each step because an update can shrink the list below n.
    for (size_t i = 0; i < n && i < refs.size(); i++) {
        VoxelRef* ref = refs[i];
        if (ref->voxels->changed) {
            ref->update_dimensions();
            ref->update();
        }
    }
}
