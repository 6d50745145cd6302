/*
 * Checks how a front of voxel indices spreads through a grid and which distances it leaves behind.
 * A test fills a grid, builds a boundary on it, with a distance map or a null one, and lets
 * find_boundary or the add_to calls fill the lists that step_boundary and sort_boundary work on.
 * Distances land in the separate VoxelDT, so a test that looks at the lists alone can do without
 * it. Printed reports are captured, and several are compared word for word.
 */
#include "voxel_test_util.h"

#include "voxel/VoxelBoundary.h"
#include "voxel/VoxelDT.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Builds an object and drops what its constructor prints. The pointer lives outside the lambda
// because stdout_of hands back the text, not the object.
template <class T, class... Args>
std::unique_ptr<T> quietly(Args... args)
{
    std::unique_ptr<T> made;
    stdout_of([&] { made = std::make_unique<T>(args...); });
    return made;
}

TEST(VolumeBoundaryTest, FindsBoundaryVoxelsOrOneSeed)
{
    auto single = quiet_grid(3, 3, 3);
    fill_box(*single, 1, 1, 1, 1, 1, 1);
    auto dt = quietly<VoxelDT>(single.get());
    VolumeBoundary boundary(single.get(), dt.get());
    EXPECT_EQ(stdout_of([&] { boundary.find_boundary(-1); }),
              "VolumeBoundary::find_boundary(-1)\n  found 1 boundary voxels\n");
    // Indices run fastest along y, then z, then x: the centre is 1 * 9 + 1 * 3 + 1 = 13.
    EXPECT_EQ(boundary.current(), (std::vector<int64_t>{13}));
    EXPECT_EQ(dt->get(13), 3);

    EXPECT_EQ(stdout_of([&] { boundary.find_boundary(5); }),
              "VolumeBoundary::find_boundary(5)\n  single_seed_voxel = 5\n");
    EXPECT_EQ(boundary.current(), (std::vector<int64_t>{5}));
    EXPECT_EQ(dt->get(5), 0);
    // A new search wipes the distances of the last one: voxel 13 held 3 until now.
    EXPECT_EQ(dt->get(13), VoxelDTData::kUnknown);

    // More boundary voxels than width * height * 10: the lists grow.
    auto bar = quiet_grid(1, 1, 40);
    // That limit is 10 here, against 40 voxels.
    fill_box(*bar, 0, 0, 0, 39, 0, 0);
    VolumeBoundary long_boundary(bar.get(), nullptr);
    stdout_of([&] { long_boundary.find_boundary(-1); });
    EXPECT_EQ(long_boundary.current().size(), 40u);
}

TEST(VolumeBoundaryTest, BruteForceDistancesOfASolidCube)
{
    auto grid = quiet_grid(5, 5, 5, 1);
    fill_box(*grid, 1, 1, 1, 3, 3, 3);
    auto dt = quietly<VoxelDT>(grid.get());
    VolumeBoundary boundary(grid.get(), dt.get());
    const std::string printed = stdout_of([&] { boundary.compute_bf_dt(); });
    // Of the 27 set voxels only the centre has no empty neighbour, which leaves 26.
    EXPECT_TRUE(printed.find("  found 26 boundary voxels\n") != std::string::npos) << printed;
    for (int x = 1; x <= 3; x++)
        for (int y = 1; y <= 3; y++)
            for (int z = 1; z <= 3; z++)
                EXPECT_EQ(dt->get(grid->get_index(x, y, z)), x == 2 && y == 2 && z == 2 ? 4 : 1);
    // The skin: empty voxels next to the cube by a face, type 9 and distance 0.
    const int64_t skin = grid->get_index(0, 2, 2);
    EXPECT_EQ(grid->types[skin], 9);
    EXPECT_EQ(dt->get(skin), 0);
    // This corner meets the cube only diagonally, so it is not part of the skin.
    EXPECT_EQ(grid->types[grid->get_index(0, 0, 0)], 0);
}

