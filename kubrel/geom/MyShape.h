#pragma once

#include "geom/Face.h"
#include "geom/Vertex.h"
#include "math/Vector.h"

#include <vector>

class Matrix;
class Mesh;

// Base of the tessellators: a primitive turned into triangles in its own
// frame (centred on the origin, y the axis of symmetry), then copied,
// transformed, into a Mesh. The shape holds its own vertex and face records;
// add_to_mesh makes new ones for the mesh.
class MyShape {
public:
    VertexList vertices;
    // Every face holds exactly three indices into vertices.
    FaceList faces;

    MyShape() = default;
    MyShape(const MyShape&) = delete;
    MyShape& operator=(const MyShape&) = delete;
    virtual ~MyShape();

    // Appends the shape's vertices and triangles; a second call appends a
    // second copy. The flag is read by no kind. The base only reports misuse.
    virtual void triangulate(int flag);

    // Three new vertices at a, b, c and the face (a, b, c).
    void add_triangle(const Vector& a, const Vector& b, const Vector& c);
    // Four new vertices and the faces (a, b, c) and (b, d, c).
    void add_quad(const Vector& a, const Vector& b, const Vector& c, const Vector& d);
    // Appends every vertex multiplied by transform (w included) and one face
    // per triangle, its indices offset by the mesh's vertex count before the
    // call, carrying def_group, top_node and depth. material and texture are
    // accepted and not stored. transform must not be null.
    void add_to_mesh(Mesh* mesh, Matrix* transform, int material, int texture,
                     int def_group, int top_node, int depth);
    // Moves every vertex by the offset's x, y and z.
    void translate(const Vector& offset);
    // Empties the vertex and face lists.
    void clear();

protected:
    // Appends a vertex shared by later faces; returns its index.
    int add_vertex(const Vector& p);
    void add_face(int a, int b, int c);
};

// The circle constants the tessellators use.
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;
