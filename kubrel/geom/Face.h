#pragma once

#include "geom/IndexList.h"
#include "geom/Vertex.h"
#include "math/Vector.h"

#include <ostream>
#include <vector>

// A polygon of the mesh, given by indices into the mesh's vertex list; the
// mesh stores faces by value. The geometric operations take that list;
// indices are not tested against it, so every index stored must be valid when
// an operation reads it.
struct Face {
    // The polygon in order; 2 entries = a line segment, 3 = a triangle, 4 = a quad.
    IndexList vertex_indices;
    // Index of the top-level scene node the face came from ("-ignore" removes by it).
    int top_node = 0;
    // Nesting depth of the scene node the face came from.
    int depth = 0;
    // Unit normal of the face plane; (0, 0, 0) until computed.
    Vector normal;
    // d of the plane normal . p + d = 0.
    double plane_offset = 0;
    // Mean of the vertex positions.
    Vector center;
    double area = 0;
    // Index into the mesh's material list.
    int material = 0;
    // Non-zero: drawing, voxelizing and counting skip the face; it stays listed.
    int removed = 0;
    // DEF-name index, or group/segment number, until Mesh::init_face_groups
    // replaces it with the index of the face's FaceGroup.
    int def_group = 0;

    Face();
    // Copies the indices, normal, plane offset, material and removed flag
    // only; the centre is (0, 0, 0) and the rest starts as in Face().
    Face(const Face& other);
    Face& operator=(const Face&) = delete;
    // Moves keep every field.
    Face(Face&& other) noexcept = default;
    Face& operator=(Face&& other) noexcept = default;
    ~Face();

    int nr_vertices() const { return static_cast<int>(vertex_indices.size()); }

    // Empties the indices; material and removed 0; normal (0, 0, 0).
    void clear();
    void add_triangle(int a, int b, int c);
    void flip_orientation();
    // Replaces the first entry equal to old_index; nothing when absent.
    void replace_index(int old_index, int new_index);
    // Position of the first entry equal to v, counted from 1; 0 when absent.
    int find_index(int v) const;
    // The first of the first three entries that is neither a nor b, else -1.
    // The face must have at least three entries.
    int third_index(int a, int b) const;
    // 1 when every vertex lies strictly below level in y (an empty face too).
    int is_below(double level, const VertexList& vertices) const;

    void compute_area(const VertexList& vertices);
    // Computes the normal and plane from the first three vertices, but only
    // while the stored normal is shorter than 1: a normal set earlier survives.
    void compute_normal(const VertexList& vertices);
    void compute_center(const VertexList& vertices);
    // Squared distance from point to this triangle (exactly three indices).
    double distance_squared(const Vector& point, const VertexList& vertices) const;
    // 1 when point lies inside this convex face seen from above (x, y), or on
    // one of its edges.
    int contains_2d(const VertexList& vertices, const Vector& point) const;
};

// The face list of a mesh or a shape.
using FaceList = std::vector<Face, RecordAllocator<Face>>;

// Writes "[" the indices "], E[]" without an end of line.
std::ostream& operator<<(std::ostream& out, const Face& f);
