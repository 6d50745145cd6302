// Whole runs of the exact method, which needs no display.
#include "kubrel_runner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;

// The closed cube from 0.25 to 0.75; "-bb 0 0 0 1 1 1" keeps it there.
const Box kQuarterCube = {{0.25, 0.25, 0.25}, {0.75, 0.75, 0.75}};
// Each word is a separate argument, as the program receives them. Tests splice the list in with
// with(), after the options and before the model name.
const std::vector<std::string> kUnitBox = {"-bb", "0", "0", "0", "1", "1", "1"};

// Takes its first list by value and returns the extended copy, so the shared kUnitBox is never
// changed. Calls nest: with(options, with(kUnitBox, {file})) gives options, then box, then file.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The faces lie on voxel boundaries (32 and 96 of 128), and the test boxes
// are 2% wider than a voxel, so both voxels beside a face are set: a hollow
// shell two voxels thick from 31 to 96.
bool quarter_cube_shell(int x, int y, int z)
{
    auto in = [](int c) { return c >= 31 && c <= 96; };
    // 0.25 * 128 = 32 is the boundary between voxels 31 and 32, and 0.75 * 128 = 96 the one
    // between 95 and 96. So 31 and 96 lie just outside the cube, 32 and 95 just inside.
    auto face = [](int c) { return c == 31 || c == 32 || c == 95 || c == 96; };
    // All three coordinates must be in range and at least one on a face layer: (31, 50, 50) is
    // set, (50, 50, 50) is in the hollow, and (31, 50, 97) is outside.
    return in(x) && in(y) && in(z) && (face(x) || face(y) || face(z));
}

TEST_F(KubrelTest, ExactCubeIsAHollowShellOnBothSidesOfEachFace)
{
    write_boxes("cube.off", {kQuarterCube});
    KubrelRun result = run(with({"-e", "-d", "128"}, with(kUnitBox, {"cube.off"})));
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_KUBREL_FILE(kubrel_file(128, 128, 128, quarter_cube_shell, "0 0 0", "1"),
                       read("cube.kubrel"));
    EXPECT_TRUE(has_line(result.out, "done"));
}

TEST_F(KubrelTest, ExactRunTranscript)
{
    // The box measures 2 x 1 x 1, so scale 0.5 makes it 4 x 2 x 2 voxels in the grid of 4. The far
    // faces in y and z lie on the boundary at 2 and also set voxel 2, which gives 4 x 3 x 3 = 36
    // voxels with no hollow left.
    write_boxes("cube.off", {{{1, 2, 3}, {3, 3, 4}}});
    KubrelRun result = run({"-e", "-d", "4", "cube.off"});
    ASSERT_EQ(result.status, 0) << result.out;
    // The memory figure depends on the allocator.
    std::string out = std::regex_replace(result.out, std::regex("Mesh memory use is .*"),
                                         "Mesh memory use is #");
    // The whole output is compared, so a change to the wording, order or blank lines of any
    // message has to be repeated here.
    EXPECT_EQ(out,
              "\n--- [kubrel] mesh voxelizer, version 1.17, build #586 on 2012/11/11 18:48:05\n\n"
              "  using exact voxelization method\n"
              "loading model file...\n"
              "MeshFileIdentifier::*create_mesh_file(cube.off)\n"
              "OffMeshFile::load\n"
              "  read 8 vertices\n"
              "\r  17 lines read\n"
              "Read 6 faces, 8 vertices.\n"
              "Mesh memory use is #\n"
              "  bounding box: [1, 2, 3, 1] - [3, 3, 4, 1]\n"
              "Longest length: 2\n"
              "  normalization transform:\n"
              "  (1) translate [-1, -2, -3, 1], (2) scale 0.5, (3) translate [0, 0, 0]\n"
              "Voxels::init(4, 4, 4, 0)\n"
              "  Voxels::clear\n"
              "Voxelizer constructor\n"
              "SimpleMeshView constructor\n"
              "starting voxelization...\n"
              "Voxelizer::exact_voxelize\n"
              "Voxels::print_filled_area\n"
              "Voxels::compute_bounding_box\n"
              "  area filled: 4 x 3 x 3\n"
              "  integer bounding box: [0,0,0] - [3,2,2]\n"
              "Voxels::print_count\n"
              "  counted 36 set voxels out of 64\n"
              "\n"
              "writing voxel file...\n"
              "VoxelFile::write_file(cube.kubrel)\n"
              "Wrote 36 set voxels out of 64, in 48 bytes\n"
              "done\n"
              "\n");
}

