#include "voxel/Voxelizer.h"

#include "geom/Mesh.h"
#include "geom/SimpleMeshView.h"
#include "process/exit_program.h"
#include "ui/GLwindow.h"
#include "math/Timer.h"
#include "math/numeric.h"
#include "voxel/SliceTriangles.h"
#include "voxel/Voxels.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

// ALGORITHM: carving and parity voting. The mesh lies in the unit cube; each
// of six orthographic views looks at the cube from one side, with the near
// plane on that side and the far plane on the opposite one.
//
// Carving renders the mesh once per view with the depth test on and reads
// the depth image: along the ray of each pixel, the voxels in front of the
// first surface are outside. A voxel survives when no view saw it in front
// of the surface.
//
// Parity voting moves the near plane through the voxel centres, one slice
// at a time, and draws only what lies behind it, every fragment adding 1 to
// the blue channel. An odd count of surfaces behind a voxel centre says the
// centre is inside, as seen along that ray; a voxel needs three such votes
// out of six directions. Carved voxels enter the vote with 3 already.
//
// The mesh is packed once into triangles. A slice draws only the triangles
// that newly lie wholly behind its plane (into a running count kept across
// slices) and those crossing it (SliceTriangles); a slice with neither is
// the running count, and no count changes outside the pixels the model
// covers, so only those are read.

namespace {

// One side of the cube: where the eye is, what it looks at, and the up vector.
struct ViewSetup {
    const char* axis_line;  // printed before the first view of an axis, or null
    double eye[3], centre[3], up[3];
};

// Carving order; depth map k holds +x, +y, +z, -x, -y, -z for k = 0..5.
const ViewSetup kCarveViews[6] = {
    {"  doing x direction", {1, 0.5, 0.5}, {0.5, 0.5, 0.5}, {0, 0, 1}},
    {nullptr, {0, 0.5, 0.5}, {1, 0.5, 0.5}, {0, 0, 1}},
    {"  doing y direction", {0.5, 1, 0.5}, {0.5, 0, 0.5}, {0, 0, 1}},
    {nullptr, {0.5, 0, 0.5}, {0.5, 1, 0.5}, {0, 0, 1}},
    {"  doing z direction", {0.5, 0.5, 1}, {0.5, 0.5, 0}, {0, 1, 0}},
    {nullptr, {0.5, 0.5, 0}, {0.5, 0.5, 1}, {0, 1, 0}},
};
const int kCarveDepthMap[6] = {0, 3, 1, 4, 2, 5};

// Voting: the same six views, with the voxel axis, the direction image
// columns run in, and whether slice i counts down from the far end.
struct VoteSetup {
    int axis;
    int direction;
    bool from_far_end;  // slice N - 1 - i, else i
};
const VoteSetup kVotes[6] = {
    {0, +1, true}, {0, -1, false}, {1, -1, true}, {1, +1, false}, {2, +1, true}, {2, -1, false},
};

void look_from(const ViewSetup& view)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(view.eye[0], view.eye[1], view.eye[2], view.centre[0], view.centre[1],
              view.centre[2], view.up[0], view.up[1], view.up[2]);
}

// A rectangle of window pixels.
struct PixelRect {
    int x, y, width, height;
};

