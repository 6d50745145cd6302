#include "voxel/Voxelizer.h"

#include "geom/Mesh.h"
#include "voxel/Voxels.h"
#include "voxel/tri_box_overlap.h"

#include <cmath>
#include <utility>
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

// The triangle's plane, for skipping the cells of a line of y that lie too
// far from it for the overlap test to pass (one of the axes that test tries
// is the plane's normal). Worked in double with a margin well above what
// the test's float arithmetic can move the plane by, so no cell the test
// would set is skipped; nearly degenerate triangles, whose normal float
// arithmetic cannot pin down, are not used.
struct PlaneReach {
    bool usable = false;
    double normal[3] = {0, 0, 0};  // unit length
    double offset = 0;             // normal . first corner
    double reach = 0;              // plane distance up to which a cell may overlap

    // The cells [y_lo, y_hi] of the line at (x, z) the plane may reach,
    // narrowed from the range given; false when none.
    bool cells_along_y(int x, int z, int n, int& y_lo, int& y_hi) const
    {
        const double across = normal[0] * ((x + 0.5) / n) + normal[2] * ((z + 0.5) / n) - offset;
        if (std::fabs(normal[1]) * n < 1e-9)
            return std::fabs(across) <= reach;
        // |across + normal.y (y + 0.5) / n| <= reach, solved for y.
        double a = (-reach - across) * n / normal[1] - 0.5;
        double b = (reach - across) * n / normal[1] - 0.5;
        if (a > b)
            std::swap(a, b);
        // One cell more on each side keeps rounding here harmless.
        if (a - 1 > y_lo)
            y_lo = int(std::fmin(std::floor(a) - 1, double(y_hi) + 1));
        if (b + 1 < y_hi)
            y_hi = int(std::fmax(std::ceil(b) + 1, double(y_lo) - 1));
        return y_lo <= y_hi;
    }
};

PlaneReach plane_reach(const Vector triangle[3], const int lo[3], const int hi[3], int n, float half)
{
    PlaneReach plane;
    const double p[3][3] = {{triangle[0].x, triangle[0].y, triangle[0].z},
                            {triangle[1].x, triangle[1].y, triangle[1].z},
                            {triangle[2].x, triangle[2].y, triangle[2].z}};
    double e0[3], e1[3];
    for (int a = 0; a < 3; a++) {
        e0[a] = p[1][a] - p[0][a];
        e1[a] = p[2][a] - p[0][a];
    }
    const double cross[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                             e0[0] * e1[1] - e0[1] * e1[0]};
    const double length = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    const double edges = std::sqrt((e0[0] * e0[0] + e0[1] * e0[1] + e0[2] * e0[2]) *
                                   (e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]));
    // The sine of the corner angle: below this the float normal can turn far.
    if (!(length > 1e-3 * edges) || !std::isfinite(length))
        return plane;
    double extent = 0;  // farthest a tested cell centre lies from the first corner
    for (int a = 0; a < 3; a++) {
        plane.normal[a] = cross[a] / length;
        plane.offset += plane.normal[a] * p[0][a];
        const double d = std::fmax(std::fabs((lo[a] + 0.5) / n - p[0][a]),
                                   std::fabs((hi[a] + 0.5) / n - p[0][a]));
        extent += d * d;
    }
    extent = std::sqrt(extent);
    const double h = half;
    const double sine = length / edges;
    plane.reach = h * (std::fabs(plane.normal[0]) + std::fabs(plane.normal[1]) +
                       std::fabs(plane.normal[2])) +
                  0.05 * h + 1e-5 / sine * (extent + h) + 1e-6;
    plane.usable = std::isfinite(plane.reach) && std::isfinite(plane.offset);
    return plane;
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
    const PlaneReach plane = plane_reach(triangle, lo, hi, n, half);
    for (int x = lo[0]; x <= hi[0]; x++)
        for (int z = lo[2]; z <= hi[2]; z++) {
            int y_lo = lo[1], y_hi = hi[1];
            if (plane.usable && !plane.cells_along_y(x, z, n, y_lo, y_hi))
                continue;
            for (int y = y_lo; y <= y_hi; y++) {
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
}
