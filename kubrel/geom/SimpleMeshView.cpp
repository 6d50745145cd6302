/*
 * Draws a mesh either polygon by polygon or from a packed triangle array. draw picks the polygon
 * mode and the number of passes, and draw_faces then places the clip planes and chooses the
 * source. The array is a snapshot taken by flatten: later changes to the mesh do not reach it
 * until flatten runs again, or release returns drawing to the mesh itself.
 */
#include "geom/SimpleMeshView.h"

#include "geom/Mesh.h"
#include "ui/MyDrawable.h"

#include <GL/gl.h>

#include <cassert>
#include <cstdint>
#include <iostream>

// The normals point into the box and stay fixed, while the fourth entries are rewritten from the
// clip box. The table is shared by all views, so each must fill in its own distances before
// handing the planes to GL.
double SimpleMeshView::clip_planes[6][4] = {
    {1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0},
};

SimpleMeshView::SimpleMeshView(Mesh* new_mesh)
    : mesh(new_mesh), clip_min(0, 0, 0), clip_max(0, 0, 0)
{
    std::cout << "SimpleMeshView constructor" << std::endl;
}

void SimpleMeshView::draw()
{
    // With a drawable attached, its setting replaces whatever lighting held before.
    if (drawable)
        lighting = drawable->get_lighting();
    if (wireframe) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glShadeModel(GL_FLAT);
    } else {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_SMOOTH);
    }
    if (double_pass == 0) {
        draw_faces();
        return;
    }
    // Lines first, then the filled faces pushed back so the lines stay visible.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    double_pass = 1;
    draw_faces();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPolygonOffset(1, 1);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The value stays at 2 after draw returns; being non-zero, it makes the next draw run both
    // passes again.
    double_pass = 2;
    draw_faces();
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void SimpleMeshView::set_clip_planes()
{
    glMatrixMode(GL_MODELVIEW);
    if (clip) {
        // A minimum x of 2 gives x - 2 >= 0 and a maximum of 5 gives -x + 5 >= 0, which together
        // keep x from 2 to 5.
        clip_planes[0][3] = -clip_min.x;
        clip_planes[1][3] = clip_max.x;
        clip_planes[2][3] = -clip_min.y;
        clip_planes[3][3] = clip_max.y;
        clip_planes[4][3] = -clip_min.z;
        clip_planes[5][3] = clip_max.z;
        // Taken in the current modelview, so the planes stay fixed to the mesh.
        for (int i = 0; i < 6; i++) {
            glClipPlane(GL_CLIP_PLANE0 + i, clip_planes[i]);
            glEnable(GL_CLIP_PLANE0 + i);
        }
    }
}

namespace {

// Calls f with the position of each vertex of the face that is drawn: those
// with an index in the list and not flagged.
template <typename F>
void for_each_drawn_vertex(const Mesh& mesh, const Face& face, F f)
{
    const int nr_vertices = int(mesh.vertices.size());
    for (int index : face.vertex_indices) {
        if (index < 0 || index >= nr_vertices)
            continue;
        const auto vertex = mesh.vertices[index];
        if (!vertex.flag)
            f(vertex.position);
    }
}

void send_vertex(const Vector& p)
{
    glVertex3f(float(p.x), float(p.y), float(p.z));
}

void send_polygon(const Mesh& mesh, const Face& face, int lighting)
{
    glBegin(GL_POLYGON);
    // GL keeps the current normal until it is changed, so one call before the vertices serves the
    // whole polygon.
    if (lighting)
        glNormal3f(float(face.normal.x), float(face.normal.y), float(face.normal.z));
    for_each_drawn_vertex(mesh, face, send_vertex);
    glEnd();
}

}  // namespace

void SimpleMeshView::draw_faces()
{
    set_clip_planes();
    GLint modes[2] = {GL_FILL, GL_FILL};
    // GL returns two modes, front and back. The array serves only when both are fill, because a
    // line pass over it would also show the inner edges of split polygons.
    if (flat)
        glGetIntegerv(GL_POLYGON_MODE, modes);
    if (flat && modes[0] == GL_FILL && modes[1] == GL_FILL) {
        draw_triangles(triangles.data(), 0, triangles.size() / kFloatsPerTriangle);
        return;
    }
    for (const Face& face : mesh->faces)
        if (!face.removed)
            send_polygon(*mesh, face, lighting);
}

void SimpleMeshView::flatten()
{
    release();
    // Room for every face with all its vertices drawn, so that the array
    // grows once.
    size_t most = 0;
    // Faces of two or fewer indices are left out, as the unsigned subtraction would wrap around
    // for sizes 0 and 1.
    for (const Face& face : mesh->faces)
        if (!face.removed && face.vertex_indices.size() > 2)
            most += face.vertex_indices.size() - 2;
    triangles.reserve(most * kFloatsPerTriangle);
    std::vector<float> corners;
    for (const Face& face : mesh->faces) {
        if (face.removed)
            continue;
        corners.clear();
        for_each_drawn_vertex(*mesh, face, [&](const Vector& p) {
            corners.insert(corners.end(), {float(p.x), float(p.y), float(p.z)});
        });
        const float* p0 = corners.data();
        // Four drawn corners make 12 floats, so j takes 3 and 6, giving (p1, p2, p0) and (p2, p3,
        // p0). Fewer than three corners never enter the loop.
        for (size_t j = 3; j + 6 <= corners.size(); j += 3) {
            triangles.insert(triangles.end(), p0 + j, p0 + j + 6);
            triangles.insert(triangles.end(), p0, p0 + 3);
        }
    }
    flat = true;
}

void SimpleMeshView::release()
{
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    std::vector<float>().swap(triangles);
    flat = false;
}

void SimpleMeshView::draw_triangles(const float* xyz, size_t first, size_t count)
{
    if (count == 0)
        return;
    // GL takes the first vertex and the vertex count as 32-bit signed integers, which limits the
    // range to 715827882 triangles.
    assert(first + count <= size_t(INT32_MAX) / 3);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz);
    glDrawArrays(GL_TRIANGLES, GLint(3 * first), GLsizei(3 * count));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void SimpleMeshView::set_clip_box(const Vector& min, const Vector& max)
{
    std::cout << "SimpleMeshView::set_clip_box" << std::endl;
    clip_min = min;
    clip_max = max;
    clip = 1;
}

void SimpleMeshView::set_pass_colour()
{
    GLfloat colour[4] = {45 / 255.0f, 215 / 255.0f, 0, 0};
    if (double_pass != 0) {
        glDisable(GL_TEXTURE_2D);
        colour[0] = colour[1] = colour[2] = 0;
        colour[3] = 1;
    }
    // With GL lighting on, the surface colour normally comes from the material and not from the
    // current colour, so the flag decides which one is set.
    if (lighting)
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
    else
        glColor4fv(colour);
}
