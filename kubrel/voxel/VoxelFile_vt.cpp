// The "vt" writer: sizes as text, then run-length coded voxels (set stored as
// 0, empty as 1) and, when the grid has them, run-length coded types.
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFileInternal.h"
#include "voxel/Voxels.h"

#include <iostream>

int VoxelFile::write_vt()
{
    if (!output_open())
        return 0;
    std::ostream& out = *output_stream;
    const Voxels& grid = *voxels;
    out << "#vt\n" << grid.depth << "\n" << grid.height << "\n" << grid.width << "\n";

    auto same = [](unsigned char b) { return b; };
    auto inverted = [](unsigned char b) { return static_cast<unsigned char>(1 - b); };
    int64_t voxel_bytes =
        voxel_file_internal::write_byte_runs(out, grid.voxels.get(), grid.size, same, inverted);

    // Voxelized grids have no type array; the file then ends after the voxel
    // runs, and a reader leaves all types 0.
    int64_t type_bytes = 0;
    if (grid.types) {
        auto type_code = [](unsigned char b) { return static_cast<unsigned char>(b & 0x7f); };
        type_bytes = voxel_file_internal::write_byte_runs(out, grid.types.get(), grid.size,
                                                          type_code, type_code);
    }

    if (!finish_output())
        return 0;
    std::cout << "  wrote " << grid.size << " voxels, in " << voxel_bytes << " bytes, types in "
              << type_bytes << " bytes" << std::endl;
    return 1;
}