// The pixels the triangles can cover in the current view and projection:
// their box projected, one pixel wider on each side for rounding. The whole
// window when a corner is not finite; nothing without triangles.
PixelRect covered_pixels(const std::vector<float>& triangles, int n)
{
    if (triangles.empty())
        return {0, 0, 0, 0};
    float lo[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    for (size_t k = 0; k < triangles.size(); k++) {
        const float c = triangles[k];
        if (!std::isfinite(c))
            return {0, 0, n, n};
        lo[k % 3] = std::min(lo[k % 3], c);
        hi[k % 3] = std::max(hi[k % 3], c);
    }
    GLdouble modelview[16], projection[16];
    const GLint viewport[4] = {0, 0, n, n};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    double left = HUGE_VAL, right = -HUGE_VAL, bottom = HUGE_VAL, top = -HUGE_VAL;
    for (int corner = 0; corner < 8; corner++) {
        double x, y, z;
        gluProject(corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1], corner & 4 ? hi[2] : lo[2],
                   modelview, projection, viewport, &x, &y, &z);
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    const auto pixel = [n](double v) { return int(std::clamp(v, 0.0, double(n))); };
    const int x0 = pixel(std::floor(left) - 1), x1 = pixel(std::ceil(right) + 1);
    const int y0 = pixel(std::floor(bottom) - 1), y1 = pixel(std::ceil(top) + 1);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Parity voting of one view, slice by slice from the far end: the running
// count of the triangles left behind, and the window pixels the view's
// triangles can cover (outside them every count stays 0).
class SliceCounter {
public:
    // votes: n x n bytes. Needs the view's modelview in force.
    SliceCounter(SimpleMeshView& view, GLwindow* window, int n, unsigned char* votes)
        : view(view), window(window), n(n), votes(votes), behind(size_t(n) * n, 0)
    {
        std::fill(votes, votes + behind.size(), 0);
        set_slice_projection(n - 1);
        rect = covered_pixels(view.triangles, n);
        pixels.resize(4 * size_t(rect.width) * rect.height);
    }

    // Leaves the counts of slice i in votes, drawing only when the slice
    // has triangles of its own; false while nothing has been drawn (all
    // counts 0).
    bool count(const SliceTriangles& slices, int i)
    {
        const SliceTriangles::Range new_behind = slices.behind(i);
        bool crossing = false;
        slices.for_each_crossing(i, [&](const SliceTriangles::Range&) { crossing = true; });
        if (!new_behind.count && !crossing) {
            // Nothing new: the running count is the slice's.
            if (counted)
                for (int row = 0; row < rect.height; row++)
                    std::copy_n(&behind[at(row)], rect.width, &votes[at(row)]);
            return counted;
        }
        set_slice_projection(i);
        if (window)
            window->clear();
        view.set_clip_planes();
        // Green goes into the running count, blue is this slice's alone.
        glColor3ub(0, 1, 0);
        draw(new_behind);
        glColor3ub(0, 0, 1);
        slices.for_each_crossing(i, draw);
        glFlush();
        glFinish();
        glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (int row = 0; row < rect.height; row++)
            add_slice_counts(&pixels[4 * size_t(rect.width) * row], &behind[at(row)], &votes[at(row)],
                             size_t(rect.width));
        if (window)
            window->swap_buffers();
        counted = true;
        return true;
    }

private:
    // Only what lies behind the plane through the slice's voxel centres.
    void set_slice_projection(int i)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-0.5, 0.5, -0.5, 0.5, SliceTriangles::near_plane(i, n), 1);
    }

    static void draw(const SliceTriangles::Range& range)
    {
        SimpleMeshView::draw_triangles(range.xyz, range.first, range.count);
    }

    // Offset in an n x n image of the first pixel of a row of rect.
    size_t at(int row) const { return size_t(rect.y + row) * n + rect.x; }

    SimpleMeshView& view;
    GLwindow* window;
    const int n;
    unsigned char* votes;
    std::vector<unsigned char> behind;  // n x n running counts
    PixelRect rect;
    std::vector<unsigned char> pixels;  // rect as read: red, green, blue, alpha
    bool counted = false;
};

}  // namespace

Voxelizer::Voxelizer(Voxels* voxels, Mesh* new_mesh, GLwindow* new_window)
    : VoxelFilter(voxels), mesh(new_mesh), window(new_window)
{
    std::cout << "Voxelizer constructor" << std::endl;
    view = new (std::nothrow) SimpleMeshView(mesh);
    if (!view)
        std::cout << "  Error: could not allocate SimpleMeshView class" << std::endl;
}

Voxelizer::~Voxelizer()
{
    delete view;
    delete[] blue_buffer;
}

std::string Voxelizer::get_class_name()
{
    return "Voxelizer";
}

void Voxelizer::read_depth(float* depth_map)
{
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth_map);
}

void Voxelizer::read_blue(unsigned char* blue)
{
    glReadPixels(0, 0, width, height, GL_BLUE, GL_UNSIGNED_BYTE, blue);
}

int Voxelizer::carve_voxelize()
{
    const int n = width;
    assert(view && n <= kMaxDim);
    std::cout << "Voxelizer::carve_voxelize";
    if (dilated)
        std::cout << "  (dilated)";
    std::cout << std::endl;

    if (window)
        window->make_current();
    glViewport(0, 0, n, n);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, 0.5, -0.5, 0.5, 0, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glHint(0x80F0 /* GL_CLIP_VOLUME_CLIPPING_HINT_EXT */, GL_FASTEST);
    // The mesh does not change from here on: it is packed once.
    if (!view->flat)
        view->flatten();

    for (int v = 0; v < 6; v++) {
        if (window)
            window->clear();
        if (kCarveViews[v].axis_line)
            std::cout << kCarveViews[v].axis_line << std::endl;
        look_from(kCarveViews[v]);
        view->draw();
        glFlush();
        glFinish();
        read_depth(depth_maps[kCarveDepthMap[v]]);
        if (window)
            window->swap_buffers();
        if (step) {
            char c;
            std::cin >> c;
        }
    }
    return fill_voxels();
}

