// Whole runs of the graphics-card methods, compared voxel by voxel. They
// need an X display; grids stay at 128 or so, as software rendering is slow.
#include "kubrel_runner.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdlib>

namespace {

const Box kQuarterCube = {{0.25, 0.25, 0.25}, {0.75, 0.75, 0.75}};

// Three arms of different lengths from a unit corner cube: 4 along x, 2 along
// y, 3 along z. No mirror or swap of axes maps it onto itself.
const std::vector<Box> kTripod = {
    {{0, 0, 0}, {1, 1, 1}},
    {{1, 0, 0}, {4, 1, 1}},
    {{0, 1, 0}, {1, 2, 1}},
    {{0, 0, 1}, {1, 1, 3}},
};

// Two halves of the unit cube meeting at an inner corner, on a floor:
// y below 0.5, x below 0.5, and z below 0.125.
const std::vector<Box> kCornerOnFloor = {
    {{0, 0, 0}, {1, 0.5, 1}},
    {{0, 0, 0}, {0.5, 1, 1}},
    {{0, 0, 0}, {1, 1, 0.125}},
};

// A plate thinner than a voxel, between z = 51.2 and 51.33 of 128: it
// covers no pixel centre seen from the side.
const Box kThinPlate = {{0, 0, 0.4}, {1, 1, 0.401}};

struct GpuCase {
    const char* name;
    std::vector<Box> model;
    std::vector<std::string> args;  // the model file follows
    int d, h, w;
    VoxelTest expected;
    const char* translate;
    const char* scale;

