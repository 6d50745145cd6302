/*
 * Opens a real window for each GLwindowTest case and checks its registration, GL error reports,
 * capture file names, boundary marking and the reading of the frame buffer into an image. SetUp
 * keeps what the constructor prints in gl_info, which the first test examines. The tests share
 * GLUT's current window and the static window_list, so they count on the newest window being both
 * current and last in the list. The ViewTest cases use neither the fixture nor a window.
 */
#include "img/Image.h"
#include "ui/GLwindow.h"
#include "ui/MyDrawable.h"
#include "ui/View.h"
#include "ui/check_gl_error.h"

#include "gl_test_support.h"

#include <GL/gl.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// One window per test; GLUT windows stay open until the process ends.
class GLwindowTest : public InTempDir {
protected:
    void SetUp() override
    {
        // On a skip the macro returns from SetUp, so no window is made and the test body does not
        // run.
        SKIP_WITHOUT_GL();
        InTempDir::SetUp();
        testing::internal::CaptureStdout();
        window = new GLwindow("test", 0, 0, 32, 24);
        gl_info = testing::internal::GetCapturedStdout();
    }

    GLwindow* window = nullptr;
    std::string gl_info;
};

TEST_F(GLwindowTest, OpensRegisteredAndCurrentWithDefaults)
{
    EXPECT_EQ(gl_info.rfind("Graphics card and driver information:\nVendor:   ", 0), 0u);
    EXPECT_NE(gl_info.find("\nRenderer: "), std::string::npos);
    EXPECT_NE(gl_info.find("\nVersion:  "), std::string::npos);
    EXPECT_EQ(GLwindow::window_list.back(), window);
    EXPECT_EQ(GLwindow::find_current_window(), window);
    EXPECT_DOUBLE_EQ(window->aspect, 32.0 / 24);
    EXPECT_EQ(window->get_lighting(), 1);
    const Camera* camera = window->cameras.current();
    EXPECT_TRUE(camera->position == Vector(1, 1, 0.25));
    EXPECT_TRUE(camera->up == Vector(0, 0, 1));
    GLint bits[2] = {0, 0};
    glGetIntegerv(GL_BLUE_BITS, &bits[0]);
    glGetIntegerv(GL_DEPTH_BITS, &bits[1]);
    EXPECT_GE(bits[0], 8);
    EXPECT_GT(bits[1], 0);
}

TEST_F(GLwindowTest, WindowNotMadeByTheClassIsNotFound)
{
    // glutCreateWindow makes the new window current, so the lookup meets a window that no GLwindow
    // owns.
    glutInitWindowSize(16, 16);
    int other = glutCreateWindow("other");
    EXPECT_EQ(GLwindow::find_current_window(), nullptr);
    glutDestroyWindow(other);
}

TEST_F(GLwindowTest, GLErrorsAreReportedOncePerCall)
{
    EXPECT_EQ(check_gl_error("tag"), 0);
    // The error stays pending in GL until it is read. The first check reads and so clears it,
    // which is why the second returns 0.
    glEnable(0xFFFF);  // not a capability
    testing::internal::CaptureStderr();
    EXPECT_EQ(check_gl_error("tag"), 1);
    EXPECT_EQ(check_gl_error("tag"), 0);
    // A negative width raises GL_INVALID_VALUE; with a null tag the message has no prefix.
    glLineWidth(-1);
    EXPECT_EQ(check_gl_error(nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tag GL Error: Invalid enum\nGL Error: Invalid value\n");
}

TEST_F(GLwindowTest, CaptureFileNames)
{
    // Captures land here whatever folder the name gives: "shots/frame" keeps only its last part,
    // and no shots folder is needed.
    std::filesystem::create_directory("capture");
    struct Case {
        int number;
        int type;
        const char* file;  // written, or null
    };
    // Numbers are padded to four digits, longer ones are kept whole, and -1 leaves the number out.
    // Type 1 gives .ppm and type 2 .pgm.
    const Case cases[] = {
        {7, 1, "capture/frame_0007.ppm"},
        {12345, 1, "capture/frame_12345.ppm"},
        {-1, 2, "capture/frame.pgm"},
        {3, 0, nullptr},  // JPEG is refused
        {4, 3, nullptr},  // unknown type
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        window->capture_image("shots/frame", "", c.number, c.type, 0);
        std::string out = testing::internal::GetCapturedStdout();
        if (c.file) {
            EXPECT_TRUE(std::filesystem::exists(c.file)) << c.file << "\n" << out;
        }
        if (c.type == 3) {
            EXPECT_NE(out.find("  error: unknown filetype [3]\n"), std::string::npos) << out;
        }
    }
    // Five calls leave three files: the two refused types must not create even an empty one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("capture"),
                            std::filesystem::directory_iterator()),
              3);
}

