#pragma once

#include "math/Vector.h"

#include <cstdint>
#include <iosfwd>
#include <memory>

// The voxel grid: width x height x depth voxels, one byte each (0 empty, any
// other value set), an optional type byte per voxel, the translation and scale
// that place the grid in model space, a copy array for operations that need the
// previous state, and flat neighbour offset tables.
//
// Index order, used by every voxel tool and file format:
//   index = x * slice_size + z * width + y,   slice_size = width * height,
// with 0 <= x < depth, 0 <= y < width, 0 <= z < height: y runs fastest, then z,
// then x. Messages call the sizes d, h and w.
//
// Voxel counts and indices are 64-bit, so grids above 1290 on a side work.
class Voxels {
public:
    // Arrays come zeroed from calloc: large grids then cost no pass to clear
    // them, and pages that stay empty are never touched.
    struct FreeBytes {
        void operator()(unsigned char* bytes) const;
    };
    using Bytes = std::unique_ptr<unsigned char[], FreeBytes>;

    // Allocates the grid through init; becomes the current grid.
    Voxels(int width, int height, int depth, int with_types);
    // An empty grid without arrays; becomes the current grid.
    Voxels();
    Voxels(const Voxels&) = delete;
    Voxels& operator=(const Voxels&) = delete;

    // Sets the extents and allocates a cleared voxel array (and a type array
    // when with_types is nonzero); drops both copies; announces the change.
    // A failed allocation, or a count too large for 64 bits, prints the number
    // of millions asked for and ends the program with status 1.
    void init(int width, int height, int depth, int with_types);
    // Sets every voxel to the low byte of value and every type to 0.
    void clear(unsigned value);
    void clear() { clear(0); }
    // The line clear prints; for init, whose arrays start cleared, and for
    // callers about to write every voxel.
    static void announce_clear();
    void get_dimensions(int& width, int& height, int& depth) const;
    // Tells every VoxelRef of this grid (and none other) that it changed.
    void notify_refs();

    // --- index and coordinates ---
    int64_t get_index(int x, int y, int z) const { return x * slice_size + z * int64_t(width) + y; }
    // These three use the extents of the current (most recently made) grid.
    static void get_coords(int64_t index, int& x, int& y, int& z);
    static Vector get_position(int64_t index);
    static int64_t squared_distance(int64_t index_a, int64_t index_b);

    // --- neighbourhood reads ---
    // The reads return the raw voxel bytes in the order of their offset table.
    // A neighbour outside the grid reads 0: at a y or z face the flat offset
    // would reach the far end of the next row or slice instead.
    void init_neighbour_offsets();
    void get_6_neighbours(int64_t index, unsigned char out[6]) const;
    void get_12_edge_neighbours(int64_t index, unsigned char out[12]) const;
    void get_8_corner_neighbours(int64_t index, unsigned char out[8]) const;
    void get_block(int64_t index, unsigned char out[27]) const;
    static int has_zero(const unsigned char* values, int n);

    // --- rectangle sums of raw bytes over half-open ranges inside the grid ---
    unsigned sum_at_x(int x, int z_end, int z_start, int y_start, int y_end) const;
    unsigned sum_at_y(int y, int z_end, int z_start, int x_end, int x_start) const;
    unsigned sum_at_z(int z, int x_end, int x_start, int y_start, int y_end) const;

    // --- copies ---
    void store_copy();
    void and_with_copy();
    // Exchanges the arrays with their copies; sizes are not compared.
    void swap_copy();

    // --- type array (each does nothing without one) ---
    void set_types_from_voxels();
    void set_types(unsigned char value);
    void clear_type_flags();

    // --- voting ---
    // pixels: width columns by height rows, row after row; a pixel whose lowest
    // bit is 1 adds a vote to the voxel behind it on the given axis and slice.
    void vote(const unsigned char* pixels, int axis, int direction, int slice);
    void process_votes();

