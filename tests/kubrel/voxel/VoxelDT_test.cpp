/*
 * Checks the distance map of a grid: the squared Euclidean transform, the queries on its result,
 * the chamfer start values and the printed form. Most tests fill a grid, attach a VoxelDT and run
 * compute before reading values, because distances are unknown until then. The map stays tied to
 * its grid and follows when the grid is resized. Expected values come from small shapes worked out
 * by hand or from the slow reference function, which shares no code with the transform.
 */
#include "voxel_test_util.h"

#include "voxel/VoxelDT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

namespace {

// The map keeps working with the grid it is given, so the grid must outlive it; the tests declare
// the grid first, which destroys it last.
std::unique_ptr<VoxelDT> quiet_dt(Voxels& grid)
{
    std::unique_ptr<VoxelDT> dt;
    stdout_of([&] { dt = std::make_unique<VoxelDT>(&grid); });
    return dt;
}

void compute(VoxelDT& dt)
{
    stdout_of([&] { dt.compute_squared_edt(); });
}

uint16_t at(const VoxelDT& dt, const Voxels& grid, int x, int y, int z)
{
    return dt.get(grid.get_index(x, y, z));
}

// The transform's answer by brute force: the squared distance to the nearest
// empty voxel, where the ends of every line along x count as empty.
int reference(const Voxels& grid, int x, int y, int z)
{
    // An empty voxel is its own nearest empty voxel.
    if (!is_set(grid, x, y, z))
        return 0;
    // The imagined empty voxels sit at x = -1 and x = depth. With depth 6 and x = 1 the squares
    // are 4 and 25, so the search starts from 4. This also gives a full grid an answer.
    int best = std::min((x + 1) * (x + 1), (grid.depth - x) * (grid.depth - x));
    for (int ex = 0; ex < grid.depth; ex++)
        for (int ey = 0; ey < grid.width; ey++)
            for (int ez = 0; ez < grid.height; ez++)
                if (!is_set(grid, ex, ey, ez))
                    best = std::min(best, (x - ex) * (x - ex) + (y - ey) * (y - ey) + (z - ez) * (z - ez));
    return best;
}

TEST(VoxelDTTest, LineCubeAndFullGrid)
{
    // A line of 5 along x: every voxel has an empty y neighbour.
    auto line = quiet_grid(3, 3, 7);
    // The voxels at x = 1 and 5 also touch empty ones along x, but that cannot beat a distance of
    // 1.
    fill_box(*line, 1, 1, 1, 5, 1, 1);
    auto line_dt = quiet_dt(*line);
    compute(*line_dt);
    for (int x = 1; x <= 5; x++)
        EXPECT_EQ(at(*line_dt, *line, x, 1, 1), 1) << x;
    EXPECT_EQ(at(*line_dt, *line, 0, 1, 1), 0);

    auto cube = quiet_grid(7, 7, 7);
    fill_box(*cube, 2, 2, 2, 4, 4, 4);
    auto cube_dt = quiet_dt(*cube);
    compute(*cube_dt);
    // The centre (3, 3, 3) is two steps from (1, 3, 3), so it holds 4; the other 26 touch an empty
    // voxel.
    for (int x = 2; x <= 4; x++)
        for (int y = 2; y <= 4; y++)
            for (int z = 2; z <= 4; z++)
                EXPECT_EQ(at(*cube_dt, *cube, x, y, z), x == 3 && y == 3 && z == 3 ? 4 : 1);

    // All set: only the ends along x count; the y and z faces add nothing.
    auto full = quiet_grid(4, 3, 6);
    fill_box(*full, 0, 0, 0, 5, 3, 2);
    auto full_dt = quiet_dt(*full);
    compute(*full_dt);
    // Along x this gives 1, 4, 9, 9, 4, 1, whatever y and z are.
    for (int x = 0; x < 6; x++)
        for (int y = 0; y < 4; y++)
            for (int z = 0; z < 3; z++)
                EXPECT_EQ(at(*full_dt, *full, x, y, z), std::min(x + 1, 6 - x) * std::min(x + 1, 6 - x));
}

TEST(VoxelDTTest, MatchesBruteForceOnRandomGrids)
{
    // A fixed seed makes a failure repeatable. The three extents differ, so that mixed-up axes
    // would show.
    std::mt19937 random(7);
    for (int round = 0; round < 4; round++) {
        auto grid = quiet_grid(9, 7, 6);
        for (int64_t i = 0; i < grid->size; i++)
            grid->voxels[i] = random() % 10 < 8;
        auto dt = quiet_dt(*grid);
        compute(*dt);
        for (int x = 0; x < grid->depth; x++)
            for (int y = 0; y < grid->width; y++)
                for (int z = 0; z < grid->height; z++)
                    ASSERT_EQ(at(*dt, *grid, x, y, z), reference(*grid, x, y, z))
                        << "round " << round << " at " << x << " " << y << " " << z;
    }
}

TEST(VoxelDTTest, MedianAndSeed)
{
    auto single = quiet_grid(3, 3, 3);
    fill_box(*single, 1, 1, 1, 1, 1, 1);
    auto single_dt = quiet_dt(*single);
    compute(*single_dt);
    int median = 0;
    EXPECT_EQ(stdout_of([&] { median = single_dt->find_median(); }),
              "VoxelDT::find_median\nTotal number of voxels: 1\nMedian DT value: -1\n");
    // One set voxel is too few for a median: the answer is -1, although its distance is 1.
    EXPECT_EQ(median, -1);

    auto cube = quiet_grid(5, 5, 5);
    fill_box(*cube, 1, 1, 1, 3, 3, 3);
    auto cube_dt = quiet_dt(*cube);
    compute(*cube_dt);
    stdout_of([&] { median = cube_dt->find_median(); });
    // The cube holds 26 ones and a single 4.
    EXPECT_EQ(median, 1);

    // Along x of a full 1 x 1 x 4 grid the values are 1, 4, 4, 1.
    auto bar = quiet_grid(1, 1, 4);
    fill_box(*bar, 0, 0, 0, 3, 0, 0);
    auto bar_dt = quiet_dt(*bar);
    compute(*bar_dt);
    int64_t seed = 0;
    stdout_of([&] { seed = bar_dt->find_max_dt_seed(Vector(-1, -1, -1), 0); });
    // Voxels 1 and 2 tie at 4. A point of -1, -1, -1 does not act as a place to be near, or voxel
    // 1 would win as it does for the origin below.
    EXPECT_EQ(seed, 2);
    stdout_of([&] { seed = bar_dt->find_max_dt_seed(Vector(0, 0, 0), 0); });
    EXPECT_EQ(seed, 1);
    const std::string printed = stdout_of([&] { seed = bar_dt->find_max_dt_seed(Vector(1, 0, 0), 100); });
    // A margin of 100 lowers the limit to 0, so the end voxels with value 1 compete too. Voxel 3
    // beats voxel 1, which shows that the point is not read as a voxel index.
    EXPECT_EQ(seed, 3);
    EXPECT_EQ(printed,
              "VoxelDT::find_max_dt_seed\n  max_index: 1, max_dt: 4\n  min_dt: 0\n"
              "  with margin_perc of 100, closest_to: [1, 0, 0, 1], max_index = 3\n");

    auto empty = quiet_grid(2, 2, 2);
    auto empty_dt = quiet_dt(*empty);
    compute(*empty_dt);
    stdout_of([&] { seed = empty_dt->find_max_dt_seed(Vector(-1, -1, -1), 0); });
    // With no set voxel there is no seed, and -1 says so.
    EXPECT_EQ(seed, -1);
}

TEST(VoxelDTTest, FollowsTheGridsSizeChanges)
{
    auto grid = quiet_grid(3, 2, 2);
    fill_box(*grid, 0, 0, 0, 1, 2, 1);
    auto dt = quiet_dt(*grid);
    compute(*dt);
    // Copied out now, because add_border changes the same map in place.
    std::vector<uint16_t> before;
    for (int64_t i = 0; i < grid->size; i++)
        before.push_back(dt->get(i));

    EXPECT_TRUE(stdout_of([&] { grid->add_border(false); }).find("VoxelDT::update\n") != std::string::npos);
    ASSERT_EQ(grid->depth, 4);
    for (int x = 0; x < 4; x++)
        for (int y = 0; y < 5; y++)
            for (int z = 0; z < 4; z++) {
                const bool inner = x >= 1 && x <= 2 && y >= 1 && y <= 3 && z >= 1 && z <= 2;
                // Old voxels move by one along each axis. The old grid had 3 voxels along y and 6
                // per x slice, so new (2, 3, 2) reads before[6 + 3 + 2], the last of 12.
                const uint16_t want = inner ? before[(x - 1) * 6 + (z - 1) * 3 + (y - 1)] : VoxelDTData::kUnknown;
                EXPECT_EQ(at(*dt, *grid, x, y, z), want) << x << " " << y << " " << z;
            }

    // Unlike a border, a fresh init keeps no distances.
    stdout_of([&] { grid->init(2, 2, 3, 0); });
    for (int64_t i = 0; i < grid->size; i++)
        EXPECT_EQ(dt->get(i), VoxelDTData::kUnknown);
}

TEST(VoxelDTTest, BoundaryDistancesFromEmptyNeighbours)
{
    // All set but one voxel at y = 0, whose value 0 stands for the background.
    auto grid = quiet_grid(5, 5, 5);
    fill_box(*grid, 0, 0, 0, 4, 4, 4);
    const int64_t empty = grid->get_index(2, 0, 2);
    grid->voxels[empty] = 0;
    auto dt = quiet_dt(*grid);
    dt->ref(empty) = 0;
    dt->init_boundary_distances();
    // Neighbours across a face, an edge and a corner get 3, 4 and 5; a voxel that touches no empty
    // one stays at 65535, even at the end of a line along x.
    EXPECT_EQ(at(*dt, *grid, 2, 1, 2), 3);
    EXPECT_EQ(at(*dt, *grid, 1, 0, 2), 3);
    EXPECT_EQ(at(*dt, *grid, 2, 1, 1), 4);
    EXPECT_EQ(at(*dt, *grid, 1, 1, 1), 5);
    EXPECT_EQ(at(*dt, *grid, 0, 0, 0), 65535);
    // The flat +y offset of (2, 4, 1) wraps onto the empty voxel across the
    // grid's face: not a neighbour.
    ASSERT_EQ(grid->get_index(2, 4, 1) + 1, empty);
    // Index 59 plus 1 is 60, so without a check on y this voxel would wrongly get 3.
    EXPECT_EQ(at(*dt, *grid, 2, 4, 1), 65535);
}

TEST(VoxelDTTest, PrintsSlicesFromTheTopRow)
{
    auto grid = quiet_grid(3, 1, 1);
    grid->voxels[1] = 1;
    auto dt = quiet_dt(*grid);
    std::ostringstream unknown;
    EXPECT_EQ(stdout_of([&] { unknown << *dt; }), "VoxelDT operator<<\n");
    // Before compute, empty and set voxels alike print as blanks; afterwards 0 prints as a dot.
    EXPECT_EQ(unknown.str(), " 0,  0:       \n");
    compute(*dt);
    std::ostringstream known;
    stdout_of([&] { known << *dt; });
    EXPECT_EQ(known.str(), " 0,  0: .  1 . \n");
}

}  // namespace