TEST(VolumeBoundaryTest, ChamferFrontsAdvanceToTheCentre)
{
    auto grid = quiet_grid(7, 7, 7);
    fill_box(*grid, 1, 1, 1, 5, 5, 5);
    auto dt = quietly<VoxelDT>(grid.get());
    VolumeBoundary boundary(grid.get(), dt.get());
    stdout_of([&] { boundary.compute_dt(-1, -1); });
    // A step through a face costs 3, so the layers inwards hold 3, 6 and 9. Unlike the brute force
    // values these are not squared.
    EXPECT_EQ(dt->get(grid->get_index(1, 3, 3)), 3);
    EXPECT_EQ(dt->get(grid->get_index(2, 2, 2)), 6);
    EXPECT_EQ(dt->get(grid->get_index(2, 3, 3)), 6);
    EXPECT_EQ(dt->get(grid->get_index(3, 3, 3)), 9);
    EXPECT_EQ(dt->get(grid->get_index(0, 3, 3)), VoxelDTData::kUnknown);
}

TEST(VolumeBoundaryTest, StepEndsAtTheEndVoxelOrSwapsAnEmptyFront)
{
    auto grid = quiet_grid(5, 5, 5);
    fill_box(*grid, 0, 0, 0, 4, 4, 4);
    auto dt = quietly<VoxelDT>(grid.get());
    VolumeBoundary boundary(grid.get(), dt.get());
    stdout_of([&] { boundary.find_boundary(grid->get_index(2, 2, 2)); });
    // The end voxel shares an edge with the seed and gets 4; reaching it makes the step return 0
    // instead of a front size.
    EXPECT_EQ(boundary.step_boundary(127, grid->get_index(2, 3, 3)), 0);
    EXPECT_EQ(dt->get(grid->get_index(2, 3, 3)), 4);
    EXPECT_EQ(dt->get(grid->get_index(1, 1, 1)), 5);

    VolumeBoundary idle(grid.get(), nullptr);
    idle.add_to_next(7);
    idle.add_to_next(9);
    // The current list is empty, so the step only moves the two waiting voxels into it and returns
    // their count.
    EXPECT_EQ(idle.step_boundary(127, -1), 2);
    EXPECT_EQ(idle.current(), (std::vector<int64_t>{7, 9}));
}

TEST(VolumeBoundaryTest, SortKeepsEachBlockTogether)
{
    auto grid = quiet_grid(8, 8, 8);
    VolumeBoundary boundary(grid.get(), nullptr);
    // Two 2 x 2 x 1 blocks far apart, listed alternately.
    const std::vector<int64_t> a = {grid->get_index(1, 1, 1), grid->get_index(1, 2, 1), grid->get_index(2, 1, 1),
                                    grid->get_index(2, 2, 1)};
    const std::vector<int64_t> b = {grid->get_index(6, 5, 6), grid->get_index(6, 6, 6), grid->get_index(5, 5, 6),
                                    grid->get_index(5, 6, 6)};
    for (int i = 0; i < 4; i++) {
        boundary.add_to_current(b[i]);
        boundary.add_to_current(a[i]);
    }
    EXPECT_EQ(stdout_of([&] { boundary.sort_boundary(); }), "VolumeBoundary::sort_boundary\n");
    const std::vector<int64_t>& sorted = boundary.current();
    ASSERT_EQ(sorted.size(), 8u);
    // The first voxel listed leads, not the lowest index: b[0] is 437 and a[0] is 73.
    EXPECT_EQ(sorted[0], b[0]);
    // Compared as sets, since the order inside a block is left open.
    EXPECT_EQ(std::set<int64_t>(sorted.begin(), sorted.begin() + 4), std::set<int64_t>(b.begin(), b.end()));
    EXPECT_EQ(std::set<int64_t>(sorted.begin() + 4, sorted.end()), std::set<int64_t>(a.begin(), a.end()));
}

TEST(VoxelBoundaryTest, BaseOperationsOnlyReport)
{
    auto grid = quiet_grid(2, 2, 2);
    VoxelBoundary base(grid.get(), nullptr);
    EXPECT_EQ(stdout_of([&] { base.find_boundary(4); }),
              "VoxelBoundary::find_boundary(4)\n  not supposed to get called directly\n");
    // Starts at -1 so that the 0 below must come from the call.
    int64_t count = -1;
    EXPECT_EQ(stdout_of([&] { count = base.step_boundary(127, -1); }),
              "VoxelBoundary::step_boundary()\n  not supposed to get called directly\n");
    EXPECT_EQ(count, 0);
}

}  // namespace
