#include "voxel/tri_box_overlap.h"

#include "math/Vector.h"

#include <cmath>

// ALGORITHM: the triangle and the box are disjoint exactly when one of 13
// axes separates their projections: the nine cross products of a triangle
// edge with x, y and z, the box's three face normals, and the triangle's
// normal. The vertices are first moved so the box centre is the origin,
// which makes the box's projection the interval [-rad, rad]. For each
// edge axis two of the three vertices project to the same value, so only
// the other two are projected.

namespace {

enum { X = 0, Y = 1, Z = 2 };

// Projected interval of two values against the box radius.
bool separated(float a, float b, float rad)
{
    float lo = a < b ? a : b;
    float hi = a < b ? b : a;
    return lo > rad || hi < -rad;
}

// Axis e x (1, 0, 0) projects a point v to a v.y - b v.z with a = e.z, b = e.y.
bool axis_x(const float* va, const float* vb, float a, float b, float fa, float fb,
            const float* h)
{
    return separated(a * va[Y] - b * va[Z], a * vb[Y] - b * vb[Z], fa * h[Y] + fb * h[Z]);
}

// Axis e x (0, 1, 0): -a v.x + b v.z with a = e.z, b = e.x.
bool axis_y(const float* va, const float* vb, float a, float b, float fa, float fb,
            const float* h)
{
    return separated(-a * va[X] + b * va[Z], -a * vb[X] + b * vb[Z], fa * h[X] + fb * h[Z]);
}

// Axis e x (0, 0, 1): a v.x - b v.y with a = e.y, b = e.x.
bool axis_z(const float* va, const float* vb, float a, float b, float fa, float fb,
            const float* h)
{
    return separated(a * va[X] - b * va[Y], a * vb[X] - b * vb[Y], fa * h[X] + fb * h[Y]);
}

// The box's face normal on one axis against the triangle's extent there.
bool separated_on_box_axis(const float* v0, const float* v1, const float* v2, int axis,
                           float half)
{
    float lo = std::fmin(v0[axis], std::fmin(v1[axis], v2[axis]));
    float hi = std::fmax(v0[axis], std::fmax(v1[axis], v2[axis]));
    return lo > half || hi < -half;
}

}  // namespace

int plane_box_overlap(const float normal[3], const float vertex[3], const float half_size[3])
{
    float vmin[3], vmax[3];
    for (int q = X; q <= Z; q++) {
        float v = vertex[q];
        if (normal[q] > 0.0f) {
            vmin[q] = -half_size[q] - v;
            vmax[q] = half_size[q] - v;
        } else {
            vmin[q] = half_size[q] - v;
            vmax[q] = -half_size[q] - v;
        }
    }
    float dot_min = normal[X] * vmin[X] + normal[Y] * vmin[Y] + normal[Z] * vmin[Z];
    if (dot_min > 0.0f)
        return 0;
    float dot_max = normal[X] * vmax[X] + normal[Y] * vmax[Y] + normal[Z] * vmax[Z];
    return dot_max >= 0.0f ? 1 : 0;
}

int tri_box_overlap(const float box_center[3], const float half_size[3], const Vector triangle[3])
{
    float v[3][3];
    for (int i = 0; i < 3; i++) {
        v[i][X] = float(triangle[i].x - double(box_center[X]));
        v[i][Y] = float(triangle[i].y - double(box_center[Y]));
        v[i][Z] = float(triangle[i].z - double(box_center[Z]));
    }
    const float* v0 = v[0];
    const float* v1 = v[1];
    const float* v2 = v[2];
    const float* h = half_size;
    float e[3][3];
    for (int q = X; q <= Z; q++) {
        e[0][q] = v1[q] - v0[q];
        e[1][q] = v2[q] - v1[q];
        e[2][q] = v0[q] - v2[q];
    }

    // The nine edge axes. Edge i runs between two vertices, which project
    // alike on its axes; each test projects one of them and the third vertex.
    const float* xy_pair[3][2] = {{v0, v2}, {v0, v2}, {v0, v1}};
    const float* z_pair[3][2] = {{v1, v2}, {v0, v1}, {v1, v2}};
    for (int i = 0; i < 3; i++) {
        const float* ei = e[i];
        float fx = std::fabs(ei[X]), fy = std::fabs(ei[Y]), fz = std::fabs(ei[Z]);
        const float* a = xy_pair[i][0];
        const float* b = xy_pair[i][1];
        if (axis_x(a, b, ei[Z], ei[Y], fz, fy, h) || axis_y(a, b, ei[Z], ei[X], fz, fx, h) ||
            axis_z(z_pair[i][0], z_pair[i][1], ei[Y], ei[X], fy, fx, h))
            return 0;
    }

    for (int q = X; q <= Z; q++)
        if (separated_on_box_axis(v0, v1, v2, q, h[q]))
            return 0;

    float normal[3] = {
        e[0][Y] * e[1][Z] - e[0][Z] * e[1][Y],
        e[0][Z] * e[1][X] - e[0][X] * e[1][Z],
        e[0][X] * e[1][Y] - e[0][Y] * e[1][X],
    };
    return plane_box_overlap(normal, v0, h);
}
