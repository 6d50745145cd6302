#pragma once

#include "geom/Vertex.h"
#include "math/Vector.h"

#include <ostream>

// A pair of vertex indices with the faces on either side. Plain record of
// eleven ints; the mesh owns it.
struct Edge {
    int vertex1, vertex2;
    int face1, face2;   // -1 = none
    int spare1, spare2; // -1; nothing reads or changes them
    // 1 once replace_face left both face slots equal; printed as "XXX ".
    int same_faces;
    int sk_flag;        // printed as "SK "; set by nothing
    int unused1, unused2, unused3;

    Edge(int vertex1, int vertex2);

    // 1 when the edge joins a and b in either order.
    int connects(int a, int b) const;
    // vertex2 when v is vertex1, else vertex1 (also when v is neither end).
    int other_vertex(int v) const;
    int other_face(int f) const;
    Vector vector(const VertexList& vertices) const;
    Vector midpoint(const VertexList& vertices) const;
    double length(const VertexList& vertices) const;
    // Distance from point to the segment; the nearest point of the segment
    // goes to closest unless it is null.
    double distance_to_point(const VertexList& vertices, const Vector& point, Vector* closest) const;
    // Dot product of the two side normals (the second negated), printed; -1
    // without a second face (opposite[1] == -1). opposite[k] is the vertex of
    // the triangle on side k that is not on the edge.
    double dihedral_dot(const VertexList& vertices, const int opposite[2]) const;
    // Both report an old value the edge does not hold and change nothing then.
    void replace_vertex(int old_vertex, int new_vertex);
    void replace_face(int old_face, int new_face);
};

static_assert(sizeof(Edge) == 11 * sizeof(int));

// Writes ["XXX "]["SK "]"E[" v1 " " v2 "]f[" f1 " " f2 "]" without an end of line.
std::ostream& operator<<(std::ostream& out, const Edge& e);
