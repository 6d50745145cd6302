// The window's own drawing, checked through its captures: shapes, text, the
// perspective and orthographic set-ups after a reshape, the camera setter,
// buffer swaps and the user hooks. Captures read the front buffer, which
// Mesa's software renderer does not update on a swap: frames are drawn into
// the front buffer, and swaps are counted at GLUT instead.
#include "img/Image.h"
#include "math/Vector.h"
#include "ui/GLwindow.h"
#include "ui/check_gl_error.h"

#include "gl_test_support.h"

#include <GL/gl.h>
#include <GL/freeglut.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {
int swaps = 0;
}  // namespace

// Counts the window's swaps (GLwindow's calls bind to this definition of the
// test program) and lets GLUT do them.
extern "C" void glutSwapBuffers()
{
    ++swaps;
    static auto real = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    real();
}

namespace {

struct Box {
    int min_x, min_y, max_x, max_y;
    int width() const { return max_x - min_x + 1; }
    int height() const { return max_y - min_y + 1; }
};

// A 32 x 32 window looking down the z axis at the plane z = 0 (x to the
// right), unlit, drawing in white on black.
class GLwindowDrawingTest : public InTempDir {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GL();
        InTempDir::SetUp();
        std::filesystem::create_directory("capture");
        testing::internal::CaptureStdout();
        window = new GLwindow("drawing", 0, 0, 32, 32);
        testing::internal::GetCapturedStdout();
        GLwindow::lighting_on = 0;
        window->set_camera(Vector(0, 0, 2), Vector(0, 0, 0), Vector(0, 1, 0));
        window->set_ortho_box(-1, -1, 1, 1);
        window->set_perspective(90, 1, 0.1, 10);
    }
    void TearDown() override
    {
        glDrawBuffer(GL_BACK);
        GLwindow::lighting_on = 1;
        GLwindow::use_ortho = 0;
    }

    // Clears the front buffer and sets the matrices, without a swap.
    void begin_frame()
    {
        window->no_swap = 1;
        glDrawBuffer(GL_FRONT);
        window->redraw();
        glColor3f(1, 1, 1);
    }
    Image show_and_capture()
    {
        glFinish();
        return capture();
    }
    Image capture()
    {
        testing::internal::CaptureStdout();
        window->capture_image("shot", "", -1, 1, 0);
        testing::internal::GetCapturedStdout();
        Image image(3);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(image.load_ppm_file("capture/shot.ppm", "", 0));
        testing::internal::GetCapturedStdout();
        return image;
    }
    static bool lit(const Image& image, int x, int y) { return image.pixels[image.get_index(x, y)] != 0; }
    static int lit_count(const Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++)
                n += lit(image, x, y);
        return n;
    }
    static Box box(Image& image)
    {
        Box b;
        image.compute_bounding_box();
        image.get_bounding_box(b.min_x, b.min_y, b.max_x, b.max_y);
        return b;
    }

    GLwindow* window = nullptr;
};

// Shapes of the plane z = 0, seen orthographically: a unit of the box is 16
// pixels.
TEST_F(GLwindowDrawingTest, CirclesAndEllipsesFillTheirExtent)
{
    GLwindow::use_ortho = 1;
    begin_frame();
    window->draw_circle(0, 0, 0.5);
    Image circle = show_and_capture();
    Box b = box(circle);
    EXPECT_NEAR(b.width(), 16, 1);
    EXPECT_NEAR(b.height(), 16, 1);
    EXPECT_NEAR(b.min_x, 8, 1);
    EXPECT_TRUE(lit(circle, 16, 16));                // filled
    EXPECT_FALSE(lit(circle, b.min_x, b.min_y));     // round: the box corners stay dark

    begin_frame();
    window->draw_ellipse(0.5, 0, 0.25, 0.75);
    Image ellipse = show_and_capture();
    b = box(ellipse);
    EXPECT_NEAR(b.width(), 8, 1);
    EXPECT_NEAR(b.height(), 24, 1);
    EXPECT_NEAR(b.min_x, 20, 1);  // centred at x = 0.5
    EXPECT_EQ(check_gl_error("shapes"), 0);
}