    friend void PrintTo(const GpuCase& c, std::ostream* out) { *out << c.name; }
};

// Voxels of the tripod at 128: 32 voxels per model unit.
const VoxelTest kTripodVoxels =
    any_of({block(0, 127, 0, 31, 0, 31), block(0, 31, 32, 63, 0, 31), block(0, 31, 0, 31, 32, 95)});
const VoxelTest kCubeVoxels = block(32, 95, 32, 95, 32, 95);

const GpuCase kCases[] = {
    {"QuarterCubeByCarving", {kQuarterCube}, {"-c", "-bb", "0", "0", "0", "1", "1", "1"},
     128, 128, 128, kCubeVoxels, "0 0 0", "1"},
    {"QuarterCubeByVoting", {kQuarterCube}, {"-v", "-bb", "0", "0", "0", "1", "1", "1"},
     128, 128, 128, kCubeVoxels, "0 0 0", "1"},
    {"QuarterCubeByBoth", {kQuarterCube}, {"-bb", "0", "0", "0", "1", "1", "1"},
     128, 128, 128, kCubeVoxels, "0 0 0", "1"},
    {"CarvingWinsOverVoting", {kQuarterCube}, {"-v", "-c", "-bb", "0", "0", "0", "1", "1", "1"},
     128, 128, 128, kCubeVoxels, "0 0 0", "1"},
    {"InternalVoxelsRemoved", {kQuarterCube}, {"-ri", "-bb", "0", "0", "0", "1", "1", "1"},
     128, 128, 128,
     [](int x, int y, int z) {
         return kCubeVoxels(x, y, z) && !block(33, 94, 33, 94, 33, 94)(x, y, z);
     },
     "0 0 0", "1"},
    {"SmallSizeDoubledThenDownsampled", {kQuarterCube},
     {"-d", "100", "-bb", "0", "0", "0", "1", "1", "1"},
     100, 100, 100, block(25, 74, 25, 74, 25, 74), "0 0 0", "1"},
    {"Tripod", kTripod, {}, 128, 128, 128, kTripodVoxels, "0 0 0", "4"},
    {"TripodByCarving", kTripod, {"-c"}, 128, 128, 128, kTripodVoxels, "0 0 0", "4"},
    {"TripodByVoting", kTripod, {"-v"}, 128, 128, 128, kTripodVoxels, "0 0 0", "4"},
    // (x, y, z) -> (x, -z, y): the y arm points up, the z arm down y.
    {"TripodRotX", kTripod, {"-rotx"}, 128, 128, 128,
     any_of({block(0, 127, 64, 95, 0, 31), block(0, 31, 64, 95, 32, 63),
             block(0, 31, 0, 63, 0, 31)}),
     "0 -3 0", "4"},
    // (x, y) -> (y, -x): the x arm points down y, the y arm along x.
    {"TripodRotZ", kTripod, {"-rotz"}, 128, 128, 128,
     any_of({block(0, 31, 0, 127, 0, 31), block(32, 63, 96, 127, 0, 31),
             block(0, 31, 96, 127, 32, 95)}),
     "0 -4 0", "4"},
    // (x, z) -> (-z, x) about the centroid (1, 0.75, 0.875): the x arm
    // points up z, the z arm down x.
    {"TripodTurnedAboutY", kTripod, {"-ary", "90"}, 128, 128, 128,
     any_of({block(64, 95, 0, 31, 0, 127), block(64, 95, 32, 63, 0, 31),
             block(0, 63, 0, 31, 0, 31)}),
     "-1.125 0 -0.125", "4"},
    // Centred: the 2 units of y and 3 of z move by 32 and 16 voxels.
    {"TripodCentred", kTripod, {"-cb"}, 128, 128, 128,
     [](int x, int y, int z) { return kTripodVoxels(x, y - 32, z - 16); }, "0 0 0", "4"},
    {"TripodFitted", kTripod, {"-fit"}, 128, 96, 64, kTripodVoxels, "0 0 0", "4"},
    {"TripodDownsampled", kTripod, {"-down"}, 64, 64, 64,
     any_of({block(0, 63, 0, 15, 0, 15), block(0, 15, 16, 31, 0, 15),
             block(0, 15, 0, 15, 16, 47)}),
     "0 0 0", "4"},
    // Carving keeps what no view sees in front of a surface: exactly the model.
    {"CornerByCarving", kCornerOnFloor, {"-c"}, 128, 128, 128,
     any_of({block(0, 127, 0, 63, 0, 127), block(0, 63, 0, 127, 0, 127),
             block(0, 127, 0, 127, 0, 15)}),
     "0 0 0", "1"},
    // Dilated carving stops a voxel early on every line: in the inner corner
    // just above the floor, the lines of all three axes meet a surface one
    // voxel away, and that voxel stays.
    {"CornerByDilatedCarving", kCornerOnFloor, {"-c", "-dc"}, 128, 128, 128,
     any_of({block(0, 127, 0, 63, 0, 127), block(0, 63, 0, 127, 0, 127),
             block(0, 127, 0, 127, 0, 15), block(64, 64, 64, 64, 16, 16)}),
     "0 0 0", "1"},
    // Filled faces miss the plate seen edge-on, so every line is cleared.
    {"ThinPlateLostByCarving", {kThinPlate}, {"-c", "-aw", "-bb", "0", "0", "0", "1", "1", "1"},
     128, 128, 128, [](int, int, int) { return false; }, "0 0 0", "1"},
    // The wireframe pass shows its edges in row 51 of the side views, and
    // dilated carving keeps layer 51 of the view from above.
    {"ThinPlateKeptByWireframeAndDilatedCarving", {kThinPlate},
     {"-c", "-aw", "-dc", "-bb", "0", "0", "0", "1", "1", "1"}, 128, 128, 128,
     block(0, 127, 0, 127, 51, 51), "0 0 0", "1"},
    // The box of the model coordinates (0 .. 1.5, 0 .. 3, 0 .. 3) scales by
    // 1/3 and clips away the second block, which lies beyond x = 1.5.
    {"ClipBoxInModelCoordinates", {{{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {3, 1, 1}}},
     {"-d", "120", "-bb", "0", "0", "0", "1.5", "3", "3"}, 120, 120, 120,
     block(0, 39, 0, 39, 0, 39), "0 0 0", "3"},
};

class GpuRunTest : public KubrelTest, public ::testing::WithParamInterface<GpuCase> {};

TEST_P(GpuRunTest, WritesTheExpectedVoxels)
{
    SKIP_WITHOUT_DISPLAY();
    const GpuCase& c = GetParam();
    write_boxes("model.off", c.model);
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "-d") == args.end())
        args.insert(args.begin(), {"-d", "128"});
    args.push_back("model.off");
    KubrelRun result = run(args);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(has_line(result.out, "done"));
    EXPECT_KUBREL_FILE(kubrel_file(c.d, c.h, c.w, c.expected, c.translate, c.scale),
                       read("model.kubrel"));
}

INSTANTIATE_TEST_SUITE_P(Kubrel, GpuRunTest, ::testing::ValuesIn(kCases), CaseName());