TEST_F(GLwindowTest, FindBoundaryKeepsPixelsWithAnEmptyNeighbour)
{
    // A 3 x 3 block in the 32 x 24 window image: all but its centre is boundary.
    std::vector<unsigned char> pixels(32 * 24 * 3, 0);
    // Only the first of a pixel's three bytes is set, which is enough for the pixel to count as
    // filled.
    for (int row = 5; row < 8; row++)
        for (int col = 5; col < 8; col++)
            pixels[(row * 32 + col) * 3] = 9;
    testing::internal::CaptureStdout();
    window->find_boundary(pixels.data(), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  found 8 boundary pixels\n");
    int set = 0;
    for (unsigned char byte : pixels)
        set += byte == 255;
    // Each boundary pixel gets 255 in all three bytes, 24 in total. The centre at row 6, column 6
    // has no empty neighbour and goes from 9 to 0.
    EXPECT_EQ(set, 8 * 3);
    EXPECT_EQ(pixels[(6 * 32 + 6) * 3], 0);
    EXPECT_EQ(pixels[(5 * 32 + 5) * 3 + 2], 255);
}

TEST(ViewTest, ColourFromBytes)
{
    View view;
    view.set_colour((unsigned char)255, (unsigned char)128, (unsigned char)1);
    EXPECT_FLOAT_EQ(view.colour[0], 1.0f);
    EXPECT_FLOAT_EQ(view.colour[1], 128 / 255.0f);
    EXPECT_FLOAT_EQ(view.colour[2], 1 / 255.0f);
}

TEST(ViewTest, RedrawGoesToTheDrawableItIsShownIn)
{
    struct Counting : MyDrawable {
        int redraws = 0;
        void redraw() override { redraws++; }
    } drawable;
    View view;
    view.redraw();  // shown nowhere: nothing to redraw
    view.drawable = &drawable;
    view.redraw();
    view.redraw();
    // Two of the three calls came after the drawable was set.
    EXPECT_EQ(drawable.redraws, 2);
}

// The image takes the current read buffer, bottom row first, in 1, 3 or 4
// bytes per pixel. (Captures read the front buffer, which Mesa's software
// renderer under Xvfb does not keep; the back buffer shows the same reading.)
TEST_F(GLwindowTest, FrameBufferIsReadIntoTheImage)
{
    window->make_current();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // Blue covers x 0 to 6 and y 0 to 2 and the rest stays red, so (6, 2) is the last blue pixel
    // while (7, 2) and (6, 3) are red. A flipped or shifted reading would show at these edges.
    glScissor(0, 0, 7, 3);  // the bottom left corner
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    glReadBuffer(GL_BACK);
    for (int bytes : {1, 3, 4}) {
        SCOPED_TRACE(bytes);
        Image image(32, 24, bytes);
        image.read_frame_buffer();
        // The index is that of a pixel's first byte, which holds red in all three formats, so the
        // same checks serve each of them.
        auto red = [&](int x, int y) { return image.pixels[image.get_index(x, y)]; };
        EXPECT_EQ(red(0, 0), 0);
        EXPECT_EQ(red(6, 2), 0);
        EXPECT_EQ(red(7, 2), 255);
        EXPECT_EQ(red(6, 3), 255);
        EXPECT_EQ(red(31, 23), 255);
        // Blue is the third byte. A one-byte image has none, and + 2 from its last pixel would run
        // past the end of the pixels.
        if (bytes >= 3) {
            EXPECT_EQ(image.pixels[image.get_index(0, 0) + 2], 255);
            EXPECT_EQ(image.pixels[image.get_index(31, 23) + 2], 0);
        }
    }
    EXPECT_EQ(check_gl_error("read"), 0);
}

}  // namespace
