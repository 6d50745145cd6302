#include "ui/GLwindow.h"
#include "ui/View.h"
#include "ui/check_gl_error.h"

#include "gl_test_support.h"

#include <GL/gl.h>
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// One window per test; GLUT windows stay open until the process ends.
class GLwindowTest : public InTempDir {
protected:
    void SetUp() override
    {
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
    glutInitWindowSize(16, 16);
    int other = glutCreateWindow("other");
    EXPECT_EQ(GLwindow::find_current_window(), nullptr);
    glutDestroyWindow(other);
}

TEST_F(GLwindowTest, GLErrorsAreReportedOncePerCall)
{
    EXPECT_EQ(check_gl_error("tag"), 0);
    glEnable(0xFFFF);  // not a capability
    testing::internal::CaptureStderr();
    EXPECT_EQ(check_gl_error("tag"), 1);
    EXPECT_EQ(check_gl_error("tag"), 0);
    glLineWidth(-1);
    EXPECT_EQ(check_gl_error(nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tag GL Error: Invalid enum\nGL Error: Invalid value\n");
}

TEST_F(GLwindowTest, CaptureFileNames)
{
    std::filesystem::create_directory("capture");
    struct Case {
        int number;
        int type;
        const char* file;  // written, or null
    };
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
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("capture"),
                            std::filesystem::directory_iterator()),
              3);
}

TEST_F(GLwindowTest, FindBoundaryKeepsPixelsWithAnEmptyNeighbour)
{
    // A 3 x 3 block in the 32 x 24 window image: all but its centre is boundary.
    std::vector<unsigned char> pixels(32 * 24 * 3, 0);
    for (int row = 5; row < 8; row++)
        for (int col = 5; col < 8; col++)
            pixels[(row * 32 + col) * 3] = 9;
    testing::internal::CaptureStdout();
    window->find_boundary(pixels.data(), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  found 8 boundary pixels\n");
    int set = 0;
    for (unsigned char byte : pixels)
        set += byte == 255;
    EXPECT_EQ(set, 8 * 3);
    EXPECT_EQ(pixels[(6 * 32 + 6) * 3], 0);
    EXPECT_EQ(pixels[(5 * 32 + 5) * 3 + 2], 255);
}

TEST(ViewTest, ColourFromBytesAndRedrawWithoutDrawable)
{
    View view;
    view.set_colour((unsigned char)255, (unsigned char)128, (unsigned char)1);
    EXPECT_FLOAT_EQ(view.colour[0], 1.0f);
    EXPECT_FLOAT_EQ(view.colour[1], 128 / 255.0f);
    EXPECT_FLOAT_EQ(view.colour[2], 1 / 255.0f);
    view.redraw();  // no drawable: nothing happens
}

}  // namespace
