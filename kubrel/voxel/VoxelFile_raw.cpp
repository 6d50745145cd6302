// The "raw" writer: the voxel bytes negated (set voxels become 255), no header.
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFileInternal.h"
#include "voxel/Voxels.h"

#include <iostream>
#include <memory>
#include <new>

int VoxelFile::write_raw_vox()
{
    if (!output_open())
        return 0;
    std::cout << "VoxelFile::write_raw_vox" << std::endl;
    const Voxels& grid = *voxels;

    // One block of depth bytes at a time.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[grid.depth]);
    if (!buffer) {
        std::cout << "  error: could not allocate " << grid.depth << " bytes for raw voxels"
                  << std::endl;
        close();
        return 0;
    }
    voxel_file_internal::write_converted(
        *output_stream, grid.voxels.get(), grid.size, buffer.get(), grid.depth,
        [](unsigned char b) { return static_cast<unsigned char>(-b); });
    buffer.reset();
    return finish_output() ? 1 : 0;
}
