/*
 * Answers questions about one edge and swaps its vertex and face numbers. The geometric methods
 * look positions up by index in the vertex list the caller passes, so results follow vertices that
 * move, and both indices must be valid in that list. replace_vertex and replace_face go through
 * replace_in, which changes a single slot.
 */
#include "geom/Edge.h"

#include <iostream>

Edge::Edge(int vertex1, int vertex2)
    : vertex1(vertex1), vertex2(vertex2), face1(-1), face2(-1), spare1(-1), spare2(-1),
      same_faces(0), sk_flag(0), unused1(0), unused2(0), unused3(0)
{
}

int Edge::connects(int a, int b) const
{
    return (vertex1 == a && vertex2 == b) || (vertex1 == b && vertex2 == a);
}

int Edge::other_vertex(int v) const
{
    return v == vertex1 ? vertex2 : vertex1;
}

// At a border the answer is -1: with faces 7 and -1, other_face(7) gives -1.
int Edge::other_face(int f) const
{
    return f == face1 ? face2 : face1;
}

Vector Edge::vector(const VertexList& vertices) const
{
    return vertices[vertex2].position - vertices[vertex1].position;
}

Vector Edge::midpoint(const VertexList& vertices) const
{
    return (vertices[vertex1].position + vertices[vertex2].position) / 2;
}

double Edge::length(const VertexList& vertices) const
{
    return vector(vertices).length();
}

double Edge::distance_to_point(const VertexList& vertices, const Vector& point, Vector* closest) const
{
    const Vector& p = vertices[vertex1].position;
    const Vector& q = vertices[vertex2].position;
    Vector d = q - p;
    Vector a = point - p;
    // The end tests compare in single precision.
    if (static_cast<float>(a.dot(d)) < 0) {
        if (closest)
            *closest = p;
        return a.length();
    }
    Vector c = point - q;
    if (static_cast<float>(c.dot(d)) > 0) {
        if (closest)
            *closest = q;
        return c.length();
    }
    Vector u = d;
    u.normalize();
    if (closest)
        *closest = p + u * a.dot(u);
    // u has unit length, so the cross product is as long as the perpendicular: for p (0,0,0), q
    // (4,0,0) and point (1,3,0), closest is (1,0,0) and the distance 3.
    return u.cross(a).length();
}

double Edge::dihedral_dot(const VertexList& vertices, const int opposite[2]) const
{
    // The same value as for two sides folded onto each other, but returned without printing.
    if (opposite[1] == -1)
        return -1;
    const Vector& p = vertices[vertex1].position;
    const Vector& q = vertices[vertex2].position;
    Vector n[2] = {Vector(0, 0, 0), Vector(0, 0, 0)};
    for (int k = 0; k < 2; k++) {
        n[k] = (q - p).cross(vertices[opposite[k]].position - q);
        n[k].normalize();
    }
    // Both normals use the same edge direction, so on a flat surface they point opposite ways;
    // negating one gives 1 for flat and -1 for folded shut.
    double result = n[0].dot(-n[1]);
    std::cout << "  dihedral dot: " << result << std::endl;
    return result;
}

namespace {

// Replaces old_value by new_value in the first of the two slots that holds
// it; false when neither does.
bool replace_in(int& first, int& second, int old_value, int new_value)
{
    if (first == old_value)
        first = new_value;
    else if (second == old_value)
        second = new_value;
    else
        return false;
    return true;
}

}  // namespace

void Edge::replace_vertex(int old_vertex, int new_vertex)
{
    if (!replace_in(vertex1, vertex2, old_vertex, new_vertex))
        std::cout << "Edge::replace_vertex(" << old_vertex << ", " << new_vertex
                  << ") error: my vertices are " << vertex1 << " and " << vertex2 << std::endl;
}

// A free slot is filled by replacing -1, face1 first: on a new edge, replace_face(-1, 4) and then
// replace_face(-1, 9) leave faces 4 and 9.
void Edge::replace_face(int old_face, int new_face)
{
    if (!replace_in(face1, face2, old_face, new_face))
        std::cout << "Edge::replace_face(" << old_face << ", " << new_face
                  << ") error: my faces are " << face1 << " and " << face2 << std::endl;
    if (face1 == face2)
        same_faces = 1;
}

std::ostream& operator<<(std::ostream& out, const Edge& e)
{
    if (e.same_faces)
        out << "XXX ";
    if (e.sk_flag)
        out << "SK ";
    return out << "E[" << e.vertex1 << " " << e.vertex2 << "]f[" << e.face1 << " " << e.face2 << "]";
}