// Text goes where the raster position puts it, in HELVETICA 18 with a blank
// after it.
TEST_F(GLwindowDrawingTest, TextStartsAtTheRasterPosition)
{
    GLwindow::use_ortho = 1;
    begin_frame();
    window->set_raster_position(-0.5, -0.5, 0);
    GLwindow::draw_text("I");
    GLint position[4];
    glGetIntegerv(GL_CURRENT_RASTER_POSITION, position);
    Image text = show_and_capture();
    Box b = box(text);
    EXPECT_GE(b.min_x, 8);
    EXPECT_LE(b.max_x, 16);
    EXPECT_GE(b.min_y, 8);
    EXPECT_GT(b.height(), 8);  // an 18-pixel font's capital
    // The raster position moved on by the letter and the blank.
    EXPECT_EQ(position[0], 8 + glutBitmapLength(GLUT_BITMAP_HELVETICA_18,
                                                reinterpret_cast<const unsigned char*>("I ")));
}

// After a reshape the viewport is the new size and captures have it. The
// orthographic set-up keeps a shape's size whatever the distance; the
// perspective one shrinks it with the distance.
TEST_F(GLwindowDrawingTest, ReshapeThenPerspectiveAndOrthographicSetUps)
{
    window->make_current();
    GLwindow::reshape_callback(24, 24);
    EXPECT_EQ(window->width, 24);
    EXPECT_EQ(window->height, 24);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 24);
    EXPECT_EQ(viewport[3], 24);

    struct Case {
        int ortho;
        double distance;
        int pixels;  // the circle's width in the 24-pixel viewport
    } cases[] = {{1, 1.5, 12}, {1, 2.5, 12}, {0, 1, 12}, {0, 2, 6}};  // the box reaches 3 deep
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ortho " << c.ortho << ", distance " << c.distance);
        GLwindow::use_ortho = c.ortho;
        window->set_camera(Vector(0, 0, c.distance), Vector(0, 0, 0), Vector(0, 1, 0));
        begin_frame();
        window->draw_circle(0, 0, 0.5);
        Image image = show_and_capture();
        EXPECT_EQ(image.width, 24);
        EXPECT_NEAR(box(image).width(), c.pixels, 1);
    }
    GLwindow::reshape_callback(32, 32);
}

// The camera setter moves the current camera and loads its view at once:
// seen from behind, right becomes left.
TEST_F(GLwindowDrawingTest, CameraSetterTurnsTheView)
{
    GLwindow::use_ortho = 1;
    begin_frame();
    window->draw_circle(0.5, 0, 0.25);
    Image front = show_and_capture();
    EXPECT_GT(box(front).min_x, 16);

    window->set_camera(Vector(0, 0, -2), Vector(0, 0, 0), Vector(0, 1, 0));
    EXPECT_TRUE(window->cameras.current()->position == Vector(0, 0, -2));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window->draw_circle(0.5, 0, 0.25);  // drawn with the view set_camera loaded
    Image behind = show_and_capture();
    EXPECT_LT(box(behind).max_x, 16);
}

// A redraw swaps (and flushes) unless no_swap is set; a frame drawn into the
// back buffer is not what a capture shows; the user hooks draw nothing.
TEST_F(GLwindowDrawingTest, RedrawsSwapUnlessToldNotTo)
{
    window->no_swap = 0;
    int before = swaps;
    window->redraw();
    EXPECT_EQ(swaps, before + 1);
    window->no_swap = 1;
    window->redraw();
    EXPECT_EQ(swaps, before + 1);
    window->swap_buffers();
    EXPECT_EQ(swaps, before + 2);

    GLwindow::use_ortho = 1;
    begin_frame();
    window->user_hook1();
    window->user_hook2();
    glDrawBuffer(GL_BACK);
    glColor3f(1, 1, 1);
    window->draw_circle(0, 0, 0.5);
    Image front = show_and_capture();
    EXPECT_EQ(lit_count(front), 0);
    glReadBuffer(GL_BACK);
    Image back(32, 32, 3);
    back.read_frame_buffer();
    EXPECT_NEAR(box(back).width(), 16, 1);

    window->set_clear_colour(1, 0, 0);
    begin_frame();
    Image red = show_and_capture();
    EXPECT_EQ(lit_count(red), 32 * 32);
    float r, g, b;
    window->get_clear_colour(r, g, b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    window->set_clear_colour(0, 0, 0);
}

}  // namespace
