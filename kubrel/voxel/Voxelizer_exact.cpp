#include "voxel/Voxelizer.h"

#include "geom/Mesh.h"
#include "voxel/Voxels.h"
#include "voxel/tri_box_overlap.h"
#include "process/work_meter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <iostream>

// The exact method: every voxel whose test box (the cell widened by 2%)
// overlaps a triangle of the mesh is set. Faces are split into fans from
// their first vertex. The work per triangle is limited to the voxels whose
// boxes can reach its bounding box, so a triangle on a voxel boundary sets
// the voxels on both sides; a voxel already set is not tested again. A
// triangle whose box holds many grid columns (x, z) visits only the columns
// its projection onto the x-z plane covers, row by row, as a rasteriser
// walks a triangle: a long thin face from a polygon's first corner costs its
// outline, not its box.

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

// The overlap test's 13 axes worked in double for a whole line of y at
// once: on each axis the cells whose centre projects inside [low, high] are
// not separated there. The test itself runs in float; `margin` bounds, with
// room to spare, how far its arithmetic can move a decision, so a cell
// inside every axis by twice the margin overlaps for the test too, a cell
// outside one axis by as much does not, and only the cells in between are
// left to the test. The bounds follow the test's operations: shifted corners
// rounded to float, edges and the normal formed from them, products and sums
// rounded.
class AxisRanges {
public:
    AxisRanges(const Vector triangle[3], const int lo[3], const int hi[3], int n, float half)
        : n_(n)
    {
        const double t[3][3] = {{triangle[0].x, triangle[0].y, triangle[0].z},
                                {triangle[1].x, triangle[1].y, triangle[1].z},
                                {triangle[2].x, triangle[2].y, triangle[2].z}};
        const double h = half;
        // The largest shifted corner coordinate over the cells tested.
        double s = 0;
        for (int q = 0; q < 3; q++) {
            const double c_lo = (lo[q] + 0.5) / n, c_hi = (hi[q] + 0.5) / n;
            for (const auto& corner : t)
                s = std::fmax(s, std::fmax(std::fabs(corner[q] - c_lo), std::fabs(corner[q] - c_hi)));
        }
        s += 1e-6;
        const double u = 1.0 / (1 << 24);
        const double tiny = 1e-30;
        // A float cell centre lies within 2^-25 of its exact (y + 0.5) / n;
        // like the others below, this bound leaves room to spare.
        const double centre_error = 2.0 / (1 << 24);
        const double edge_margin = 128 * u * (s * s + s * h) + tiny;
        const double box_margin = 16 * u * s + tiny;
        const double plane_margin = 2048 * u * s * s * (s + h) + tiny;

        double e[3][3];
        for (int q = 0; q < 3; q++) {
            e[0][q] = t[1][q] - t[0][q];
            e[1][q] = t[2][q] - t[1][q];
            e[2][q] = t[0][q] - t[2][q];
        }
        // The plane first: most lines it rules out end the loop at once.
        const Direction normal = {e[0][1] * e[1][2] - e[0][2] * e[1][1],
                                  e[0][2] * e[1][0] - e[0][0] * e[1][2],
                                  e[0][0] * e[1][1] - e[0][1] * e[1][0]};
        const double at = normal[0] * t[0][0] + normal[1] * t[0][1] + normal[2] * t[0][2];
        const double reach = h * (std::fabs(normal[0]) + std::fabs(normal[1]) + std::fabs(normal[2]));
        add_axis(normal, at - reach, at + reach, plane_margin);
        // Edge axes, with the two corners the test projects on each.
        const int xy_pair[3][2] = {{0, 2}, {0, 2}, {0, 1}};
        const int z_pair[3][2] = {{1, 2}, {0, 1}, {1, 2}};
        for (int i = 0; i < 3; i++) {
            const double* ei = e[i];
            add_projection({0, ei[2], -ei[1]}, t[xy_pair[i][0]], t[xy_pair[i][1]],
                           h * (std::fabs(ei[2]) + std::fabs(ei[1])), edge_margin);
            add_projection({-ei[2], 0, ei[0]}, t[xy_pair[i][0]], t[xy_pair[i][1]],
                           h * (std::fabs(ei[2]) + std::fabs(ei[0])), edge_margin);
            add_projection({ei[1], -ei[0], 0}, t[z_pair[i][0]], t[z_pair[i][1]],
                           h * (std::fabs(ei[1]) + std::fabs(ei[0])), edge_margin);
        }
        for (int q = 0; q < 3; q++) {
            Direction axis = {0, 0, 0};
            axis[q] = 1;
            const double low = std::fmin(t[0][q], std::fmin(t[1][q], t[2][q]));
            const double high = std::fmax(t[0][q], std::fmax(t[1][q], t[2][q]));
            add_axis(axis, low - h, high + h, box_margin);
        }
        for (Axis& axis : axes_) {
            axis.margin += std::fabs(axis.direction[1]) * centre_error;
            for (double v : {axis.direction[0], axis.direction[1], axis.direction[2], axis.low,
                             axis.high, axis.margin, axis.cells_per_unit})
                usable_ = usable_ && std::isfinite(v);
        }
    }

