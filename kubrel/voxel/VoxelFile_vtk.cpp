// The "vtk" writer: a legacy binary VTK file of structured points, one
// unsigned char per voxel (set voxels become 128).
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFileInternal.h"
#include "voxel/Voxels.h"

#include <iostream>
#include <memory>
#include <new>

int VoxelFile::write_vtk()
{
    if (!output_open())
        return 0;
    std::cout << "VoxelFile::write_vtk" << std::endl;
    std::ostream& out = *output_stream;
    const Voxels& grid = *voxels;
    // The sizes go in the order the data runs: width fastest, then height, then depth.
    out << "# vtk DataFile Version 3.0\n"
        << "#" << comment << "\n"
        << "BINARY\n"
        << "DATASET STRUCTURED_POINTS\n"
        << "DIMENSIONS " << grid.width << " " << grid.height << " " << grid.depth << "\n"
        << "ORIGIN 0 0 0\n"
        << "SPACING 1 1 1\n"
        << "POINT_DATA " << grid.size << "\n"
        << "SCALARS voxel_data unsigned_char\n"
        << "LOOKUP_TABLE default\n";

    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[grid.size]);
    if (!buffer) {
        std::cout << "  error: could not allocate " << grid.size << " bytes for vtk voxels"
                  << std::endl;
        close();
        return 0;
    }
    voxel_file_internal::write_converted(
        out, grid.voxels.get(), grid.size, buffer.get(), grid.size,
        [](unsigned char b) { return static_cast<unsigned char>(b << 7); });
    buffer.reset();
    return finish_output() ? 1 : 0;
}
