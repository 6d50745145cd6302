/*
 * Checks camera files, camera placement, colour clamping and the stepping of a camera list. The
 * file tests work on paths relative to the current directory, hence their fixture. The GL tests
 * open a window first, because apply() is checked through the modelview matrix of the current
 * context. Standard output is captured around calls that print, to compare the text or just to
 * keep it out of the test log.
 */
#include "ui/Camera.h"
#include "ui/CameraList.h"
#include "ui/clamp_colour.h"

#include "gl_test_support.h"

#include <GL/gl.h>
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void expect_near(const Vector& actual, const Vector& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

using CameraFileTest = InTempDir;

TEST_F(CameraFileTest, StoreWritesNineNumbersThatRestoreMisreads)
{
    // store does not create this folder itself; without it, it only reports an error, as the next
    // test shows.
    std::filesystem::create_directory("camera");
    Camera camera(Vector(1, 1, 0.25), Vector(0, 0, 0), Vector(0, 0, 1));
    camera.store("view");
    // The middle triple is the view direction, not the lookat point: (0, 0, 0) - (1, 1, 0.25) =
    // (-1, -1, -0.25).
    EXPECT_EQ(read_file("./camera/view.camera"), "1 1 0.25  -1 -1 -0.25  0 0 1");

    // The reader wants bracketed vectors, so the numbers come back shifted.
    Camera restored;
    testing::internal::CaptureStdout();
    restored.restore("view");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Camera::restore(view)\n", 0), 0u) << out;
    EXPECT_FALSE(restored.position == camera.position && restored.lookat == camera.lookat);
}

TEST_F(CameraFileTest, StoreReportsAFolderThatIsMissingAndRestoreIgnoresIt)
{
    Camera camera;
    testing::internal::CaptureStdout();
    camera.store("view");
    camera.restore("view");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Camera::store error opening [./camera/view.camera]\n"
              "Camera::restore(view)\n");
    expect_near(camera.position, Vector(1, 0, 0));
}

TEST(CameraTest, CornerAndStandardCameras)
{
    testing::internal::CaptureStdout();
    Camera camera;
    camera.set_corner_camera(2, Vector(0, 0, 0), Vector(1, 1, 1));
    // Each coordinate is the centre's 0.5 less 1.5 times the box diagonal sqrt(3), about -2.098.
    double p = 0.5 - 1.5 * std::sqrt(3.0);
    expect_near(camera.lookat, Vector(0.5, 0.5, 0.5));
    expect_near(camera.position, Vector(p, p, p));
    expect_near(camera.up, Vector(0, 1, 0));
    camera.set_corner_camera(6, Vector(0, 0, 0), Vector(1, 1, 1));
    expect_near(camera.up, Vector(1, 0, 0));

    camera.set_std_camera(0, Vector(0, 0, 0), Vector(1, 1, 1));
    expect_near(camera.position, Vector(1.55, 0.475, 1.55));
    expect_near(camera.lookat, Vector(0.5, 0.5, 0.5));
    testing::internal::GetCapturedStdout();
}

TEST(CameraTest, ClampColour)
{
    float rgb[3] = {-0.5f, 0.5f, 1.5f};
    clamp_colour(rgb, 0, 1);
    EXPECT_EQ(rgb[0], 0.0f);
    EXPECT_EQ(rgb[1], 0.5f);
    EXPECT_EQ(rgb[2], 1.0f);
}

// Cameras are applied to the GL modelview, so these need a context.
class CameraGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GL();
        glutInitWindowSize(64, 64);
        window = glutCreateWindow("camera");
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has skipped; window is then still 0 and there is nothing
        // to destroy.
        if (window)
            glutDestroyWindow(window);
    }
    int window = 0;
};

TEST_F(CameraGLTest, DefaultCameraLooksFromPlusXWithZUp)
{
    Camera().apply();
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // Column-major: eye coordinates of the origin and of (0, 0, 1).
    EXPECT_NEAR(m[12], 0, 1e-12);
    EXPECT_NEAR(m[13], 0, 1e-12);
    // The camera stands 1 unit from the origin, and eye space looks down negative z.
    EXPECT_NEAR(m[14], -1, 1e-12);
    // The third column plus the translation column is where (0, 0, 1) lands: at eye y = 1, so z
    // points up.
    EXPECT_NEAR(m[8] + m[12], 0, 1e-12);
    EXPECT_NEAR(m[9] + m[13], 1, 1e-12);
}

TEST_F(CameraGLTest, ListStepsAroundBothWays)
{
    CameraList cameras;
    // A new list already holds one camera, so the first one added makes two.
    EXPECT_EQ(cameras.add_camera(new Camera()), 2);
    EXPECT_EQ(cameras.add_camera(new Camera()), 3);
    testing::internal::CaptureStdout();
    // Stepping back from index 0 wraps to 2, the last of three; stepping on from there wraps to 0.
    cameras.set_prev_cam();
    EXPECT_EQ(cameras.cur_index, 2);
    cameras.set_next_cam();
    EXPECT_EQ(cameras.cur_index, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CameraList::set_prev_cam, cur_index now is 2/3\n"
              "CameraList::set_next_cam, cur_index now is 0/3\n");

    cameras.clear();
    EXPECT_EQ(cameras.cur_index, -1);
    EXPECT_EQ(cameras.add_camera(new Camera()), 1);
    EXPECT_EQ(cameras.cur_index, 0);
}

}  // namespace
