// Peak memory of the msh writer on a 256 grid, set against what holding the
// lattice table, a node list of Vectors and an element list of voxel indices
// would take. Not a test: scripts/bench-msh.sh runs it.
//
//   msh_memory_bench [cube|ball] [side]
#include "voxel/VoxelFile.h"
#include "voxel/Voxels.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    std::string shape = argc > 1 ? argv[1] : "cube";
    int side = argc > 2 ? std::atoi(argv[2]) : 256;
    Voxels grid(side, side, side, 0);
    grid.scale = 1;
    double r = side / 2.0;
    int64_t set = 0;
    for (int x = 0; x < side; x++)
        for (int z = 0; z < side; z++)
            for (int y = 0; y < side; y++) {
                double dx = x + 0.5 - r, dy = y + 0.5 - r, dz = z + 0.5 - r;
                bool inside = shape == "cube" || dx * dx + dy * dy + dz * dz <= r * r;
                grid.voxels[grid.get_index(x, y, z)] = inside;
                set += inside;
            }

    // The text goes nowhere: only memory and time are measured.
    VoxelFile file(&grid, "msh_memory_bench");
    if (!file.open_for_writing(8))
        return 1;
    std::string name = file.filespec;
    file.output_stream = std::make_unique<std::ofstream>("/dev/null");
    auto start = std::chrono::steady_clock::now();
    int result = file.write_msh();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::remove(name.c_str());

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double peak_mb = usage.ru_maxrss / 1024.0;
    double grid_mb = grid.size / 1048576.0;
    int64_t corners = int64_t(side + 1) * (side + 1) * (side + 1);
    // Lattice ints, a 32-byte Vector per node (at most one per corner) and an
    // int per element, beside the grid itself.
    double bound_mb = grid_mb + (4.0 * corners + 32.0 * corners + 4.0 * set) / 1048576.0;
    std::cout << "msh " << shape << " " << side << ": " << set << " voxels, result " << result
              << ", " << seconds << " s, peak " << peak_mb << " MB (grid " << grid_mb
              << " MB), bound " << bound_mb << " MB, peak / bound " << peak_mb / bound_mb
              << (peak_mb <= bound_mb ? " (goal <= 1: met)" : " (goal <= 1: MISSED)") << std::endl;
    return result == 1 && peak_mb <= bound_mb ? 0 : 1;
}
