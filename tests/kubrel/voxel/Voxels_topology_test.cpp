/*
 * Checks how a voxel is classified from the 26 voxels around it, and how the whole-grid passes
 * record that in types. A table of neighbourhoods drives the parameterised test: block_grid builds
 * each one around the centre of a 3 x 3 x 3 grid, and the related predicates are compared with one
 * row of expected values. The remaining tests cover adjacency of block positions, counts at the
 * grid's faces and a short line that gains a branch.
 */
#include "voxel_test_util.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// A 3 x 3 x 3 grid whose centre has the listed block positions set
// (k = 9 (dz + 1) + 3 (dx + 1) + (dy + 1)); returns the centre's index.
int64_t block_grid(std::unique_ptr<Voxels>& grid, const std::vector<int>& set)
{
    grid = quiet_grid(3, 3, 3);
    // Position 14 has dz = 0, dx = 0 and dy = 1, so it sets (1, 2, 1).
    for (int k : set)
        grid->voxels[grid->get_index(1 + (k / 3) % 3 - 1, 1 + k % 3 - 1, 1 + k / 9 - 1)] = 1;
    grid->voxels[13] = 1;
    return grid->get_index(1, 1, 1);
}

// Position 13 is always left out because it is the centre itself, which block_grid sets, so the
// result holds at most 26 neighbours.
std::vector<int> all_but(std::initializer_list<int> left_out)
{
    std::vector<int> positions;
    for (int k = 0; k < 27; k++)
        if (k != 13 && std::find(left_out.begin(), left_out.end(), k) == left_out.end())
            positions.push_back(k);
    return positions;
}

struct TopologyCase {
    const char* name;
    std::vector<int> set;
    bool simple;
    // This is 0 when no neighbour is empty, and 2 when a tunnel leaves empty voxels on opposite
    // sides.
    int background_components;
    int neighbours;
};

// Having one neighbour does not stop a voxel from being simple, and neither does having no
// background around it. Being isolated, joining two separate neighbours or closing a tunnel does.
// FlatFaceOfSolid leaves out the nine positions with dz = 1, hence 26 - 9 = 17 neighbours.
const TopologyCase kCases[] = {
    {"EndOfLine", {14}, true, 1, 1},
    {"MiddleOfLineAlongY", {12, 14}, false, 1, 2},
    {"Isolated", {}, false, 1, 0},
    {"FlatFaceOfSolid", all_but({18, 19, 20, 21, 22, 23, 24, 25, 26}), true, 1, 17},
    {"InsideSolid", all_but({}), true, 0, 26},
    {"TunnelThroughZ", all_but({4, 22}), false, 2, 24},
    // Set neighbours 26-connected only through a corner pair.
    {"CornerBridge", {0, 1}, true, 1, 2},
    {"TwoOppositeCorners", {0, 26}, false, 1, 2},
};

void PrintTo(const TopologyCase& c, std::ostream* os)
{
    *os << c.name;
}

class TopologyTest : public testing::TestWithParam<TopologyCase> {};

TEST_P(TopologyTest, ClassifiesTheCentre)
{
    const TopologyCase& c = GetParam();
    std::unique_ptr<Voxels> grid;
    const int64_t centre = block_grid(grid, c.set);
    EXPECT_EQ(grid->is_simple(centre), c.simple);
    EXPECT_EQ(grid->count_background_components(centre), c.background_components);
    EXPECT_EQ(grid->count_26_neighbours(centre), c.neighbours);
    EXPECT_EQ(grid->is_isolated(centre), c.neighbours == 0);
    EXPECT_EQ(grid->has_at_most_one_neighbour(centre), c.neighbours <= 1);
    // The end of a line is simple but has one neighbour, so this predicate rejects it.
    EXPECT_EQ(grid->is_simple_non_end(centre), c.simple && c.neighbours > 1);
}

INSTANTIATE_TEST_SUITE_P(Voxels, TopologyTest, testing::ValuesIn(kCases), CaseName());

TEST(TopologyTest, BlockAdjacency)
{
    // Positions are adjacent when no coordinate differs by more than 1, and a position is adjacent
    // to itself. 0 and 2 differ by 2 in y.
    EXPECT_FALSE(Voxels::block_adjacent(0, 26));
    EXPECT_TRUE(Voxels::block_adjacent(0, 13));
    EXPECT_TRUE(Voxels::block_adjacent(4, 4));
    EXPECT_FALSE(Voxels::block_adjacent(0, 2));
}

TEST(TopologyTest, CirclesAndOctantsStopAtTheGridsFaces)
{
    auto grid = quiet_grid(3, 3, 3);
    fill_box(*grid, 0, 0, 0, 2, 2, 2);
    const int64_t centre = grid->get_index(1, 1, 1), corner = grid->get_index(0, 0, 0);
    for (int circle = 0; circle < 3; circle++) {
        EXPECT_EQ(grid->count_circle(circle, centre), 8);
        // In each plane a corner voxel has three of its eight ring neighbours inside the grid.
        EXPECT_EQ(grid->count_circle(circle, corner), 3);
    }
    EXPECT_EQ(grid->count_octant_faces(0, corner), 0);
    // Octant 0 looks towards the lower side on all three axes and octant 6 towards the upper side,
    // so from this corner they find none and all three.
    EXPECT_EQ(grid->count_octant_faces(6, corner), 3);
    EXPECT_EQ(grid->count_octant_faces(3, corner), 1);  // x+1 only
    EXPECT_EQ(grid->count_octant_faces(5, centre), 3);
}

TEST(TopologyTest, GridWideClassificationOfALine)
{
    auto grid = quiet_grid(7, 3, 3, 1);
    fill_box(*grid, 1, 1, 1, 1, 5, 1);
    EXPECT_EQ(stdout_of([&] { grid->find_feature_points(); }),
              "Voxels::find_feature_points\n  found 2 extremal and 0 junction points\n");
    // Ends of the line get 2 and the voxels between them 4.
    const unsigned char want_features[5] = {2, 4, 4, 4, 2};
    for (int y = 1; y <= 5; y++)
        EXPECT_EQ(grid->types[grid->get_index(1, y, 1)], want_features[y - 1]) << y;

    EXPECT_EQ(stdout_of([&] { grid->mark_all_simple(); }), "Voxels::mark_all_simple\n  marked 2 voxels\n");
    // The two simple voxels read 10, and the middle ones drop from their earlier 4 to 1.
    const unsigned char want_simple[5] = {10, 1, 1, 1, 10};
    for (int y = 1; y <= 5; y++)
        EXPECT_EQ(grid->types[grid->get_index(1, y, 1)], want_simple[y - 1]) << y;
    EXPECT_EQ(grid->types[0], 0);

    // A junction: a third branch off the middle.
    grid->voxels[grid->get_index(1, 3, 2)] = 1;
    EXPECT_EQ(stdout_of([&] { grid->find_feature_points(); }),
              "Voxels::find_feature_points\n  found 2 extremal and 4 junction points\n");
}

}  // namespace
