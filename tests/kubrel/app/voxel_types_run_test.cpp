// Every voxel file type with a writer, written by whole exact runs of one
// model, decodes to the set voxels of the "#kubrel 1" file of that model.
#include "kubrel_runner.h"
#include "voxel_decoders.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

using voxel_decoders::DecodedGrid;
using voxel_decoders::GridPlacement;

// Three bars from one corner, 4, 3 and 2 long along x, y and z, away from the
// origin: no mirror or swap of axes maps the model onto itself, and the grid
// has a translation. With "-d 16" one unit is four voxels. Seen from above,
// z from 0.5 to 1.5, and the bar marked # also from 1.5 to 2.5:
//
//     y
//     1 +--+
//       |  |
//    -1 +--+-----------+
//       |##|           |
//    -2 +--+-----------+
//       1  2           5  x
const std::vector<Box> kCorner = {{{1, -2, 0.5}, {5, -1, 1.5}},
                                  {{1, -1, 0.5}, {2, 1, 1.5}},
                                  {{1, -2, 1.5}, {2, -1, 2.5}}};
const std::vector<std::string> kRun = {"-e", "-d", "16"};
constexpr int kDim = 16;

class VoxelTypeRunTest : public KubrelTest {
protected:
    // Runs kubrel on the model with more arguments; the run must succeed.
    void voxelize(const std::vector<std::string>& more)
    {
        std::vector<std::string> args = kRun;
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("model.off");
        KubrelRun result = run(args);
        ASSERT_EQ(result.status, 0) << result.out;
        ASSERT_TRUE(has_line(result.out, "done")) << result.out;
    }
    DecodedGrid decode(const std::string& type, const std::string& name,
                       const GridPlacement& placement) const
    {
        return voxel_decoders::decode_voxel_file(type, (dir / name).string(), placement);
    }
    // The model's "#kubrel 1" file, decoded, and where its grid lies.
    void reference(DecodedGrid& grid, GridPlacement& placement)
    {
        write_boxes("model.off", kCorner);
        ASSERT_NO_FATAL_FAILURE(voxelize({}));
        placement = voxel_decoders::kubrel_placement(read("model.kubrel"));
        grid = decode("kubrel", "model.kubrel", placement);
        ASSERT_EQ(grid.set.size(), size_t(kDim) * kDim * kDim) << grid;
    }
};

using Where = std::array<int, 3>;
using Move = Where (*)(int x, int y, int z);

// The grid with each voxel (x, y, z) moved to move(x, y, z).
std::string moved(const std::string& set, Move move)
{
    auto index = [](int x, int y, int z) { return (size_t(x) * kDim + z) * kDim + y; };
    std::string result(set.size(), 0);
    for (int x = 0; x < kDim; x++)
        for (int y = 0; y < kDim; y++)
            for (int z = 0; z < kDim; z++) {
                auto [x2, y2, z2] = move(x, y, z);
                result[index(x2, y2, z2)] = set[index(x, y, z)];
            }
    return result;
}

// Mirrors and swaps of the axes of a kDim grid.
const Move kMoves[] = {
    [](int x, int y, int z) { return Where{kDim - 1 - x, y, z}; },
    [](int x, int y, int z) { return Where{x, kDim - 1 - y, z}; },
    [](int x, int y, int z) { return Where{x, y, kDim - 1 - z}; },
    [](int x, int y, int z) { return Where{y, x, z}; },
    [](int x, int y, int z) { return Where{z, y, x}; },
    [](int x, int y, int z) { return Where{x, z, y}; },
};

TEST_F(VoxelTypeRunTest, ModelShowsMirroredAndSwappedAxes)
{
    DecodedGrid grid;
    GridPlacement placement;
    ASSERT_NO_FATAL_FAILURE(reference(grid, placement));
    EXPECT_EQ(placement.translation[0], 1);
    EXPECT_EQ(placement.translation[1], -2);
    EXPECT_EQ(placement.translation[2], 0.5);
    EXPECT_EQ(placement.scale, 4);
    ASSERT_NE(std::count(grid.set.begin(), grid.set.end(), 1), 0);
    for (size_t i = 0; i < std::size(kMoves); i++)
        EXPECT_NE(grid.set, moved(grid.set, kMoves[i])) << "move " << i;
}

// The type names of "-t" that have a writer ("vox" has none).
const char* const kTypes[] = {"kubrel", "vt",  "hips",      "mira", "raw",
                              "vtk",    "msh", "schematic", "nrrd"};

class EveryVoxelTypeTest : public VoxelTypeRunTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryVoxelTypeTest, DecodesToTheVoxelsOfTheKubrelFile)
{
    DecodedGrid expected;
    GridPlacement placement;
    ASSERT_NO_FATAL_FAILURE(reference(expected, placement));
    const std::string type = GetParam();
    ASSERT_NO_FATAL_FAILURE(voxelize({"-t", type}));
    // A second kubrel file does not overwrite the first.
    const std::string name = type == "kubrel" ? "model_1.kubrel" : "model." + type;
    EXPECT_EQ(expected, decode(type, name, placement));
}

INSTANTIATE_TEST_SUITE_P(Types, EveryVoxelTypeTest, ::testing::ValuesIn(kTypes), CaseName());

}  // namespace
