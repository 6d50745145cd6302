// Mesh: the bounding box, the normalization into the unit cube and the
// whole-mesh transformations.
#include "geom/Mesh.h"

#include <iostream>
#include <limits>

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();
// A box coordinate beyond this is taken as garbage and replaced by -1 .. 1.
constexpr double kCoordinateLimit = 1e12;

// Returns a reference, so callers can write a component through it. Any index other than 0 or 1
// gives z.
double& axis(Vector& v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

// fill over the longest side of box d; a side of 0 counts only when all are 0,
// and then (or for NaN sides) the scale is the largest finite double.
double fill_scale(const Vector& d, double fill)
{
    // Box 4 x 2 x 1 with fill 0.95 gives 0.2375, 0.475 and 0.95; the smallest wins, so the longest
    // side ends up at 0.95. The negated test also catches NaN, for which every comparison is
    // false.
    double s = fill / d.x;
    if (!(s < kLargest))
        s = kLargest;
    if (fill / d.y < s)
        s = fill / d.y;
    if (fill / d.z < s)
        s = fill / d.z;
    return s;
}

Matrix translation(const Vector& v)
{
    Matrix m(4);
    m.set_translation(v);
    return m;
}

Matrix scaling(double s)
{
    Matrix m(4);
    m.set_scale(s, s, s);
    return m;
}

}  // namespace

void Mesh::get_bounding_box(Vector& min, Vector& max) const
{
    min = bmin;
    max = bmax;
}

void Mesh::set_bounding_box(const Vector& min, const Vector& max)
{
    bmin = min;
    bmax = max;
    bbox_center = (min + max) / 2;
}

int Mesh::compute_bounding_box(int drop_two_largest)
{
    int out[2];
    // Flags go on vertices, so a corner shared with a remaining face leaves the box too. When one
    // face alone is too large, out names it twice and the marks are simply set again.
    if (drop_two_largest && two_largest_are_too_large(out)) {
        for (int f : out) {
            faces[f].removed = 1;
            for (int v : faces[f].vertex_indices)
                vertices[v].flag = 1;
        }
    }
    // The box starts inside out so that the first counted vertex sets both corners. If no vertex
    // counts, the huge values remain, the range check below turns each axis into -1 .. 1, and the
    // result is 0.
    bmin = Vector(kLargest, kLargest, kLargest);
    bmax = Vector(-kLargest, -kLargest, -kLargest);
    int counted = 0;
    box_out_of_range = false;
    for (auto v : vertices) {
        if (v.flag)
            continue;
        Vector p = v.position;
        for (int i = 0; i < 3; i++) {
            double c = axis(p, i);
            if (c > axis(bmax, i))
                axis(bmax, i) = c;
            if (c < axis(bmin, i))
                axis(bmin, i) = c;
        }
        counted++;
    }
    for (int i = 0; i < 3; i++) {
        double lo = axis(bmin, i), hi = axis(bmax, i);
        // Each axis is judged by itself: a bad x range is replaced while y and z keep their
        // measured values.
        if (lo < -kCoordinateLimit || lo > kCoordinateLimit || hi < -kCoordinateLimit || hi > kCoordinateLimit) {
            std::cout << "Error: bmin/bmax out of range: bmin: " << bmin << ", bmax: " << bmax << std::endl;
            axis(bmin, i) = -1;
            axis(bmax, i) = 1;
            box_out_of_range = true;
        }
    }
    bbox_center = (bmin + bmax) / 2;
    if (counted == 0) {
        std::cout << "Error computing bounding box" << std::endl;
        return 0;
    }
    return 1;
}

// Looks for one or two faces that dwarf the rest and puts their numbers in out, which is
// meaningful only when 1 is returned. Every face's area is recomputed and stored on the way.
int Mesh::two_largest_are_too_large(int out[2])
{
    std::cout << "Mesh::two_largest_are_too_large" << std::endl;
    if (faces.size() < 3) {
        std::cout << "  only " << faces.size() << " faces" << std::endl;
        return 0;
    }
    // The three largest areas, largest first.
    double largest[3] = {-1.0, -1.0, -1.0};
    int index[3] = {-1, -1, -1};
    for (size_t f = 0; f < faces.size(); f++) {
        faces[f].compute_area(vertices);
        double a = faces[f].area;
        // Keeps the three best in order by shifting smaller entries down. The strict comparison
        // leaves the earlier face ahead when areas are equal.
        for (int slot = 0; slot < 3; slot++) {
            if (a > largest[slot]) {
                for (int k = 2; k > slot; k--) {
                    largest[k] = largest[k - 1];
                    index[k] = index[k - 1];
                }
                largest[slot] = a;
                index[slot] = static_cast<int>(f);
                break;
            }
        }
    }
    out[0] = index[0];
    out[1] = index[1];
    // Areas 600, 500 and 1 give 500 / 1 = 500, so both large faces go. Areas 900, 3 and 2 give
    // only 1.5 here, but 900 / 3 = 300 in the next test, so one face goes. The checks for a
    // positive divisor avoid dividing by zero.
    if (largest[2] > 0) {
        double r = largest[1] / largest[2];
        std::cout << "ratio 3 to 2: " << r << std::endl;
        if (r > 100)
            return 1;
    }
    if (largest[1] > 0) {
        double r = largest[0] / largest[1];
        std::cout << "ratio 2 to 1: " << r << std::endl;
        if (r > 100) {
            out[1] = out[0];
            return 1;
        }
    }
    return 0;
}

