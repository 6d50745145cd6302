// The "msh" writer: an ASCII mesh in format 2.2, one 8-node hexahedron per set
// voxel, corners shared between neighbouring voxels.
//
// ALGORITHM: a lattice table holds one int per corner point of the grid, the
// corner's node number or -1. A first pass over the set voxels numbers their
// corners in the order of first visit. The node section must list nodes by
// number, so a second pass replays the same visits and writes each corner
// when its number comes up, which needs no list of nodes. A third pass
// writes the elements.
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFileInternal.h"
#include "voxel/Voxels.h"
#include "voxel/VoxelsInternal.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <new>

namespace {

// Corner offsets (dx, dy, dz) in the order corners are numbered.
constexpr int kVisitOrder[8][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1},
                                   {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}};
// Corner offsets (dx, dy, dz) in the order an element lists its nodes: the
// face at z, then the face at z + 1, each going round the same way.
constexpr int kElementOrder[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Node and element numbers of the format start at 1.
constexpr int kFirstNumber = 1;

// The lattice of corner points, (depth+1) x (height+1) x (width+1) ints in
// the voxel order, each a node number or -1.
class Lattice {
public:
    explicit Lattice(const Voxels& grid)
        : row_(int64_t{grid.width} + 1), slice_(row_ * (int64_t{grid.height} + 1)),
          count_(slice_ * (int64_t{grid.depth} + 1))
    {
    }

    // Number of corner points; node numbers stay below it.
    int64_t count() const { return count_; }
    // Fills the table with -1; false when it cannot be had.
    bool allocate()
    {
        nodes_.reset(new (std::nothrow) int32_t[size_t(count_)]);
        if (nodes_)
            std::fill_n(nodes_.get(), count_, -1);
        return nodes_ != nullptr;
    }
    // The entry of corner (x + dx, y + dy, z + dz); d holds (dx, dy, dz).
    int32_t& node(int x, int y, int z, const int d[3])
    {
        return nodes_[(x + d[0]) * slice_ + (z + d[2]) * row_ + (y + d[1])];
    }

private:
    int64_t row_;    // corners along y
    int64_t slice_;  // corners with one x
    int64_t count_;
    std::unique_ptr<int32_t[]> nodes_;
};

}  // namespace

void VoxelFile::write_msh_node(int32_t number, int x, int y, int z)
{
    const Voxels& grid = *voxels;
    // After "-fit" the grid is cropped, but translation and scale still
    // describe the grid it was cropped from: place the corner in that grid.
    // Frames are in the order x, z, y.
    x += grid.frame_offset[0];
    z += grid.frame_offset[1];
    y += grid.frame_offset[2];
    float s = static_cast<float>(grid.scale);
    Vector position =
        grid.translation + Vector(s * x / grid.frame_extent[0], s * y / grid.frame_extent[2],
                                  s * z / grid.frame_extent[1]);
    *output_stream << number + kFirstNumber << " " << position.x << " " << position.y << " "
                   << position.z << "\n";
}

int VoxelFile::write_msh()
{
    if (!output_open())
        return 0;
    const Voxels& grid = *voxels;
    std::ostream& out = *output_stream;
    out << "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n";

    Lattice lattice(grid);
    if (lattice.count() > std::numeric_limits<int32_t>::max() || !lattice.allocate()) {
        std::cout << "  error: could not allocate " << lattice.count()
                  << " lattice points for msh nodes" << std::endl;
        close();
        return 0;
    }

    int32_t node_count = 0;
    int64_t element_count = 0;
    voxels_internal::for_each_set_voxel(grid, [&](int64_t, int x, int y, int z) {
        for (const int* corner : kVisitOrder) {
            int32_t& node = lattice.node(x, y, z, corner);
            if (node < 0)
                node = node_count++;
        }
        element_count++;
    });

    out << node_count << "\n";
    int32_t next = 0;
    voxels_internal::for_each_set_voxel(grid, [&](int64_t, int x, int y, int z) {
        for (const int* corner : kVisitOrder)
            if (lattice.node(x, y, z, corner) == next)
                write_msh_node(next++, x + corner[0], y + corner[1], z + corner[2]);
    });

    out << "$EndNodes\n$Elements\n" << element_count << "\n";
    int64_t number = kFirstNumber;
    voxels_internal::for_each_set_voxel(grid, [&](int64_t, int x, int y, int z) {
        // Element type 5 is the 8-node hexahedron; it carries two tags.
        out << number++ << " 5 2 100 200";
        for (const int* corner : kElementOrder)
            out << " " << lattice.node(x, y, z, corner) + kFirstNumber;
        out << "\n";
    });
    out << "$EndElements\n";

    if (!finish_output())
        return 0;
    std::cout << element_count << " voxels" << std::endl;
    return 1;
}
