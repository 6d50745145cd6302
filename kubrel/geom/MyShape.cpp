/*
 * Collects triangles in a shape's own lists and copies them into a mesh. Derived triangulate
 * methods use add_vertex and add_face directly to share corners, or add_triangle and add_quad to
 * get fresh ones. Triangulation has to come before add_to_mesh, which copies only what the lists
 * hold by then.
 */
#include "geom/MyShape.h"

#include "geom/Mesh.h"
#include "math/Matrix.h"

#include <cassert>
#include <iostream>

MyShape::~MyShape()
{
    clear();
}

void MyShape::triangulate(int)
{
    std::cout << "Error: calling MyShape::triangulate" << std::endl;
}

int MyShape::add_vertex(const Vector& p)
{
    vertices.emplace_back(p);
    return static_cast<int>(vertices.size()) - 1;
}

void MyShape::add_face(int a, int b, int c)
{
    Face f;
    f.add_triangle(a, b, c);
    faces.push_back(std::move(f));
}

void MyShape::add_triangle(const Vector& a, const Vector& b, const Vector& c)
{
    // Separate statements fix the order of the appends; as arguments of one add_face call they
    // could run in any order.
    int ia = add_vertex(a);
    int ib = add_vertex(b);
    int ic = add_vertex(c);
    add_face(ia, ib, ic);
}

void MyShape::add_quad(const Vector& a, const Vector& b, const Vector& c, const Vector& d)
{
    int ia = add_vertex(a);
    int ib = add_vertex(b);
    int ic = add_vertex(c);
    int id = add_vertex(d);
    add_face(ia, ib, ic);
    add_face(ib, id, ic);
}

void MyShape::add_to_mesh(Mesh* mesh, Matrix* transform, int, int,
                          int def_group, int top_node, int depth)
{
    assert(mesh && transform);
    // Read before the vertices are appended: with 100 already in the mesh, the shape's face (0, 3,
    // 1) becomes (100, 103, 101).
    int base = static_cast<int>(mesh->vertices.size());
    for (auto v : vertices)
        mesh->add_vertex(Vertex(*transform * v.position));
    for (const Face& sf : faces) {
        const IndexList& idx = sf.vertex_indices;
        Face f;
        f.add_triangle(base + idx[0], base + idx[1], base + idx[2]);
        f.def_group = def_group;
        f.top_node = top_node;
        f.depth = depth;
        mesh->add_face(std::move(f));
    }
}

void MyShape::translate(const Vector& offset)
{
    for (auto v : vertices) {
        Vector p = v.position;
        p.set(p.x + offset.x, p.y + offset.y, p.z + offset.z, p.w);
        v.position = p;
    }
}

void MyShape::clear()
{
    vertices.clear();
    faces.clear();
}
