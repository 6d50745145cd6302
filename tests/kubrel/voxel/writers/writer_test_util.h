// Shared by the writer tests: hand-built grids, a fixture that runs each test
// in a folder of its own, and byte-string helpers.
#pragma once

#include "InTempDir.h"
#include "voxel_decoders.h"

#include "voxel/VoxelFile.h"
#include "voxel/Voxels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

namespace writer_test {

// Type indices of the table of voxel file types.
enum Type {
    kKubrel = 0,
    kVt = 1,
    kHips = 2,
    kMira = 3,
    kRaw = 4,
    kVtk = 6,
    kSchematic = 7,
    kMsh = 8,
    kNrrd = 9
};

// A width x height x depth grid (sizes in the order Voxels takes them) whose
// listed voxel indices are set to 1; scale 1, translation 0.
inline std::unique_ptr<Voxels> make_grid(int width, int height, int depth,
                                         std::initializer_list<int64_t> set, int with_types = 0)
{
    auto grid = std::make_unique<Voxels>(width, height, depth, with_types);
    for (int64_t i : set)
        grid->voxels[i] = 1;
    grid->scale = 1;
    grid->translation = Vector(0, 0, 0);
    return grid;
}

// Bytes given by value, for binary expectations.
inline std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

inline std::string repeat(int count, int value)
{
    return std::string(count, static_cast<char>(value));
}

using voxel_decoders::gunzip_file;
using voxel_decoders::read_file;

// Runs each test in a fresh folder of its own.
class InFolder : public InTempDir {
protected:

    // Writes grid as file type "g.<type name>" and returns the writer's
    // result; printed holds what write_file printed.
    int write(Voxels& grid, int type, std::string& printed, char block_id = 1)
    {
        VoxelFile file(&grid, "g");
        file.block_id = block_id;
        if (!file.open_for_writing(type))
            return -1;
        ::testing::internal::CaptureStdout();
        int result = file.write_file();
        printed = ::testing::internal::GetCapturedStdout();
        return result;
    }
};

}  // namespace writer_test