int Voxelizer::fill_voxels()
{
    std::cout << "Voxelizer::fill_voxels" << std::endl;
    // Every voxel is written below: only the line of the clear is wanted.
    Voxels::announce_clear();
    const int n = width;
    const int64_t nn = int64_t(n) * n;
    unsigned char* grid = voxels->voxels.get();
    const float* z0 = depth_maps[0];
    const float* z1 = depth_maps[1];
    const float* z2 = depth_maps[2];
    const float* z3 = depth_maps[3];
    const float* z4 = depth_maps[4];
    const float* z5 = depth_maps[5];
    const int grow = dilated ? 1 : 0;

    // A voxel stays when it lies in [end, start) of each of its three lines.
    // The limits are gathered first so that the grid is written once, in
    // memory order (walking a line along x strides a whole slice per voxel).
    std::unique_ptr<int[]> limits(new int[6 * size_t(nn)]);
    int* x_start = limits.get();
    int* x_end = x_start + nn;
    int* y_start = x_end + nn;
    int* y_end = y_start + nn;
    int* z_start = y_end + nn;
    int* z_end = z_start + nn;
    // Along x: map 0 looks from +x (columns +y), map 3 from -x (columns -y).
    for (int z = 0; z < n; z++)
        for (int y = 0; y < n; y++) {
            x_start[z * n + y] = n - round_to_int(n * z0[z * n + y]) + grow;
            x_end[z * n + y] = round_to_int(n * z3[z * n + (n - 1 - y)]) - grow;
        }
    // Along y: map 1 looks from +y (columns -x), map 4 from -y (columns +x).
    for (int x = 0; x < n; x++)
        for (int z = 0; z < n; z++) {
            y_start[x * n + z] = round_to_int(n - n * z1[z * n + (n - 1 - x)]) + grow;
            y_end[x * n + z] = round_to_int(n * z4[z * n + x]) - grow;
        }
    // Along z: map 2 looks from +z (columns +x, rows +y), map 5 from -z (columns -x).
    for (int x = 0; x < n; x++)
        for (int y = 0; y < n; y++) {
            z_start[x * n + y] = round_to_int(n - n * z2[y * n + x]) + grow;
            z_end[x * n + y] = round_to_int(n * z5[y * n + (n - 1 - x)]) - grow;
        }

    for (int x = 0; x < n; x++) {
        const int* zs = &z_start[size_t(x) * n];
        const int* ze = &z_end[size_t(x) * n];
        for (int z = 0; z < n; z++) {
            unsigned char* row = grid + x * nn + int64_t(z) * n;
            const int* xs = &x_start[size_t(z) * n];
            const int* xe = &x_end[size_t(z) * n];
            // The y line's limits are the same along the row.
            const int lo = std::clamp(y_end[size_t(x) * n + z], 0, n);
            const int hi = std::clamp(y_start[size_t(x) * n + z], lo, n);
            std::memset(row, 0, size_t(lo));
            // Non-short-circuit tests, so that the loop runs in vector steps.
            for (int y = lo; y < hi; y++)
                row[y] = (x >= xe[y]) & (x < xs[y]) & (z >= ze[y]) & (z < zs[y]);
            std::memset(row + hi, 0, size_t(n - hi));
        }
    }

    voxels->set_types_from_voxels();
    return 1;
}

void Voxelizer::voxelize(int voting_only)
{
    const int n = width;
    assert(view && n <= kMaxDim);
    Timer timer("voxelize", 0);

    unsigned char* grid = voxels->voxels.get();
    if (!voting_only) {
        carve_voxelize();
        for (int64_t i = 0; i < voxels->size; i++)
            if (grid[i])
                grid[i] = 3;
    }

    std::cout << "Voxelizer::parity_vote_voxelize" << std::endl;
    delete[] blue_buffer;
    blue_buffer = new (std::nothrow) unsigned char[size_t(n) * n];
    if (!blue_buffer) {
        std::cerr << "Assertion failed: blue_buffer, file voxel/Voxelizer, line 78" << std::endl;
        exit_program(1);
    }

    if (window)
        window->make_current();
    glViewport(0, 0, n, n);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    // Every fragment adds 1 to the blue channel: blue counts the surfaces.
    glColor3ub(255, 128, 1);
    view->set_colour((unsigned char)255, (unsigned char)128, (unsigned char)1);
    glDisable(GL_CULL_FACE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_BACK);
    glDisable(GL_DEPTH_TEST);

    if (!view->flat)
        view->flatten();
    for (int v = 0; v < 6; v++) {
        if (kCarveViews[v].axis_line)
            std::cout << kCarveViews[v].axis_line << std::endl;
        look_from(kCarveViews[v]);
        const SliceTriangles slices(view->triangles, kCarveViews[v].eye, kCarveViews[v].centre, n);
        SliceCounter counter(*view, window, n, blue_buffer);
        for (int i = n - 1; i >= 0; i--)
            if (counter.count(slices, i)) {
                const int slice = kVotes[v].from_far_end ? n - 1 - i : i;
                voxels->vote(blue_buffer, kVotes[v].axis, kVotes[v].direction, slice);
            }
    }
    voxels->process_votes();
    voxels->set_types_from_voxels();
    timer.stop();
    std::cout << "Voxelizer::voxelize took " << timer.elapsed << " seconds" << std::endl;
}

void Voxelizer::voxelize()
{
    std::cout << "Voxelizer::voxelize" << std::endl;
    carve_voxelize();
}
