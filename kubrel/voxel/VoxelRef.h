#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Voxels;

// Root of every object that works on a Voxels grid. It keeps a copy of the
// grid's extents, and every live VoxelRef stands in one process-wide list so
// that a grid whose size changes can have its observers refresh those copies
// (Voxels::notify_refs -> VoxelRef::update_all -> update).
class VoxelRef {
public:
    // Registers the object in refs and takes the grid's extents.
    // grid must not be null; it is not owned.
    explicit VoxelRef(Voxels* grid);
    // Leaves refs; an object that is not listed (a bitwise copy, or one
    // destroyed twice) prints an error and changes nothing.
    virtual ~VoxelRef();

    // Refreshes nr_voxels, slice_size and the extents from the grid; the
    // previous extents move to old_*; dims_changed says whether they differ.
    void update_dimensions();

    // Refreshes, then calls update on, every listed object whose grid is being
    // announced (its changed flag is set). Objects added meanwhile are skipped.
    static void update_all();

    virtual void update() {}
    virtual std::string get_class_name() { return "VoxelRef"; }

    Voxels* voxels;              // the grid, not owned
    int64_t nr_voxels;           // the grid's size (number of voxels)
    int64_t slice_size;          // the grid's slice_size (width * height)
    int width, depth, height;    // the grid's extents in y, x and z
    int old_width, old_depth, old_height;  // extents before the last refresh
    int dims_changed;            // 1 when the last refresh found other extents

    // Every live VoxelRef, in order of construction.
    static std::vector<VoxelRef*> refs;
};
