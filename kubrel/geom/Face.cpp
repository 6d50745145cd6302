#include "geom/Face.h"

#include <algorithm>
#include <cassert>

Face::Face() : normal(0, 0, 0), center(0, 0, 0)
{
    clear();
}

Face::Face(const Face& other)
    : vertex_indices(other.vertex_indices),
      normal(other.normal),
      plane_offset(other.plane_offset),
      center(0, 0, 0),
      material(other.material),
      removed(other.removed)
{
}

Face::~Face()
{
    clear();
}

void Face::clear()
{
    vertex_indices.clear();
    material = 0;
    removed = 0;
    normal = Vector(0, 0, 0);
}

void Face::add_triangle(int a, int b, int c)
{
    vertex_indices.push_back(a);
    vertex_indices.push_back(b);
    vertex_indices.push_back(c);
}

void Face::flip_orientation()
{
    std::reverse(vertex_indices.begin(), vertex_indices.end());
}

void Face::replace_index(int old_index, int new_index)
{
    auto it = std::find(vertex_indices.begin(), vertex_indices.end(), old_index);
    if (it != vertex_indices.end())
        *it = new_index;
}

int Face::find_index(int v) const
{
    auto it = std::find(vertex_indices.begin(), vertex_indices.end(), v);
    return it == vertex_indices.end() ? 0 : static_cast<int>(it - vertex_indices.begin()) + 1;
}

int Face::third_index(int a, int b) const
{
    for (int i = 0; i < 3; i++) {
        int v = vertex_indices[i];
        if (v != a && v != b)
            return v;
    }
    return -1;
}

int Face::is_below(double level, const VertexList& vertices) const
{
    for (int v : vertex_indices)
        if (!(vertices[v].position.y < level))
            return 0;
    return 1;
}

void Face::compute_area(const VertexList& vertices)
{
    area = 0;
    int n = nr_vertices();
    if (n == 0)
        return;
    // Twice the vector area: the sum of p_i x p_(i-1) around the polygon,
    // independent of the origin for a planar polygon.
    Vector sum(0, 0, 0);
    Vector previous = vertices.position(vertex_indices[n - 1]);
    for (int v : vertex_indices) {
        const Vector p = vertices.position(v);
        sum = sum + p.cross(previous);
        previous = p;
    }
    area = 0.5 * sum.length();
}

void Face::compute_normal(const VertexList& vertices)
{
    if (nr_vertices() < 3 || normal.length() >= 1)
        return;
    const Vector& p0 = vertices[vertex_indices[0]].position;
    const Vector& p1 = vertices[vertex_indices[1]].position;
    const Vector& p2 = vertices[vertex_indices[2]].position;
    normal = (p1 - p0).cross(p2 - p0);
    normal.normalize();
    plane_offset = (-normal).dot(p0);
}

void Face::compute_center(const VertexList& vertices)
{
    center = Vector(0, 0, 0);
    if (vertex_indices.empty())
        return;
    for (int v : vertex_indices)
        center = center + vertices[v].position;
    center = center / nr_vertices();
}

namespace {

// The minimum of Q(s, t) = a s^2 + 2 b s t + c t^2 + 2 d s + 2 e t + f over
// the edge s = 0, t in [0, 1], given the two coefficients of t.
double on_edge(double e, double c)
{
    if (e >= 0)
        return 0;
    if (-e >= c)
        return 1;
    return -e / c;
}

// The minimum over the edge s + t = 1, given the numerator of its unclamped s.
double on_hypotenuse(double numerator, double a, double b, double c)
{
    double denominator = a - 2 * b + c;
    return numerator >= denominator ? 1.0 : numerator / denominator;
}

// Region 2, beyond the corner s = 0, t = 1: the minimum lies on the
// hypotenuse or on the edge s = 0. Swapping the roles of s and t (a with c,
// d with e) gives region 6.
void beyond_corner(double a, double b, double c, double d, double e, double& s, double& t)
{
    double tmp0 = b + d, tmp1 = c + e;
    if (tmp1 > tmp0) {
        s = on_hypotenuse(tmp1 - tmp0, a, b, c);
        t = 1 - s;
    } else {
        s = 0;
        t = tmp1 <= 0 ? 1.0 : on_edge(e, c);
    }
}

}  // namespace

// ALGORITHM: the closest point B + s E0 + t E1 of the triangle minimises the
// quadratic Q(s, t) = a s^2 + 2 b s t + c t^2 + 2 d s + 2 e t + f. Its
// unconstrained minimum (s, t) / det falls into one of seven regions around
// the triangle; outside region 0 the minimum lies on the nearest edge or
// corner and is found by minimising Q along it.
double Face::distance_squared(const Vector& point, const VertexList& vertices) const
{
    assert(nr_vertices() == 3);
    const Vector& base = vertices[vertex_indices[0]].position;
    Vector e0 = vertices[vertex_indices[1]].position - base;
    Vector e1 = vertices[vertex_indices[2]].position - base;
    Vector diff = base - point;
    double a = e0.dot(e0), b = e0.dot(e1), c = e1.dot(e1);
    double d = e0.dot(diff), e = e1.dot(diff), f = diff.dot(diff);
    double det = a * c - b * b;
    double s = b * e - c * d;
    double t = b * d - a * e;

    if (s + t <= det) {
        if (s < 0) {
            if (t < 0 && d < 0) {  // region 4, nearest on t = 0
                t = 0;
                s = on_edge(d, a);
            } else {               // region 3 (or 4 nearest on s = 0)
                s = 0;
                t = on_edge(e, c);
            }
        } else if (t < 0) {        // region 5
            t = 0;
            s = on_edge(d, a);
        } else {                   // region 0, inside
            s /= det;
            t /= det;
        }
    } else if (s < 0) {            // region 2
        beyond_corner(a, b, c, d, e, s, t);
    } else if (t < 0) {            // region 6, region 2 with s and t swapped
        beyond_corner(c, b, a, e, d, t, s);
    } else {                       // region 1
        double numerator = c + e - b - d;
        s = numerator <= 0 ? 0.0 : on_hypotenuse(numerator, a, b, c);
        t = 1 - s;
    }
    return a * s * s + 2 * b * s * t + c * t * t + 2 * d * s + 2 * e * t + f;
}

int Face::contains_2d(const VertexList& vertices, const Vector& point) const
{
    int n = nr_vertices();
    if (n < 3)
        return 0;
    int previous = 0;
    for (int i = 0; i < n; i++) {
        const Vector& p = vertices[vertex_indices[i]].position;
        const Vector& q = vertices[vertex_indices[(i + 1) % n]].position;
        int side = orientation_2d(p, q, point);
        if (side == 0)
            return 1;
        if (i > 0 && side != previous)
            return 0;
        previous = side;
    }
    return 1;
}

std::ostream& operator<<(std::ostream& out, const Face& f)
{
    out << "[";
    for (size_t i = 0; i < f.vertex_indices.size(); i++)
        out << (i ? " " : "") << f.vertex_indices[i];
    return out << "], E[]";
}
