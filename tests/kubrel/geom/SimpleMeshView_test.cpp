// SimpleMeshView draws into a GLUT window; these need an X display.
#include "geom/SimpleMeshView.h"

#include "geom/Mesh.h"

#include "gl_test_support.h"

#include <GL/gl.h>
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <vector>

namespace {

const int kSize = 16;  // window pixels per side; the view shows [0, 1]^2

// Adds a square face [x0, x1] x [y0, y1] at z = 0.5.
int add_square(Mesh& mesh, double x0, double y0, double x1, double y1)
{
    Face face;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
        face.vertex_indices.push_back(mesh.add_vertex(Vertex(Vector(x, y, 0.5))));
    return mesh.add_face(std::move(face));
}

class SimpleMeshViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GL();
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH | GLUT_RGBA);
        glutInitWindowSize(kSize, kSize);
        window = glutCreateWindow("view");
        // Looking down -z at the unit square; each fragment adds 1 to blue.
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_DITHER);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glColor3ub(0, 0, 1);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        std::cout.rdbuf(quiet.rdbuf());
    }
    void TearDown() override
    {
        std::cout.rdbuf(old_cout);
        if (window)
            glutDestroyWindow(window);
    }

    // Blue counts of the back buffer, row 0 at the bottom.
    std::vector<unsigned char> blue()
    {
        glFinish();
        std::vector<unsigned char> pixels(kSize * kSize);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kSize, kSize, GL_BLUE, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static unsigned char at(const std::vector<unsigned char>& pixels, int col, int row)
    {
        return pixels[row * kSize + col];
    }

    int window = 0;
    std::ostringstream quiet;
    std::streambuf* old_cout = std::cout.rdbuf();
};

// Face by face and from the packed triangles alike.
TEST_F(SimpleMeshViewTest, SkipsRemovedFacesAndFlaggedVertices)
{
    Mesh mesh("squares");
    add_square(mesh, 0, 0, 0.25, 0.25);
    mesh.faces[add_square(mesh, 0.25, 0, 0.5, 0.25)].removed = 1;
    mesh.faces[add_square(mesh, 0.5, 0, 0.75, 0.25)].removed = 1;
    add_square(mesh, 0.75, 0, 1, 0.25);
    // The last face loses its top right corner: a triangle below the diagonal.
    int last = add_square(mesh, 0, 0.5, 0.5, 1);
    mesh.vertices[mesh.faces[last].vertex_indices[2]].flag = 1;

    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "packed" : "faces");
        glClear(GL_COLOR_BUFFER_BIT);
        SimpleMeshView view(&mesh);
        if (flat) {
            view.flatten();
            // Two squares of two triangles and the triangle left of the last.
            EXPECT_EQ(view.triangles.size(), 5u * SimpleMeshView::kFloatsPerTriangle);
        }
        view.draw();
        std::vector<unsigned char> pixels = blue();
        EXPECT_EQ(at(pixels, 1, 1), 1);
        EXPECT_EQ(at(pixels, 5, 1), 0);
        EXPECT_EQ(at(pixels, 9, 1), 0);
        EXPECT_EQ(at(pixels, 14, 1), 1);
        EXPECT_EQ(at(pixels, 1, 9), 1);   // below the diagonal of the last face
        EXPECT_EQ(at(pixels, 6, 14), 0);  // above it
    }
}

TEST_F(SimpleMeshViewTest, DoublePassDrawsLinesThenFill)
{
    Mesh mesh("square");
    add_square(mesh, 0.25, 0.25, 0.75, 0.75);
    SimpleMeshView view(&mesh);
    view.double_pass = 1;
    view.draw();
    std::vector<unsigned char> pixels = blue();
    EXPECT_EQ(at(pixels, 8, 8), 1);  // inside: the fill only
    int on_edges = 0;
    for (unsigned char count : pixels)
        on_edges += count == 2;
    EXPECT_GT(on_edges, 0);  // the outline was drawn as well
    EXPECT_EQ(view.double_pass, 2);
}

TEST_F(SimpleMeshViewTest, ClipBoxDropsWhatLiesOutside)
{
    Mesh mesh("square");
    add_square(mesh, 0, 0, 1, 1);
    SimpleMeshView view(&mesh);
    view.set_clip_box(Vector(0.25, 0.25, 0.25), Vector(0.75, 0.75, 0.75));
    view.draw();
    for (int i = 0; i < 6; i++)
        glDisable(GL_CLIP_PLANE0 + i);
    std::vector<unsigned char> pixels = blue();
    EXPECT_EQ(at(pixels, 8, 8), 1);
    EXPECT_EQ(at(pixels, 2, 8), 0);
    EXPECT_EQ(at(pixels, 8, 13), 0);
    int drawn = 0;
    for (unsigned char count : pixels)
        drawn += count;
    EXPECT_EQ(drawn, 8 * 8);
}

}  // namespace
