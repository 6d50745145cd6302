// The "nrrd" writer: a text header, then the voxel bytes unchanged.
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFileInternal.h"
#include "voxel/Voxels.h"

#include <algorithm>
#include <iostream>

// Header and data share one stream, and the empty line ends the header, so nothing may be written
// between it and the voxel bytes. Sizes go fastest axis first, which is width in this grid.
int VoxelFile::write_nrrd()
{
    if (!output_open())
        return 0;
    std::cout << "VoxelFile::write_nrrd" << std::endl;
    std::ostream& out = *output_stream;
    const Voxels& grid = *voxels;
    // The longest side spans scale: scale 2 and 64 x 32 x 64 voxels give 2 / 64 = 0.03125.
    double spacing = grid.scale / std::max({grid.width, grid.height, grid.depth});
    out << "NRRD0001\n"
        << "#" << comment << "\n"
        << "dimension: 3\n"
        << "type: uchar\n"
        << "encoding: raw\n"
        << "sizes: " << grid.width << " " << grid.height << " " << grid.depth << "\n"
        << "spacings: " << spacing << " " << spacing << " " << spacing << "\n"
        << "\n";
    out.write(reinterpret_cast<const char*>(grid.voxels.get()), grid.size);
    return finish_output() ? 1 : 0;
}
