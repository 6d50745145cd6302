// Shared by the reader tests: reading a file into a fresh grid with what was
// printed, and the bytes of small files.
#pragma once

#include "InTempDir.h"
#include "stdout_of.h"
#include "test_files.h"

#include "voxel/VoxelFile.h"
#include "voxel/Voxels.h"

#include <memory>
#include <string>

namespace reader_test {

struct ReadResult {
    int result = -1;
    std::string printed;
    std::unique_ptr<Voxels> grid;
};

// Reads the file at name through VoxelFile::read_file into a fresh grid.
inline ReadResult read_voxel_file(const std::string& name)
{
    ReadResult r;
    r.grid = std::make_unique<Voxels>();
    VoxelFile file(r.grid.get(), "unused");
    r.printed = stdout_of([&] { r.result = file.read_file(name); });
    return r;
}

// Reads a "#voxel" file, which no extension reaches.
inline ReadResult read_hash_voxel_file(const std::string& name)
{
    ReadResult r;
    r.grid = std::make_unique<Voxels>();
    VoxelFile file(r.grid.get(), "unused");
    file.input_stream = std::make_unique<std::ifstream>(name, std::ios::binary);
    r.printed = stdout_of([&] { r.result = file.read_voxel(); });
    return r;
}

// Writes grid as "g.<type name>" with the system's writer; returns the name.
inline std::string write_grid(Voxels& grid, int type)
{
    VoxelFile file(&grid, "g");
    int written = 0;
    stdout_of([&] { written = file.open_for_writing(type) && file.write_file(); });
    EXPECT_EQ(written, 1) << VoxelFile::voxel_filetypes[type];
    return file.filespec;
}

inline std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace reader_test
