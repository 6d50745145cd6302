#include "voxel/Voxelizer.h"

#include "geom/Mesh.h"
#include "voxel/Voxels.h"
#include "voxel/tri_box_overlap.h"

#include <cmath>
#include <iostream>

// The exact method: every voxel whose test box (the cell widened by 2%)
// overlaps a triangle of the mesh is set. Faces are split into fans from
// their first vertex. The work per triangle is limited to the voxels whose
// boxes can reach its bounding box, so a triangle on a voxel boundary sets
// the voxels on both sides; a voxel already set is not tested again.

namespace {

double component(const Vector& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Cells [lo, hi] on one axis whose test boxes can meet the interval
// [min, max] of finite normalised coordinates, in a grid of n cells. Cell i's
// box spans i - 0.01 to i + 1.01 in cell units; the margin taken here is a
// little wider, and the overlap test decides. Clamped in floating point, so
// no value outside the int range is converted. False when no cell is left.
bool cell_range(double min, double max, int n, int& lo, int& hi)
{
    const double kReach = 1.02;  // box reach below a cell, and a little more
    double a = std::ceil(n * min - kReach);
    double b = std::floor(n * max + (kReach - 1));
    if (b < 0 || a > n - 1)
        return false;
    lo = a < 0 ? 0 : int(a);
    hi = b > n - 1 ? n - 1 : int(b);
    return true;
}

}  // namespace

void Voxelizer::exact_voxelize()
{
    std::cout << "Voxelizer::exact_voxelize" << std::endl;
    const int nr_vertices = int(mesh->vertices.size());
    for (const Face* face : mesh->faces) {
        if (face->removed)
            continue;
        const std::vector<int>& indices = face->vertex_indices;
        const int k = int(indices.size());
        for (int j = 1; j + 1 < k; j++) {
            int corners[3] = {indices[0], indices[j], indices[j + 1]};
            bool valid = true;
            for (int c : corners)
                valid = valid && c >= 0 && c < nr_vertices;
            if (!valid)
                continue;
            Vector triangle[3] = {mesh->vertices[corners[0]]->position,
                                  mesh->vertices[corners[1]]->position,
                                  mesh->vertices[corners[2]]->position};
            voxelize_triangle(triangle);
        }
    }
}

void Voxelizer::voxelize_triangle(const Vector triangle[3])
{
    const int n = width;
    if (n <= 0)
        return;
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(triangle[i].x) || !std::isfinite(triangle[i].y) ||
            !std::isfinite(triangle[i].z))
            return;
    int lo[3], hi[3];
    for (int axis = 0; axis < 3; axis++) {
        double min = component(triangle[0], axis), max = min;
        for (int i = 1; i < 3; i++) {
            double c = component(triangle[i], axis);
            if (c < min)
                min = c;
            if (c > max)
                max = c;
        }
        if (!cell_range(min, max, n, lo[axis], hi[axis]))
            return;
    }

    const float half = 0.51f / n;
    const float half_size[3] = {half, half, half};
    const int64_t nn = int64_t(n) * n;
    unsigned char* grid = voxels->voxels.get();
    for (int x = lo[0]; x <= hi[0]; x++)
        for (int z = lo[2]; z <= hi[2]; z++)
            for (int y = lo[1]; y <= hi[1]; y++) {
                unsigned char& voxel = grid[x * nn + int64_t(z) * n + y];
                if (voxel)
                    continue;
                const float centre[3] = {float((x + 0.5) / n), float((y + 0.5) / n),
                                         float((z + 0.5) / n)};
                // Only set voxels are written: pages the shell never reaches
                // stay untouched.
                if (tri_box_overlap(centre, half_size, triangle))
                    voxel = 1;
            }
}
