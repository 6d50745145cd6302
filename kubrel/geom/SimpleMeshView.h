#pragma once

#include "math/Vector.h"
#include "ui/View.h"

#include <cstddef>
#include <vector>

struct Face;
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

    // Filled drawing from packed arrays, for views drawn many times over an
    // unchanged mesh. flatten packs the faces draw_faces draws into
    // triangles, 9 floats (three corners) each: a face of k drawn vertices
    // p0 .. p(k-1) becomes the triangles (p(j+1), p(j+2), p0), j = 0 .. k-3,
    // the ones the renderer makes of such a polygon, so the fragments are
    // the same. Afterwards draw and draw_faces draw filled passes from the
    // arrays (line passes stay face by face).
    void flatten();
    // Frees the arrays; drawing goes face by face again.
    void release();
    // Draws triangles [first, first + count) of a packed array (9 floats a
    // triangle) as one batch. Needs a current GL context.
    static void draw_triangles(const float* xyz, size_t first, size_t count);

    static constexpr int kFloatsPerTriangle = 9;
    // Packed by flatten; the order of the triangles carries no meaning, so
    // callers may reorder them. Empty and flat = false until flatten.
    std::vector<float> triangles;
    bool flat = false;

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