    // --- bounding box and counts ---
    // Returns the number of set voxels; all nine box members are 0 without one.
    int64_t compute_bounding_box();
    void get_bounding_box(int min[3], int max[3]) const;
    // Returns the number of set voxels, counted on the way.
    int64_t print_filled_area();
    void print_count() const;
    // Prints a count just taken, for a grid unchanged since.
    void print_count(int64_t count) const;
    void invert();

    // --- post-processing (Voxels_postprocessing.cpp) ---
    // Adds one layer around the set voxels; returns how many it set.
    int64_t dilate();
    // Halves every extent, rounding up: a partial block at an odd side counts
    // its missing voxels as empty. The old array stays in voxels_copy.
    void downsample(int threshold);
    void remove_internal_voxels();
    void crop();
    void expand();
    void add_border(bool remove);
    int64_t find_seed() const;
    // out: 64 x 64 samples, one row per polar angle.
    void sample_sphere(int radius, unsigned char out[4096]) const;
    void add_noise(double amount);

    // --- digital topology of the 3x3x3 block (Voxels_topology.cpp) ---
    // Block positions k = 9 (dz + 1) + 3 (dx + 1) + (dy + 1), 13 the voxel
    // itself, faces 4, 10, 12, 14, 16, 22. Neighbours outside the grid read
    // as empty.
    int count_26_neighbours(int64_t index) const;
    bool has_at_most_one_neighbour(int64_t index) const;
    bool is_isolated(int64_t index) const;
    // Set voxels among the 8 of circle_offsets[circle] (circle 0, 1 or 2).
    int count_circle(int circle, int64_t index) const;
    // Set voxels among the three face neighbours of octant 0 to 7.
    int count_octant_faces(int octant, int64_t index) const;
    // Whether block positions a and b are 26-adjacent or equal.
    static bool block_adjacent(int a, int b);
    // Removable without changing the topology: the set neighbours form one
    // 26-connected component and the empty face neighbours lie in one
    // 6-connected component of the empty block (or there is none).
    bool is_simple(int64_t index) const;
    bool is_simple_non_end(int64_t index) const;
    // 6-connected components of the empty 18-neighbourhood that hold a face
    // neighbour: 0, 1, or 2 for two or more.
    int count_background_components(int64_t index) const;
    // Type 10 for every simple set voxel (types from the voxels first).
    void mark_all_simple();
    // Type 2 (one set 26-neighbour), 3 (three or more) or 4 for every set voxel.
    void find_feature_points();

    int changed;        // 1 only while notify_refs runs
    int width;          // extent in y
    int height;         // extent in z
    int depth;          // extent in x
    int64_t slice_size; // width * height
    int64_t size;       // width * height * depth
    // Bounding box of the set voxels (compute_bounding_box), each in the
    // order x, z, y; extents are max - min + 1.
    int bbox_min[3];
    int bbox_max[3];
    int bbox_extent[3];
    // Where translation and scale place the grid. Cropping keeps them for
    // the grid it cropped from: these are that grid's extents and the
    // coordinates in it of this grid's voxel (0, 0, 0), each in the order
    // x, z, y. Every other change of extents sets the grid's own extents and 0.
    int frame_extent[3];
    int frame_offset[3];
    Vector translation;
    double scale;
    Bytes types;        // size bytes: flag in bit 7, type code in bits 0-6; or null
    Bytes voxels;       // size bytes
    Bytes voxels_copy;  // or null
    Bytes types_copy;   // or null
    // Flat offsets: 6 face, 12 edge, 8 corner neighbours.
    int64_t nb_offsets[26];
    // 3x3x3 block, entry 9*(dz+1) + 3*(dx+1) + (dy+1); entry 13 is the voxel.
    int64_t block_offsets[27];
    // Per plane (fixed x, fixed y, fixed z) the 8 neighbours in cyclic order.
    int64_t circle_offsets[3][8];

    static Voxels* current;

private:
    // Sets the three extents with slice_size and size, and rebuilds the offsets.
    void set_extents(int new_width, int new_height, int new_depth);
    // The grid's own extents and offset 0 into frame_extent and frame_offset.
    void reset_frame();
};

// Prints the voxel bytes (and the types, when present) slice by slice.
std::ostream& operator<<(std::ostream& out, const Voxels& grid);
