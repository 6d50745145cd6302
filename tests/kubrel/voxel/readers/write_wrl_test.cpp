// Boundary voxels as VRML boxes.
#include "reader_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace reader_test;

using WriteWrlTest = InTempDir;

// Writes grid through write_file with the VRML type index.
std::string write_wrl(Voxels& grid, std::string& printed)
{
    VoxelFile file(&grid, "g");
    file.filetype = VoxelFile::kWrlFiletype;
    file.filespec = "g.wrl";
    file.output_stream = std::make_unique<std::ofstream>("g.wrl", std::ios::binary);
    // Starting from -1 makes the check for 0 fail if the lambda never ran.
    int result = -1;
    printed = stdout_of([&] { result = file.write_file(); });
    EXPECT_EQ(result, 0);
    // The stream must be gone before the file is read back: destroying an ofstream flushes it, and
    // text still in its buffer would be absent from the returned string.
    EXPECT_EQ(file.output_stream, nullptr);
    return read_file("g.wrl");
}

TEST_F(WriteWrlTest, SingleVoxelIsABoxOfTwelveTriangles)
{
    std::unique_ptr<Voxels> grid;
    // The pointer is declared outside the lambda so that the grid outlives the capture of the
    // constructor's messages.
    stdout_of([&] { grid = std::make_unique<Voxels>(2, 2, 2, 0); });
    grid->voxels[grid->get_index(1, 0, 1)] = 1;  // x 1, y 0, z 1
    std::string printed;
    const std::string wrl = write_wrl(*grid, printed);
    EXPECT_EQ(printed,
              "VoxelFile::write_file(g.wrl)\nVoxelFile::write_wrl\nVolumeBoundary::find_boundary(-1)\n"
              "  found 1 boundary voxels\n\rdone, wrote 12 triangles for 1 voxels\n");
    // The voxel side is 1/2, so the centre is ((1 + 0.5) / 2, 0.5 / 2, (1 + 0.5) / 2) and the
    // corners lie 0.25 around it. Corner number is 4x + 2y + z with 0 or 1 per axis, so 3 is low
    // x, high y, high z. The -1 ends a triangle. Sides on the edge of the grid are written too.
    EXPECT_EQ(wrl,
              "#VRML V2.0 utf8\n"
              "Transform {\n"
              "  translation 0.75 0.25 0.75\n"
              "  children [\n    Shape {\n      geometry IndexedFaceSet {\n        coord Coordinate {\n"
              "          point [\n"
              "            -0.25 -0.25 -0.25\n            -0.25 -0.25 0.25\n"
              "            -0.25 0.25 -0.25\n            -0.25 0.25 0.25\n"
              "            0.25 -0.25 -0.25\n            0.25 -0.25 0.25\n"
              "            0.25 0.25 -0.25\n            0.25 0.25 0.25\n"
              "          ]\n        }\n        coordIndex [\n"
              "          0 1 3 -1 0 3 2 -1\n          4 6 7 -1 4 7 5 -1\n"
              "          0 2 6 -1 0 6 4 -1\n          1 5 7 -1 1 7 3 -1\n"
              "          0 4 5 -1 0 5 1 -1\n          7 6 2 -1 7 2 3 -1\n"
              "        ]\n      }\n    }\n  ]\n}\n");
}

TEST_F(WriteWrlTest, OnlySidesFacingEmptyVoxelsAreWritten)
{
    // A 3 x 3 x 3 solid: 26 boundary voxels, the centre hidden; 54 outer squares.
    std::unique_ptr<Voxels> grid;
    stdout_of([&] { grid = std::make_unique<Voxels>(3, 3, 3, 0); });
    for (int64_t i = 0; i < grid->size; i++)
        grid->voxels[i] = 1;
    std::string printed;
    const std::string wrl = write_wrl(*grid, printed);
    // Two triangles per outer square give 54 * 2 = 108, and 27 - 1 = 26 voxels have at least one
    // such square.
    EXPECT_TRUE(contains(printed, "\rdone, wrote 108 triangles for 26 voxels\n")) << printed;
    size_t transforms = 0;
    // The step at++ moves past the start of the last match; without it find would return the same
    // place forever.
    for (size_t at = 0; (at = wrl.find("Transform {", at)) != std::string::npos; at++)
        transforms++;
    EXPECT_EQ(transforms, 26u);
}

}  // namespace
