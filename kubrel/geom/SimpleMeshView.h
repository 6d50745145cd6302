#pragma once

#include "math/Vector.h"
#include "ui/View.h"

#include <vector>

class Face;
class Mesh;

// Draws a Mesh with immediate-mode OpenGL: one GL_POLYGON per face that is
// not removed, optionally with its face normal, a line pass in front of the
// filled faces, and a clip box of six clip planes. Sets no colour or
// material: the caller does. Needs a current GL context to draw.
class SimpleMeshView final : public View {
public:
    // mesh is not owned and must outlive the view.
    explicit SimpleMeshView(Mesh* mesh);

    void draw() override;
    // One pass over the faces; enables the clip planes when clip is set.
    void draw_faces();
    // Sets and enables the six clip planes when clip is set.
    void set_clip_planes();
    // Keeps only what lies inside [min, max], in the coordinates the mesh is
    // drawn in.
    void set_clip_box(const Vector& min, const Vector& max);
    void set_pass_colour();

    // Compiled drawing, for views drawn many times over an unchanged mesh.
    // Compiles the listed faces into a new display list and returns its name:
    // faces of three vertices go in one triangle batch, the others as
    // polygons. Removed faces and vertices that would be skipped are left
    // out as draw_faces leaves them out.
    unsigned compile_faces(const std::vector<int>& face_indices) const;
    // Compiles every face into all_faces, which draw and draw_faces then
    // call for filled passes (line passes stay immediate).
    void compile();
    // Frees the display lists made by compile.
    void release();
    // As draw_faces, but calls the given display lists instead of the faces.
    void draw_lists(const unsigned* lists, int count);

    // Whether 3-vertex faces go in one triangle batch (as (p1, p2, p0): the
    // triangle the renderer makes of such a polygon) or each as a polygon.
    bool batch_triangles = true;
    unsigned all_faces = 0;  // display list of compile, 0 = none

    Mesh* mesh;
    int lighting = 1;     // 1 = send each face's normal before its vertices
    int wireframe = 0;    // 1 = lines and flat shading, else fill and smooth
    int double_pass = 0;  // 0 = one pass; else 1 during the line pass, 2 during the fill pass
    int clip = 0;         // 1 = draw_faces sets and enables the six clip planes
    Vector clip_min;
    Vector clip_max;

    // Plane i keeps the points where a x + b y + c z + d >= 0; draw_faces
    // fills in d from the clip box.
    static double clip_planes[6][4];
};
