// The "hips" writer: a text header of frames, rows and columns, then one byte
// per voxel, 255 for set and 0 for empty.
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFileInternal.h"
#include "voxel/Voxels.h"

#include "math/Timestamp.h"

#include <iostream>

int VoxelFile::write_hips()
{
    if (!output_open())
        return 0;
    std::cout << "VoxelFile::write_hips" << std::endl;
    std::ostream& out = *output_stream;
    const Voxels& grid = *voxels;
    Timestamp now;
    out << "Name: " << filespec << "\n"
        << "Sequence: 0\n"
        << grid.depth << "\n"
        << "Date/time: " << now.to_string() << "\n"
        << grid.height << "\n"
        << grid.width << "\n"
        << "8\n0\n0\n"
        << "Sequence history: \n"
        << "Comment: \n"
        << ".\n";

    unsigned char buffer[65536];
    voxel_file_internal::write_converted(out, grid.voxels.get(), grid.size, buffer, sizeof buffer,
                                         [](unsigned char b) { return b ? 255 : 0; });
    return finish_output() ? 1 : 0;
}
