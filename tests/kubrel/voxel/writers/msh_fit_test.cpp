// The msh writer after cropping: the mesh stays where the model is.
#include "writer_test_util.h"

namespace {

using namespace writer_test;

using MshTest = InFolder;

// A 4 x 4 x 4 grid over the cube from -1 to 1 with the voxels (x1 y2 z3) and
// (x2 y2 z3) set. Cropped it is 2 deep, 1 high and 1 wide, but its nodes
// keep their places.
TEST_F(MshTest, CroppedGridKeepsNodePositions)
{
    auto grid = make_grid(4, 4, 4, {30, 46});
    grid->scale = 2;
    grid->translation = Vector(-1, -1, -1);
    std::string printed;
    ASSERT_EQ(1, write(*grid, kMsh, printed));
    testing::internal::CaptureStdout();
    grid->crop();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(2, grid->depth);
    ASSERT_EQ(1, grid->width);
    ASSERT_EQ(1, grid->height);
    ASSERT_EQ(1, write(*grid, kMsh, printed));

    std::string whole = read_file("g.msh");
    EXPECT_EQ(whole, read_file("g_1.msh"));
    // Corner (1, 2, 3) at -1 + 2 * (1/4, 2/4, 3/4).
    EXPECT_NE(std::string::npos, whole.find("$Nodes\n12\n1 -0.5 0 0.5\n2 -0.5 0.5 0.5\n")) << whole;
}

}  // namespace