// Works from bmin and bmax as they stand, so the box must be set first. With center 0 the low
// corner goes to the margin on each axis; otherwise the middle of the box goes to 0.5 on each
// axis. Returns the scale.
double Mesh::normalize(int center, double fill)
{
    std::cout << "  bounding box: " << bmin << " - " << bmax << std::endl;
    Vector d = bmax - bmin;
    int longest = d.max_axis();
    std::cout << "Longest length: " << axis(d, longest) << std::endl;

    double s = fill_scale(d, fill);
    bbox_center = (bmin + bmax) / 2;
    Vector shift1 = center ? -bbox_center : -bmin;
    bbox_center = Vector(0.5, 0.5, 0.5);
    // For fill 0.95 the margin is 0.025. A box from x = 2 to 6 as the longest side has scale
    // 0.2375, so 2 maps to 0.025 and 6 to 0.975.
    double m = center ? 0.5 : (1 - fill) / 2;
    Vector shift2(m, m, m);

    std::cout << "  normalization transform:" << std::endl;
    std::cout << "  (1) translate " << shift1 << ", (2) scale " << s << ", (3) translate [" << shift2.x
              << ", " << shift2.y << ", " << shift2.z << "]" << std::endl;

    // The rightmost factor acts first, which gives the order printed above.
    normalization_transform = translation(shift2) * scaling(s) * translation(shift1);
    transform(normalization_transform);
    compute_face_geometry();
    return s;
}

// The low corner goes to the origin and the longest side becomes 1; shorter sides start at 0 and
// are not centred.
double Mesh::normalize_without_margin()
{
    std::cout << "Mesh::normalize_without_margin" << std::endl;
    std::cout << "  bounding box: " << bmin << " - " << bmax << std::endl;
    double s = fill_scale(bmax - bmin, 1);
    std::cout << "  normalization transform without margin:" << std::endl;
    std::cout << "  (1) translate " << -bmin << ", (2) scale " << s << std::endl;
    normalization_transform = scaling(s) * translation(-bmin);
    transform(normalization_transform);
    compute_face_geometry();
    return s;
}

void Mesh::transform(const Matrix& m)
{
    vertices.transform(m);
}

void Mesh::translate(const Vector& v)
{
    for (auto vertex : vertices)
        vertex.position = Vector(vertex.position) + v;
}

void Mesh::transform_about_center(const Matrix& m)
{
    // The box is measured afresh, and 0 keeps it from removing faces. Neither step between the two
    // translations changes bbox_center, so the second undoes the first.
    compute_bounding_box(0);
    translate(-bbox_center);
    transform(m);
    translate(bbox_center);
}

namespace {

// Applies f to the position and the normal of every vertex.
template <typename F>
void for_positions_and_normals(VertexList& vertices, F f)
{
    // The normals are walked in step with the vertices, one for each in the same order, so the
    // normal array must be as long as the vertex list.
    Vector* normal = vertices.normals_for_writing();
    for (auto v : vertices) {
        Vector p = v.position;
        f(p);
        v.position = p;
        f(*normal++);
    }
}

}  // namespace

void Mesh::rot_xy()
{
    std::cout << "Mesh::rot_xy" << std::endl;
    // A quarter turn about the z axis through the origin: (1, 0, 0) becomes (0, -1, 0).
    for_positions_and_normals(vertices, [](Vector& p) { p.set(p.y, -p.x, p.z, p.w); });
}

void Mesh::rot_yz()
{
    std::cout << "Mesh::rot_yz" << std::endl;
    // A quarter turn about the x axis through the origin: (0, 1, 0) becomes (0, 0, 1).
    for_positions_and_normals(vertices, [](Vector& p) { p.set(p.x, -p.z, p.y, p.w); });
}

void Mesh::flip_x_y()
{
    std::cout << "Mesh::flip_x_y" << std::endl;
    // Swapping two coordinates is a mirror, not a turn: points of the unit cube stay in it, but
    // the corners of each face now run round the other way.
    for_positions_and_normals(vertices, [](Vector& p) { p.set(p.y, p.x, p.z, p.w); });
}

void Mesh::flip_y_z()
{
    std::cout << "Mesh::flip_y_z" << std::endl;
    for_positions_and_normals(vertices, [](Vector& p) { p.set(p.x, p.z, p.y, p.w); });
}

namespace {

// Mirrors every position in the unit cube along one axis (c becomes 1 - c)
// and negates that component of every normal.
void mirror_in_unit_cube(VertexList& vertices, double Vector::*axis)
{
    Vector* normal = vertices.normals_for_writing();
    for (auto v : vertices) {
        Vector p = v.position;
        // Assumes coordinates in 0 .. 1: 0.2 becomes 0.8. The normal is a direction, so it changes
        // sign without the offset of 1.
        p.*axis = 1 - p.*axis;
        v.position = p;
        normal->*axis = -(normal->*axis);
        ++normal;
    }
}

}  // namespace

void Mesh::flip_y()
{
    std::cout << "Mesh::flip_y" << std::endl;
    mirror_in_unit_cube(vertices, &Vector::y);
    normalize(0, 0.95);
}

void Mesh::flip_z()
{
    std::cout << "Mesh::flip_z" << std::endl;
    mirror_in_unit_cube(vertices, &Vector::z);
    normalize(0, 0.95);
}