// The quarter cube with every face drawn twice: each ray counts an even
// number of surfaces, so voting alone loses the cube, and the default method
// keeps what carving kept.
TEST_F(KubrelTest, DefaultMethodKeepsWhatCarvingKept)
{
    SKIP_WITHOUT_DISPLAY();
    std::ofstream(dir / "doubled.off") << "OFF\n8 12 0\n"
                                          "0.25 0.25 0.25\n0.75 0.25 0.25\n0.25 0.75 0.25\n"
                                          "0.75 0.75 0.25\n0.25 0.25 0.75\n0.75 0.25 0.75\n"
                                          "0.25 0.75 0.75\n0.75 0.75 0.75\n"
                                          "4 0 4 6 2\n4 1 3 7 5\n4 0 1 5 4\n"
                                          "4 2 6 7 3\n4 0 2 3 1\n4 4 5 7 6\n"
                                          "4 0 4 6 2\n4 1 3 7 5\n4 0 1 5 4\n"
                                          "4 2 6 7 3\n4 0 2 3 1\n4 4 5 7 6\n";
    const std::vector<std::string> box = {"-d", "128", "-bb", "0", "0", "0", "1", "1", "1"};
    auto voxelize = [&](std::vector<std::string> args) {
        args.insert(args.end(), box.begin(), box.end());
        args.push_back("doubled.off");
        KubrelRun result = run(args);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        std::string bytes = read("doubled.kubrel");
        std::filesystem::remove(dir / "doubled.kubrel");
        return bytes;
    };
    const std::string cube = kubrel_file(128, 128, 128, kCubeVoxels, "0 0 0", "1");
    EXPECT_KUBREL_FILE(kubrel_file(128, 128, 128, [](int, int, int) { return false; }, "0 0 0", "1"),
                       voxelize({"-v"}));
    EXPECT_KUBREL_FILE(cube, voxelize({}));
}

TEST_F(KubrelTest, CarvingAndVotingTogetherRunCarvingOnly)
{
    SKIP_WITHOUT_DISPLAY();
    write_boxes("cube.off", {kQuarterCube});
    KubrelRun result = run({"-d", "128", "-c", "-v", "cube.off"});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(has_line(result.out, "Voxelizer::carve_voxelize"));
    EXPECT_FALSE(has_line(result.out, "Voxelizer::parity_vote_voxelize"));
}

TEST_F(KubrelTest, PbufferIsRefusedAfterLoading)
{
    SKIP_WITHOUT_DISPLAY();
    write_boxes("cube.off", {kQuarterCube});
    KubrelRun result = run({"-pb", "-d", "128", "cube.off"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(has_line(result.out, "voxel model dimension: 128")) << result.out;
    EXPECT_TRUE(
        has_line(result.out, "Error: sorry, off-screen buffers can be used under Linux only"));
    EXPECT_FALSE(exists("cube.kubrel"));
}

TEST_F(KubrelTest, GraphicsPathWithoutDisplayFails)
{
    write_boxes("cube.off", {kQuarterCube});
    KubrelRun result = run({"-d", "128", "cube.off"}, {"env", "-u", "DISPLAY"});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.err.find("freeglut (kubrel): failed to open display"), std::string::npos)
        << result.err;
    EXPECT_FALSE(exists("cube.kubrel"));
}

TEST_F(KubrelTest, TooFewBlueBitsStopTheGraphicsPaths)
{
    // A screen of its own, 16 bits deep: 5 bits of blue.
    SKIP_UNLESS(std::system("command -v Xvfb >/dev/null 2>&1") == 0, "Xvfb");
    write_boxes("cube.off", {kQuarterCube});
    KubrelRun result = run({"-d", "128", "cube.off"},
                           {"env", "XVFB_SCREEN=640x480x16", "bash", WITH_DISPLAY_SCRIPT});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_TRUE(has_line(result.out, "Error: the window has 5 blue bits, at least 8 are needed"))
        << result.out;
    EXPECT_FALSE(has_line(result.out, "done"));
    EXPECT_FALSE(exists("cube.kubrel"));
}

TEST_F(KubrelTest, GraphicsRunPrintsTheWindowAndMethodLines)
{
    SKIP_WITHOUT_DISPLAY();
    write_boxes("cube.off", {kQuarterCube});
    KubrelRun result = run({"-d", "128", "-dilate", "2", "cube.off"});
    ASSERT_EQ(result.status, 0) << result.out;
    for (const char* line :
         {"voxel model dimension: 128", "Graphics card and driver information:",
          "starting voxelization...", "Voxelizer::carve_voxelize", "  doing x direction",
          "  doing y direction", "  doing z direction", "Voxelizer::fill_voxels",
          "Voxelizer::parity_vote_voxelize", "Voxels::process_votes", "  dilation step 1",
          "  dilation step 1 set no new voxel, stopping after 1 of 2 steps", "done"})
        EXPECT_TRUE(has_line(result.out, line)) << line << "\n" << result.out;
}

}  // namespace
