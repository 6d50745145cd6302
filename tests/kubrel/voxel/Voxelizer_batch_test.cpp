// The graphics-card methods draw the faces as packed triangles, in the order
// that reproduces the renderer's own triangles of a polygon, and voting draws
// most of them once per side rather than once per slice. Both rest on how
// the renderer splits and clips polygons, so the grids are compared with
// those of plain drawing: every face sent as one polygon, every face drawn
// for every slice. Needs an X display.
#include "voxel/Voxelizer.h"

#include "geom/Mesh.h"
#include "geom/SimpleMeshView.h"
#include "ui/GLwindow.h"
#include "voxel/Voxels.h"

#include "gl_test_support.h"
#include "stdout_of.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kDim = 64;

void add_triangle(Mesh& mesh, int a, int b, int c)
{
    Face face;
    face.vertex_indices = {a, b, c};
    mesh.add_face(std::move(face));
}

// A torus of triangles, nu x nv quads each split in two.
void make_torus(Mesh& mesh)
{
    const int nu = 60, nv = 40;
    for (int i = 0; i < nu; i++)
        for (int j = 0; j < nv; j++) {
            double u = 2 * M_PI * i / nu, v = 2 * M_PI * j / nv, w = 1 + 0.35 * std::cos(v);
            mesh.add_vertex(Vertex(Vector(w * std::cos(u), w * std::sin(u), 0.35 * std::sin(v))));
        }
    for (int i = 0; i < nu; i++)
        for (int j = 0; j < nv; j++) {
            int a = i * nv + j, b = (i + 1) % nu * nv + j, c = (i + 1) % nu * nv + (j + 1) % nv,
                d = i * nv + (j + 1) % nv;
            add_triangle(mesh, a, b, c);
            add_triangle(mesh, a, c, d);
        }
}

// Slanted triangles scattered through the cube, from a fixed sequence.
void make_soup(Mesh& mesh)
{
    unsigned state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return ((state >> 8) & 0xffff) / 65535.0;
    };
    for (int t = 0; t < 600; t++) {
        double c[3] = {next(), next(), next()};
        for (int k = 0; k < 3; k++)
            mesh.add_vertex(Vertex(Vector(c[0] + 0.15 * (next() - 0.5), c[1] + 0.15 * (next() - 0.5),
                                              c[2] + 0.15 * (next() - 0.5))));
        add_triangle(mesh, 3 * t, 3 * t + 1, 3 * t + 2);
    }
}

// Triangles with their corners on voxel centres and boundaries, where
// clipped edges and depths meet pixel centres exactly: any difference in how
// a triangle is set up shows there first.
void make_grid_soup(Mesh& mesh)
{
    unsigned state = 99;
    auto next = [&](int range) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % unsigned(range));
    };
    mesh.add_vertex(Vertex(Vector(0, 0, 0)));
    mesh.add_vertex(Vertex(Vector(1, 1, 1)));
    for (int t = 0; t < 2000; t++) {
        for (int k = 0; k < 3; k++)
            mesh.add_vertex(Vertex(Vector(next(2 * kDim) / (2.0 * kDim), next(2 * kDim) / (2.0 * kDim),
                                              next(2 * kDim) / (2.0 * kDim))));
        add_triangle(mesh, 2 + 3 * t, 3 + 3 * t, 4 + 3 * t);
    }
}

