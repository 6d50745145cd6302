// Boundary voxels as VRML 2.0: one Transform per voxel holding a box of the
// voxel's size, with the two triangles of each side whose face neighbour is
// empty. Boxes are placed in the unit cube of the grid.
#include "voxel/VoxelBoundary.h"
#include "voxel/VoxelFile.h"
#include "voxel/Voxels.h"

#include <iostream>

namespace {

// Per face neighbour in the order of Voxels::get_6_neighbours (x-1, x+1, z-1,
// z+1, y-1, y+1): the side's triangles over the eight box corners, corner k at
// (bit 2 ? +h : -h, bit 1 ? +h : -h, bit 0 ? +h : -h).
const char* const kSideTriangles[6] = {
    "0 1 3 -1 0 3 2 -1", "4 6 7 -1 4 7 5 -1", "0 2 6 -1 0 6 4 -1",
    "1 5 7 -1 1 7 3 -1", "0 4 5 -1 0 5 1 -1", "7 6 2 -1 7 2 3 -1",
};

}  // namespace

int VoxelFile::write_wrl()
{
    std::cout << "VoxelFile::write_wrl" << std::endl;
    if (!output_open())
        return 0;
    const float h = 0.5f / float(voxels->depth);
    VolumeBoundary boundary(voxels, nullptr);
    boundary.find_boundary(-1);
    const std::vector<int64_t>& list = boundary.current();
    const int64_t n = int64_t(list.size());

    std::ostream& out = *output_stream;
    out << "#VRML V2.0 utf8\n";
    int64_t triangles = 0;
    for (int64_t i = 0; i < n; i++) {
        int x, y, z;
        Voxels::get_coords(list[i], x, y, z);
        out << "Transform {\n";
        out << "  translation " << double(x) / voxels->depth + h << " " << double(y) / voxels->width + h
            << " " << double(z) / voxels->height + h << "\n";
        out << "  children [\n    Shape {\n      geometry IndexedFaceSet {\n        coord Coordinate {\n"
               "          point [\n";
        for (int k = 0; k < 8; k++)
            out << "            " << (k & 4 ? h : -h) << " " << (k & 2 ? h : -h) << " " << (k & 1 ? h : -h)
                << "\n";
        out << "          ]\n        }\n        coordIndex [\n";
        unsigned char nb[6];
        voxels->get_6_neighbours(list[i], nb);
        for (int side = 0; side < 6; side++)
            if (nb[side] == 0) {
                out << "          " << kSideTriangles[side] << "\n";
                triangles += 2;
            }
        out << "        ]\n      }\n    }\n  ]\n}\n";
        if ((i + 1) % 1000 == 0)
            std::cout << "\rwrote " << i + 1 << " out of " << n << " voxels" << std::flush;
    }
    finish_output();
    std::cout << "\rdone, wrote " << triangles << " triangles for " << n << " voxels" << std::endl;
    return 0;
}
