#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One 16-bit distance per voxel, kept slice by slice: the value of voxel
// index i is slice i / slice_size, entry i % slice_size. 65535 = unknown.
class VoxelDTData {
public:
    static constexpr uint16_t kUnknown = 65535;

    int nr_slices = 0;
    int64_t slice_size = 0;  // values per slice
    std::vector<std::unique_ptr<uint16_t[]>> dt;

    // A failed allocation ends the program with status 1.
    VoxelDTData(int nr_slices, int a, int b) { init(nr_slices, a, b); }
    void init(int nr_slices, int a, int b);

    uint16_t get(int64_t index) const { return dt[index / slice_size][index % slice_size]; }
    uint16_t& ref(int64_t index) { return dt[index / slice_size][index % slice_size]; }
    // Sets every value of the first count indices.
    void fill(int64_t count, uint16_t value);
};