TEST_F(KubrelTest, TwoModelNamesTakeTheLast)
{
    write_boxes("b.off", {kQuarterCube});
    // a.off is never created. The run must still succeed, so an earlier model name is dropped
    // without being an error.
    KubrelRun result = run({"-e", "-d", "8", "a.off", "b.off"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(exists("b.kubrel"));
    EXPECT_FALSE(exists("a.kubrel"));
}

TEST_F(KubrelTest, ExistingFilesAreNotOverwritten)
{
    write_boxes("cube.off", {kQuarterCube});
    ASSERT_EQ(run({"-e", "-d", "8", "cube.off"}).status, 0);
    // The same command again: cube.kubrel is now taken, so this run has to choose the numbered
    // name cube_1.kubrel and still end with status 0.
    KubrelRun second = run({"-e", "-d", "8", "cube.off"});
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(has_line(second.out, "  [cube.kubrel] already exists")) << second.out;
    EXPECT_EQ(read("cube.kubrel"), read("cube_1.kubrel"));
}

TEST_F(KubrelTest, TypeWithoutWriterFailsAndLeavesNoFile)
{
    write_boxes("cube.off", {kQuarterCube});
    KubrelRun result = run({"-e", "-d", "8", "-t", "vox", "cube.off"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(has_line(result.out, "  error: unknown filetype 5")) << result.out;
    EXPECT_FALSE(has_line(result.out, "done"));
    EXPECT_FALSE(exists("cube.vox"));
}

TEST_F(KubrelTest, FileThatCannotBeCreatedFailsTheRun)
{
    // The model's name fits, but with the longer extension the file name is too long.
    const std::string base(250, 'm');
    // With ".off" the name has 254 characters, with ".kubrel" 257. The usual limit for a file name
    // on Linux is 255 bytes, so only creating the output fails.
    write_boxes(base + ".off", {kQuarterCube});
    KubrelRun result = run({"-e", "-d", "8", base + ".off"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(has_line(result.out, "Error creating [" + base + ".kubrel]")) << result.out;
    EXPECT_FALSE(has_line(result.out, "done"));
}

TEST_F(KubrelTest, ExactZeroSizeWritesAnEmptyGrid)
{
    write_boxes("cube.off", {kQuarterCube});
    KubrelRun result = run({"-e", "-d", "0", "cube.off"});
    EXPECT_EQ(result.status, 0) << result.out;
    // Without -bb the grid is fitted to the model: translate is the cube's lowest corner and scale
    // its side of 0.5. The header is complete even though no voxel data follows.
    EXPECT_EQ(read("cube.kubrel"),
              "#kubrel 1\ndim 0 0 0\ntranslate 0.25 0.25 0.25\nscale 0.5\ndata\n");
}

TEST_F(KubrelTest, ModelWithoutFaces)
{
    // The three zeros are the counts of vertices, faces and edges, so the file is well formed and
    // the refusal is about its content.
    std::ofstream(dir / "empty.off") << "OFF\n0 0 0\n";
    KubrelRun result = run({"-e", "empty.off"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(has_line(result.out, "Error: mesh has no polygons")) << result.out;
}

TEST_F(KubrelTest, DilationStopsOnceAPassSetsNothing)
{
    write_boxes("cube.off", {kQuarterCube});
    // 2147483647 is the largest 32-bit int. Running that many passes would take far too long, so
    // the test ends in reasonable time only if dilation stops by itself.
    KubrelRun endless =
        run(with({"-e", "-d", "32", "-dilate", "2147483647"}, with(kUnitBox, {"cube.off"})));
    ASSERT_EQ(endless.status, 0) << endless.out;
    std::smatch stop;
    // The back reference \1 requires the step that set nothing and the number of steps done to be
    // the same.
    const std::regex stop_line("\n  dilation step ([0-9]+) set no new voxel, stopping after "
                               "\\1 of 2147483647 steps\n");
    ASSERT_TRUE(std::regex_search(endless.out, stop, stop_line)) << endless.out;
    const int last = std::stoi(stop[1]);
    // At least two passes must have set voxels before the stop; otherwise the comparison below
    // would show little about repeated dilation.
    EXPECT_GT(last, 2);
    EXPECT_TRUE(has_line(endless.out, "  dilation step " + std::to_string(last - 1)));
    EXPECT_FALSE(has_line(endless.out, "  dilation step " + std::to_string(last + 1)));

    // The passes before the stop made the whole result.
    fs::rename(dir / "cube.kubrel", dir / "endless.kubrel");
    // The earlier result was renamed, so this run can write cube.kubrel again instead of a
    // numbered file. It asks for one pass fewer, leaving out just the pass that set nothing, so
    // both grids must be equal.
    KubrelRun counted = run(with({"-e", "-d", "32", "-dilate", std::to_string(last - 1)},
                                 with(kUnitBox, {"cube.off"})));
    ASSERT_EQ(counted.status, 0) << counted.out;
    EXPECT_FALSE(std::regex_search(counted.out, stop_line));
    EXPECT_EQ(read("cube.kubrel"), read("endless.kubrel"));
}

// A model that is no regular file would block the reader or never end.
TEST_F(KubrelTest, ModelThatIsNoRegularFileIsRefused)
{
    ASSERT_EQ(mkfifo((dir / "pipe.off").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir / "zero.ply");
    fs::create_directory(dir / "folder.obj");
    // The three names also carry different extensions, so the refusal is checked for OFF, PLY and
    // OBJ models alike.
    for (const char* name : {"pipe.off", "zero.ply", "folder.obj"}) {
        KubrelRun result = run({"-e", name});
        EXPECT_EQ(result.status, 1) << name << "\n" << result.out;
        EXPECT_TRUE(has_line(result.out, std::string("Error: [") + name + "] is not a regular file"))
            << result.out;
        EXPECT_FALSE(has_line(result.out, "done"));
    }
}

TEST_F(KubrelTest, UnreadableHeaderIsNamedBeforeTheHint)
{
    // Only the first word is wrong, "plx" for "ply"; the lines after it are ordinary header lines.
    std::ofstream(dir / "bad.ply") << "plx\nformat ascii 1.0\nend_header\n";
    KubrelRun result = run({"-e", "bad.ply"});
    EXPECT_EQ(result.status, 1);
    // The offset is kept, not just the presence of the message, because the test also compares its
    // place in the output with that of the hint.
    const size_t error =
        result.out.find("Error: [bad.ply] is not a PLY file: its header is missing or cannot be read\n");
    ASSERT_NE(error, std::string::npos) << result.out;
    EXPECT_GT(result.out.find("  Is the model file in the same directory as kubrel?"), error);
}

TEST_F(KubrelTest, ExactPostProcessingAfterDownsampling)
{
    // The shell of 31..96 at 128, downsampled with any voxel of a block
    // counting, covers the blocks 15..48 that touch it.
    write_boxes("cube.off", {kQuarterCube});
    KubrelRun result =
        run(with({"-e", "-d", "128", "-down", "-dmin", "1"}, with(kUnitBox, {"cube.off"})));
    ASSERT_EQ(result.status, 0) << result.out;
    // Each block joins two voxels per axis, so voxel c falls into block c / 2. Layers 31 and 32
    // become blocks 15 and 16, layers 95 and 96 become 47 and 48. The wall stays two thick and the
    // hollow is 17..46.
    auto shell = [](int x, int y, int z) {
        auto in = [](int c) { return c >= 15 && c <= 48; };
        auto inner = [](int c) { return c >= 17 && c <= 46; };
        return in(x) && in(y) && in(z) && !(inner(x) && inner(y) && inner(z));
    };
    // Downsampling halves the grid from 128 to 64, but translate and scale describe the box in
    // model units and stay as they were.
    EXPECT_KUBREL_FILE(kubrel_file(64, 64, 64, shell, "0 0 0", "1"), read("cube.kubrel"));
}

}  // namespace
