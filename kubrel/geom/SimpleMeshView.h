#pragma once

#include "math/Vector.h"
#include "ui/View.h"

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
    // Keeps only what lies inside [min, max], in the coordinates the mesh is
    // drawn in.
    void set_clip_box(const Vector& min, const Vector& max);
    void set_pass_colour();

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