    // False when a bound overflowed: every cell is then left to the test.
    bool usable() const { return usable_; }

    // Narrows [z_lo, z_hi] to the columns of the row at float centre cx that
    // the axes without a y part can let through in line(): it never leaves
    // out a column line() would keep. False when none is left.
    bool row(double cx, int& z_lo, int& z_hi) const
    {
        double lo = z_lo, hi = z_hi;
        for (int i = 0; i < count_ && lo <= hi; i++) {
            const Axis& axis = axes_[i];
            const double dz = axis.direction[2];
            if (axis.direction[1] != 0 || dz == 0)
                continue;
            // Centres cz with low <= dx cx + dz cz <= high, in cell indices,
            // widened by a cell for the float centres and by what the
            // rounding of this arithmetic and line()'s can move.
            const double low = axis.low - 2 * axis.margin, high = axis.high + 2 * axis.margin;
            const double dx_cx = axis.direction[0] * cx;
            const double slack =
                1 + n_ * 1e-14 * (std::fabs(low) + std::fabs(high) + std::fabs(dx_cx) + std::fabs(dz)) / std::fabs(dz);
            double a = ((low - dx_cx) / dz) * n_ - 0.5, b = ((high - dx_cx) / dz) * n_ - 0.5;
            if (a > b)
                std::swap(a, b);
            a -= slack;
            b += slack;
            if (!(a <= b))  // not a number: no bound from this axis
                continue;
            lo = std::max(lo, std::ceil(a));
            hi = std::min(hi, std::floor(b));
        }
        if (lo > hi)
            return false;
        z_lo = int(lo);
        z_hi = int(hi);
        return true;
    }

    // For the line at float centres cx, cz: cells [sure_lo, sure_hi] overlap,
    // cells outside [maybe_lo, maybe_hi] do not (both clipped to [y_lo, y_hi]).
    // False when no cell may overlap.
    bool line(double cx, double cz, int y_lo, int y_hi, int& sure_lo, int& sure_hi, int& maybe_lo,
              int& maybe_hi) const
    {
        double sure[2] = {double(y_lo), double(y_hi)};
        double maybe[2] = {double(y_lo), double(y_hi)};
        for (const Axis& axis : axes_) {
            const double fixed = axis.direction[0] * cx + axis.direction[2] * cz;
            const double dy = axis.direction[1];
            if (dy == 0) {
                if (fixed < axis.low - 2 * axis.margin || fixed > axis.high + 2 * axis.margin)
                    return false;
                if (fixed < axis.low + 2 * axis.margin || fixed > axis.high - 2 * axis.margin)
                    sure[0] = 1, sure[1] = 0;
                continue;
            }
            // Cells y whose centre projection fixed + dy (y + 0.5) / n lies in [a, b].
            // Cells y whose centre projection fixed + dy (y + 0.5) / n lies in
            // [a, b], rounded inward: the margins dwarf the rounding here.
            auto cells = [&](double a, double b, double range[2]) {
                if (a > b) {
                    range[0] = 1, range[1] = 0;
                    return;
                }
                double y0 = (a - fixed) * axis.cells_per_unit - 0.5;
                double y1 = (b - fixed) * axis.cells_per_unit - 0.5;
                if (y0 > y1)
                    std::swap(y0, y1);
                range[0] = std::max(range[0], std::ceil(y0));
                range[1] = std::min(range[1], std::floor(y1));
            };
            cells(axis.low - 2 * axis.margin, axis.high + 2 * axis.margin, maybe);
            if (maybe[0] > maybe[1])
                return false;
            cells(axis.low + 2 * axis.margin, axis.high - 2 * axis.margin, sure);
        }
        maybe_lo = int(maybe[0]);
        maybe_hi = int(maybe[1]);
        if (sure[0] > sure[1]) {
            sure_lo = 1;
            sure_hi = 0;
        } else {
            sure_lo = int(sure[0]);
            sure_hi = int(sure[1]);
        }
        return true;
    }

private:
    using Direction = std::array<double, 3>;

    struct Axis {
        Direction direction;
        double low, high;  // the cell centre's projection when not separated
        double margin;
        double cells_per_unit;  // n / direction[1]
    };

    void add_projection(const Direction& axis, const double* a, const double* b, double radius,
                        double margin)
    {
        const double pa = axis[0] * a[0] + axis[1] * a[1] + axis[2] * a[2];
        const double pb = axis[0] * b[0] + axis[1] * b[1] + axis[2] * b[2];
        add_axis(axis, std::fmin(pa, pb) - radius, std::fmax(pa, pb) + radius, margin);
    }

    void add_axis(const Direction& direction, double low, double high, double margin)
    {
        axes_[count_++] =
            Axis{direction, low, high, margin, direction[1] != 0 ? n_ / direction[1] : 0};
    }

    int n_;
    Axis axes_[13];
    int count_ = 0;
    bool usable_ = true;
};