// A lumpy ball of triangles, with a quad and a pentagon cap at the poles.
void make_ball(Mesh& mesh)
{
    const int nu = 30, nv = 5 * 9;
    for (int i = 1; i < nu; i++)
        for (int j = 0; j < nv; j++) {
            double th = M_PI * i / nu, ph = 2 * M_PI * j / nv;
            double r = 1 + 0.25 * std::sin(5 * th) * std::cos(3 * ph);
            mesh.add_vertex(Vertex(Vector(1.3 * r * std::sin(th) * std::cos(ph),
                                              r * std::sin(th) * std::sin(ph), 0.8 * r * std::cos(th))));
        }
    for (int i = 0; i + 1 < nu - 1; i++)
        for (int j = 0; j < nv; j++) {
            int a = i * nv + j, b = (i + 1) * nv + j, c = (i + 1) * nv + (j + 1) % nv,
                d = i * nv + (j + 1) % nv;
            add_triangle(mesh, a, b, c);
            add_triangle(mesh, a, c, d);
        }
    // The rings next to the poles closed by fans, one of them a pentagon.
    const int top = mesh.add_vertex(Vertex(Vector(0, 0, 0.8)));
    const int bottom = mesh.add_vertex(Vertex(Vector(0, 0, -0.8)));
    for (int j = 0; j < nv; j += 5) {
        Face face;
        face.vertex_indices = {top, j + 4 < nv ? j + 4 : 0, j + 3, j + 2, j + 1, j};
        mesh.add_face(std::move(face));
        if (j + 5 < nv)
            add_triangle(mesh, top, j, j + 5 < nv ? j + 5 : 0);
        else
            add_triangle(mesh, top, j, 0);
    }
    const int last = (nu - 2) * nv;
    for (int j = 0; j < nv; j++)
        add_triangle(mesh, bottom, last + (j + 1) % nv, last + j);
}

class VoxelizerBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GL();
        stdout_of([&] { window = new GLwindow("batch", 0, 0, kDim, kDim); });
    }

    // The grid of one method.
    std::string voxelize(Mesh& mesh, const std::string& method)
    {
        Voxels grid;
        std::string bytes;
        stdout_of([&] {
            grid.init(kDim, kDim, kDim, 0);
            // Its depth maps are too large for the stack.
            auto voxelizer = std::make_unique<Voxelizer>(&grid, &mesh, window);
            if (method == "carve")
                voxelizer->carve_voxelize();
            else
                voxelizer->voxelize(method == "vote");
            bytes.assign(reinterpret_cast<const char*>(grid.voxels.get()), size_t(grid.size));
        });
        return bytes;
    }

    // Every face as one polygon, in a display list.
    static unsigned compile_polygons(Mesh& mesh)
    {
        SimpleMeshView view(&mesh);
        view.lighting = 0;
        const unsigned list = glGenLists(1);
        glNewList(list, GL_COMPILE);
        view.draw_faces();
        glEndList();
        return list;
    }

    // The window, filled polygons, no lighting.
    void begin_plain()
    {
        window->make_current();
        glViewport(0, 0, kDim, kDim);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_LIGHTING);
    }

    // Carving done plainly: the six depth images of the polygons.
    std::string plain_carve(Mesh& mesh)
    {
        Voxels grid;
        std::string bytes;
        stdout_of([&] {
            grid.init(kDim, kDim, kDim, 0);
            auto voxelizer = std::make_unique<Voxelizer>(&grid, &mesh, window);
            const unsigned polygons = compile_polygons(mesh);
            begin_plain();
            glDisable(GL_BLEND);
            glEnable(GL_DEPTH_TEST);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-0.5, 0.5, -0.5, 0.5, 0, 1);
            // Depth map k holds the view from +x, +y, +z, -x, -y, -z.
            const int kMap[6] = {0, 3, 1, 4, 2, 5};
            for (int s = 0; s < 6; s++) {
                look_from(kSides[s]);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glCallList(polygons);
                glFinish();
                voxelizer->read_depth(voxelizer->depth_maps[kMap[s]]);
            }
            glDeleteLists(polygons, 1);
            voxelizer->fill_voxels();
            bytes.assign(reinterpret_cast<const char*>(grid.voxels.get()), size_t(grid.size));
        });
        return bytes;
    }

    // Parity voting done plainly: every face drawn for every slice, behind
    // a near plane through the slice's voxel centres, from the six sides.
    std::string plain_vote(Mesh& mesh)
    {
        Voxels grid;
        stdout_of([&] { grid.init(kDim, kDim, kDim, 0); });
        const unsigned polygons = compile_polygons(mesh);
        begin_plain();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_DITHER);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glColor3ub(0, 0, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<unsigned char> blue(kDim * kDim);
        for (const Side& side : kSides) {
            look_from(side);
            for (int i = 0; i < kDim; i++) {
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glOrtho(-0.5, 0.5, -0.5, 0.5, (i + 0.5) / kDim, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                glCallList(polygons);
                glFinish();
                glReadPixels(0, 0, kDim, kDim, GL_BLUE, GL_UNSIGNED_BYTE, blue.data());
                grid.vote(blue.data(), side.axis, side.direction, side.from_far_end ? kDim - 1 - i : i);
            }
        }
        glDeleteLists(polygons, 1);
        stdout_of([&] { grid.process_votes(); });
        return std::string(reinterpret_cast<const char*>(grid.voxels.get()), size_t(grid.size));
    }

    // The six sides: where the eye is, what it looks at, the up vector, and
    // where a slice's votes go.
    struct Side {
        double eye[3], centre[3], up[3];
        int axis, direction;
        bool from_far_end;
    };
    static constexpr Side kSides[6] = {
        {{1, .5, .5}, {.5, .5, .5}, {0, 0, 1}, 0, +1, true},
        {{0, .5, .5}, {1, .5, .5}, {0, 0, 1}, 0, -1, false},
        {{.5, 1, .5}, {.5, 0, .5}, {0, 0, 1}, 1, -1, true},
        {{.5, 0, .5}, {.5, 1, .5}, {0, 0, 1}, 1, +1, false},
        {{.5, .5, 1}, {.5, .5, 0}, {0, 1, 0}, 2, +1, true},
        {{.5, .5, 0}, {.5, .5, 1}, {0, 1, 0}, 2, -1, false},
    };

    static void look_from(const Side& side)
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(side.eye[0], side.eye[1], side.eye[2], side.centre[0], side.centre[1], side.centre[2],
                  side.up[0], side.up[1], side.up[2]);
    }

    GLwindow* window = nullptr;
};

