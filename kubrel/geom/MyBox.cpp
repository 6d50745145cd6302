/*
 * Builds a box as eight corners shared by twelve triangles, each corner at plus or minus half the
 * extents.
 */
#include "geom/MyBox.h"

MyBox::~MyBox()
{
    clear();
}

void MyBox::triangulate(int)
{
    double hx = size.x / 2, hy = size.y / 2, hz = size.z / 2;
    // Faces count from the list's present end: after 8 existing vertices, this box uses indices 8
    // to 15.
    int base = static_cast<int>(vertices.size());
    add_vertex(Vector(-hx, -hy, -hz));
    add_vertex(Vector(hx, -hy, -hz));
    add_vertex(Vector(hx, hy, -hz));
    add_vertex(Vector(-hx, hy, -hz));
    add_vertex(Vector(-hx, -hy, hz));
    add_vertex(Vector(hx, -hy, hz));
    add_vertex(Vector(hx, hy, hz));
    add_vertex(Vector(-hx, hy, hz));
    static const int kFaces[12][3] = {
        {0, 3, 1}, {1, 3, 2}, {0, 5, 4}, {0, 1, 5}, {0, 4, 3}, {3, 4, 7},
        {3, 7, 6}, {3, 6, 2}, {1, 6, 5}, {1, 2, 6}, {5, 7, 4}, {5, 6, 7},
    };
    for (const auto& f : kFaces)
        add_face(base + f[0], base + f[1], base + f[2]);
}
