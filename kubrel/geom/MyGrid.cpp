/*
 * Turns a height list into a shared-vertex grid, making its size checks before the first append so
 * that a refused grid leaves the shape untouched.
 */
#include "geom/MyGrid.h"

#include <climits>
#include <cstdint>
#include <iostream>

void MyGrid::triangulate(int)
{
    const int nx = x_dimension, nz = z_dimension;
    if (nx <= 0 || nz <= 0)
        return;
    // Widened before multiplying: 50000 x 50000 is 2500000000, which an int cannot hold.
    const int64_t points = int64_t{nx} * nz;
    const int64_t base = static_cast<int64_t>(vertices.size());
    if (points + base > INT_MAX) {
        std::cout << "MyGrid::triangulate error: a grid of " << nx << " x " << nz
                  << " points is too large" << std::endl;
        return;
    }
    if (static_cast<uint64_t>(points) > heights.size()) {
        std::cout << "MyGrid::triangulate error: a grid of " << nx << " x " << nz << " points needs "
                  << points << " heights, " << heights.size() << " given" << std::endl;
        return;
    }
    for (int i = 0; i < nz; i++) {
        for (int j = 0; j < nx; j++) {
            int k = j + i * nx;
            add_vertex(Vector(x_spacing * j, heights[k], z_spacing * i));
            // The last column and row start no cell. Faces name next-row points not yet added:
            // with nx = 3 and base 0, point 1 gives (1, 4, 5) and (1, 5, 2).
            if (j < nx - 1 && i < nz - 1) {
                int d = static_cast<int>(base) + k;
                int e = static_cast<int>(base) + j + (i + 1) * nx;
                add_face(d, e, e + 1);
                add_face(d, e + 1, d + 1);
            }
        }
    }
}
