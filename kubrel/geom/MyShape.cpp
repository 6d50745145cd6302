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
    vertices.push_back(new Vertex(p));
    return static_cast<int>(vertices.size()) - 1;
}

void MyShape::add_face(int a, int b, int c)
{
    Face* f = new Face();
    f->add_triangle(a, b, c);
    faces.push_back(f);
}

void MyShape::add_triangle(const Vector& a, const Vector& b, const Vector& c)
{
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
    int base = static_cast<int>(mesh->vertices.size());
    for (const Vertex* v : vertices)
        mesh->add_vertex(new Vertex(*transform * v->position));
    for (const Face* sf : faces) {
        const std::vector<int>& idx = sf->vertex_indices;
        Face* f = new Face();
        f->add_triangle(base + idx[0], base + idx[1], base + idx[2]);
        mesh->add_face(f);
        f->def_group = def_group;
        f->top_node = top_node;
        f->depth = depth;
    }
}

void MyShape::translate(const Vector& offset)
{
    for (Vertex* v : vertices)
        v->translate(offset);
}

void MyShape::clear()
{
    for (Vertex* v : vertices)
        delete v;
    for (Face* f : faces)
        delete f;
    vertices.clear();
    faces.clear();
}
