#pragma once

#include "geom/RecordAllocator.h"
#include "math/Vector.h"

#include <cstddef>
#include <ostream>
#include <vector>

// A mesh point. Plain record, stored by value in the mesh's vertex list and
// referred to by its index there.
struct Vertex {
    Vector position;
    // Per-vertex normal, (0, 0, 0) unless a caller sets it; turned with the
    // position by the mesh rotations and flips.
    Vector normal;
    // 1 = left out of the bounding box and of drawing (the vertex belongs to
    // a face dropped as far too large); 0 otherwise.
    int flag;

    Vertex();
    explicit Vertex(const Vector& p);  // position copied with its w
    Vertex(double x, double y, double z);

    // Adds v's x, y and z to the position; w stays.
    void translate(const Vector& v);
    Vertex& clear_flag();
};

static_assert(offsetof(Vertex, normal) == sizeof(Vector) && offsetof(Vertex, flag) == 2 * sizeof(Vector));

// The vertex list every face and edge operation looks positions up in.
using VertexList = std::vector<Vertex, RecordAllocator<Vertex>>;

// Writes "V[" position "]" without an end of line.
std::ostream& operator<<(std::ostream& out, const Vertex& v);
