#include "geom/SimpleMeshView.h"

#include "geom/Mesh.h"
#include "ui/MyDrawable.h"

#include <GL/gl.h>

#include <iostream>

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
    double_pass = 2;
    draw_faces();
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void SimpleMeshView::set_clip_planes()
{
    glMatrixMode(GL_MODELVIEW);
    if (clip) {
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

// Calls f for each vertex of the face that is drawn: those with an index in
// the list and not flagged.
template <typename F>
void for_each_drawn_vertex(const Mesh& mesh, const Face& face, F f)
{
    const int nr_vertices = int(mesh.vertices.size());
    for (int index : face.vertex_indices) {
        if (index < 0 || index >= nr_vertices)
            continue;
        const Vertex* vertex = mesh.vertices[index];
        if (vertex && !vertex->flag)
            f(vertex);
    }
}

// The number of vertices drawn for the face; the first three in drawn.
int drawn_vertices(const Mesh& mesh, const Face& face, const Vertex* drawn[3])
{
    int count = 0;
    for_each_drawn_vertex(mesh, face, [&](const Vertex* vertex) {
        if (count < 3)
            drawn[count] = vertex;
        count++;
    });
    return count;
}

void send_vertex(const Vertex* vertex)
{
    const Vector& p = vertex->position;
    glVertex3f(float(p.x), float(p.y), float(p.z));
}

void send_polygon(const Mesh& mesh, const Face& face, int lighting)
{
    glBegin(GL_POLYGON);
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
    if (all_faces)
        glGetIntegerv(GL_POLYGON_MODE, modes);
    if (all_faces && modes[0] == GL_FILL && modes[1] == GL_FILL) {
        glCallList(all_faces);
        return;
    }
    for (const Face* face : mesh->faces)
        if (!face->removed)
            send_polygon(*mesh, *face, lighting);
}

unsigned SimpleMeshView::compile_faces(const std::vector<int>& face_indices) const
{
    GLuint list = glGenLists(1);
    if (!list)
        return 0;
    glNewList(list, GL_COMPILE);
    // Filled faces make fragments in no particular order of their own: the
    // depth test keeps the nearest, and the votes add. So triangles can go
    // first, in one batch.
    std::vector<const Face*> polygons;
    if (batch_triangles) {
        glBegin(GL_TRIANGLES);
        for (int f : face_indices) {
            const Face* face = mesh->faces[f];
            const Vertex* drawn[3];
            if (face->removed)
                continue;
            if (drawn_vertices(*mesh, *face, drawn) != 3) {
                polygons.push_back(face);
                continue;
            }
            if (lighting)
                glNormal3f(float(face->normal.x), float(face->normal.y), float(face->normal.z));
            // The renderer makes the triangle (p1, p2, p0) of a 3-vertex
            // polygon; the same order gives the same fragments.
            send_vertex(drawn[1]);
            send_vertex(drawn[2]);
            send_vertex(drawn[0]);
        }
        glEnd();
    } else {
        for (int f : face_indices)
            if (!mesh->faces[f]->removed)
                polygons.push_back(mesh->faces[f]);
    }
    for (const Face* face : polygons)
        send_polygon(*mesh, *face, lighting);
    glEndList();
    return list;
}

void SimpleMeshView::compile()
{
    release();
    std::vector<int> faces(mesh->faces.size());
    for (size_t f = 0; f < faces.size(); f++)
        faces[f] = int(f);
    all_faces = compile_faces(faces);
}

void SimpleMeshView::release()
{
    if (all_faces)
        glDeleteLists(all_faces, 1);
    all_faces = 0;
}

void SimpleMeshView::draw_lists(const unsigned* lists, int count)
{
    set_clip_planes();
    for (int k = 0; k < count; k++)
        glCallList(lists[k]);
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
    if (lighting)
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
    else
        glColor4fv(colour);
}