// The cells of a grid of n whose test boxes can meet the triangle's
// bounding box; false when none can or a corner is not finite.
bool cell_box(const Vector triangle[3], int n, int lo[3], int hi[3])
{
    if (n <= 0)
        return false;
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(triangle[i].x) || !std::isfinite(triangle[i].y) ||
            !std::isfinite(triangle[i].z))
            return false;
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
            return false;
    }
    return true;
}

// Boxes of more columns than this are walked row by row: below it, working
// out a row's columns costs about what testing the few it leaves out does.
const int64_t kRowWalkColumns = 16;

// Calls visit(x, z_lo, z_hi) for each row x of the columns a triangle
// visits, given its cell box [lo, hi] and its ranges; returns the number of
// columns visited.
template <class Visit>
int64_t for_each_row(const AxisRanges& ranges, const int lo[3], const int hi[3], int n, Visit visit)
{
    const bool walk = ranges.usable() && int64_t(hi[0] - lo[0] + 1) * (hi[2] - lo[2] + 1) > kRowWalkColumns;
    int64_t columns = 0;
    for (int x = lo[0]; x <= hi[0]; x++) {
        int z_lo = lo[2], z_hi = hi[2];
        if (walk && !ranges.row(float((x + 0.5) / n), z_lo, z_hi))
            continue;
        columns += z_hi - z_lo + 1;
        visit(x, z_lo, z_hi);
    }
    return columns;
}

// Testing a grid column of a triangle costs this, in units of the work meter.
const int64_t kUnitsPerColumn = 32;
// Columns counted between draws from the meter: a few milliseconds of rows.
const int64_t kColumnsPerDraw = int64_t(1) << 20;

}  // namespace

void Voxelizer::exact_voxelize()
{
    std::cout << "Voxelizer::exact_voxelize" << std::endl;
    // The columns every triangle will visit, drawn from the work meter before
    // the first is tested, in steps: a mesh far past the budget is refused
    // before all its rows are worked out. Small boxes are taken whole, as
    // voxelize_triangle takes them, with no ranges worked out.
    const int n = width;
    int64_t columns = 0;
    for_each_triangle([&](const Vector triangle[3]) {
        int lo[3], hi[3];
        if (!cell_box(triangle, n, lo, hi))
            return;
        const int64_t box = int64_t(hi[0] - lo[0] + 1) * (hi[2] - lo[2] + 1);
        if (box <= kRowWalkColumns)
            columns += box;
        else
            columns += for_each_row(AxisRanges(triangle, lo, hi, n, 0.51f / n), lo, hi, n, [](int, int, int) {});
        if (columns >= kColumnsPerDraw) {
            charge_grid_work(columns * kUnitsPerColumn, "grid columns to test");
            columns = 0;
        }
    });
    charge_grid_work(columns * kUnitsPerColumn, "grid columns to test");
    for_each_triangle([this](const Vector triangle[3]) { voxelize_triangle(triangle); });
}

template <class Visit>
void Voxelizer::for_each_triangle(Visit visit) const
{
    const int nr_vertices = int(mesh->vertices.size());
    for (const Face& face : mesh->faces) {
        if (face.removed)
            continue;
        const IndexList& indices = face.vertex_indices;
        const int k = int(indices.size());
        for (int j = 1; j + 1 < k; j++) {
            int corners[3] = {indices[0], indices[j], indices[j + 1]};
            bool valid = true;
            for (int c : corners)
                valid = valid && c >= 0 && c < nr_vertices;
            if (!valid)
                continue;
            Vector triangle[3] = {mesh->vertices[corners[0]].position,
                                  mesh->vertices[corners[1]].position,
                                  mesh->vertices[corners[2]].position};
            visit(triangle);
        }
    }
}

void Voxelizer::voxelize_triangle(const Vector triangle[3])
{
    const int n = width;
    int lo[3], hi[3];
    if (!cell_box(triangle, n, lo, hi))
        return;

    const float half = 0.51f / n;
    const float half_size[3] = {half, half, half};
    const int64_t nn = int64_t(n) * n;
    unsigned char* grid = voxels->voxels.get();
    const AxisRanges ranges(triangle, lo, hi, n, half);
    for_each_row(ranges, lo, hi, n, [&](int x, int z_lo, int z_hi) {
        for (int z = z_lo; z <= z_hi; z++) {
            const float cx = float((x + 0.5) / n), cz = float((z + 0.5) / n);
            int sure_lo = 1, sure_hi = 0, y_lo = lo[1], y_hi = hi[1];
            if (ranges.usable() && !ranges.line(cx, cz, lo[1], hi[1], sure_lo, sure_hi, y_lo, y_hi))
                continue;
            // Only set voxels are written: pages the shell never reaches
            // stay untouched.
            unsigned char* line = grid + x * nn + int64_t(z) * n;
            // Sure cells are written without a look: stores do not wait for
            // the grid's cache misses.
            for (int y = y_lo; y <= y_hi; y++) {
                if (y >= sure_lo && y <= sure_hi) {
                    line[y] = 1;
                    continue;
                }
                if (line[y])
                    continue;
                const float centre[3] = {cx, float((y + 0.5) / n), cz};
                if (tri_box_overlap(centre, half_size, triangle))
                    line[y] = 1;
            }
        }
    });
}