void make_model(Mesh& mesh, const std::function<void(Mesh&)>& make)
{
    stdout_of([&] {
        make(mesh);
        mesh.compute_bounding_box(0);
        mesh.normalize(0, 1.0);
    });
}

// The grids hold the same voxels, and some are set.
void expect_same_grid(const std::string& grid, const std::string& expected)
{
    ASSERT_EQ(grid.size(), expected.size());
    size_t differ = 0, set = 0;
    for (size_t i = 0; i < grid.size(); i++) {
        differ += grid[i] != expected[i];
        set += expected[i] != 0;
    }
    EXPECT_GT(set, 0u);
    EXPECT_EQ(differ, 0u);
}

const std::pair<const char*, std::function<void(Mesh&)>> kModels[] = {
    {"torus", make_torus}, {"soup", make_soup}, {"ball", make_ball}, {"grid soup", make_grid_soup}};

// Voting draws most faces once per side rather than once per slice, as
// packed triangles; the grid must be the one of drawing every face as a
// polygon for every slice.
TEST_F(VoxelizerBatchTest, VotingGivesTheGridOfDrawingEveryFaceForEverySlice)
{
    for (const auto& [name, make] : kModels) {
        SCOPED_TRACE(name);
        Mesh mesh("model");
        make_model(mesh, make);
        expect_same_grid(voxelize(mesh, "vote"), plain_vote(mesh));
    }
}

TEST_F(VoxelizerBatchTest, CarvingGivesTheGridOfPolygons)
{
    for (const auto& [name, make] : kModels) {
        SCOPED_TRACE(name);
        Mesh mesh("model");
        make_model(mesh, make);
        expect_same_grid(voxelize(mesh, "carve"), plain_carve(mesh));
    }
}

}  // namespace
