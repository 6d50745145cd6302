/*
 * Checks grid operations that grow, shrink, hollow, crop, pad and sample a voxel grid, by exact
 * counts, positions, dimensions and printed text. A test builds a grid with quiet_grid, sets bytes
 * through fill_box or get_index, usually runs the operation inside stdout_of, then inspects the
 * same object. quiet_grid takes width, height, depth, but coordinates run x along depth, y along
 * width and z along height; in storage y varies fastest, then z, then x. Operations change the
 * dimensions in place, so an index must be computed again after a resize, and data for comparison
 * must be copied or counted beforehand.
 */
#include "voxel/Voxels.h"

#include "voxel_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(DilateTest, GrowsOneLayerPerCall)
{
    auto grid = quiet_grid(16, 16, 16);
    grid->voxels[grid->get_index(8, 8, 8)] = 1;
    EXPECT_EQ(stdout_of([&] { grid->dilate(); }), "Voxels::dilate\n");
    // Diagonal neighbours count too: one voxel becomes 3 x 3 x 3 = 27. A voxel set during a call
    // must not spread within that same call, or the count would be higher.
    EXPECT_EQ(count_set(*grid), 27);
    stdout_of([&] { grid->dilate(); });
    EXPECT_EQ(count_set(*grid), 125);
    EXPECT_TRUE(is_set(*grid, 6, 6, 6));
    EXPECT_TRUE(is_set(*grid, 10, 10, 10));

    // A 3x3x3 block grows into a 5x5x5 block, all bytes 1.
    auto block = quiet_grid(9, 9, 9);
    // fill_box includes both corners, so 3 to 5 is three voxels on each axis.
    fill_box(*block, 3, 3, 3, 5, 5, 5);
    stdout_of([&] { block->dilate(); });
    EXPECT_EQ(count_set(*block), 125);
    for (int64_t i = 0; i < block->size; i++)
        ASSERT_LE(block->voxels[i], 1);
}

TEST(DilateTest, OuterLayerAndByteValues)
{
    struct Case {
        const char* name;
        int x;
        unsigned char byte;
        int64_t expected_count;
    };
    // Only byte 1 in the interior spreads. At x = 1 the full 27 cells fit, including those at x =
    // 0, whereas a voxel at x = 0 itself stays alone.
    const Case cases[] = {
        {"on the outer layer: does not spread", 0, 1, 1},
        {"next to it: reaches the outer layer", 1, 1, 27},
        {"byte 2: does not spread", 2, 2, 1},
        {"byte 3: becomes 1, does not spread", 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = quiet_grid(5, 5, 5);
        grid->voxels[grid->get_index(c.x, 2, 2)] = c.byte;
        stdout_of([&] { grid->dilate(); });
        EXPECT_EQ(count_set(*grid), c.expected_count);
        EXPECT_EQ(grid->voxels[grid->get_index(c.x, 2, 2)], c.byte == 3 ? 1 : c.byte);
    }

    // The test sets a voxel but no type, so the 1 expected at (1, 1, 1) is what dilate gives a
    // newly set voxel; (0, 0, 0) is two cells away and keeps type 0.
    auto typed = quiet_grid(5, 5, 5, 1);
    typed->voxels[typed->get_index(2, 2, 2)] = 1;
    stdout_of([&] { typed->dilate(); });
    EXPECT_EQ(typed->types[typed->get_index(1, 1, 1)], 1);
    EXPECT_EQ(typed->types[typed->get_index(0, 0, 0)], 0);
}

TEST(DownsampleTest, ThresholdOnEveryBlockOfEight)
{
    auto grid = quiet_grid(4, 4, 4);
    grid->translation = Vector(0.5, -1, 2);
    grid->scale = 3;
    fill_box(*grid, 0, 0, 0, 1, 1, 0);  // four voxels of the block at the origin
    // Copied by value now, because downsample changes the grid's contents and size; the copy is
    // later compared with voxels_copy, which must hold the 64 bytes of the full-size grid.
    std::vector<unsigned char> before(grid->voxels.get(), grid->voxels.get() + 64);

    EXPECT_EQ(stdout_of([&] { grid->downsample(4); }), "Voxels::downsample\n");
    EXPECT_EQ(grid->width, 2);
    EXPECT_EQ(grid->height, 2);
    EXPECT_EQ(grid->depth, 2);
    EXPECT_EQ(grid->size, 8);
    EXPECT_EQ(grid->slice_size, 4);
    // Neighbour offsets depend on the dimensions and must follow the resize: one step back in x is
    // now a slice of 2 x 2 = 4 cells.
    EXPECT_EQ(grid->nb_offsets[0], -4);
    EXPECT_EQ(grid->voxels[0], 1);
    EXPECT_EQ(count_set(*grid), 1);
    ASSERT_NE(grid->voxels_copy, nullptr);
    EXPECT_EQ(std::memcmp(grid->voxels_copy.get(), before.data(), 64), 0);
    EXPECT_EQ(grid->translation, Vector(0.5, -1, 2));
    EXPECT_EQ(grid->scale, 3);

    // The same four voxels against a threshold of 5: the comparison is count >= threshold, so 4
    // passes above and fails here.
    auto strict = quiet_grid(4, 4, 4);
    fill_box(*strict, 0, 0, 0, 1, 1, 0);
    stdout_of([&] { strict->downsample(5); });
    EXPECT_EQ(strict->voxels[0], 0);
}

TEST(DownsampleTest, OddSideCountsMissingVoxelsAsEmpty)
{
    // 5 -> 3: the last block on each axis is one voxel thick.
    auto grid = quiet_grid(5, 5, 5);
    fill_box(*grid, 0, 0, 0, 4, 4, 4);
    stdout_of([&] { grid->downsample(4); });
    ASSERT_EQ(grid->size, 27);
    // Blocks of 8 and 4 present voxels reach 4; blocks of 2 and 1 do not.
    for (int x = 0; x < 3; x++)
        for (int y = 0; y < 3; y++)
            for (int z = 0; z < 3; z++) {
                // Counts the axes on which the block is only one voxel thick. Each such axis
                // halves the voxels present: 8, 4, 2, 1 for 0 to 3 axes.
                const int partial = (x == 2) + (y == 2) + (z == 2);
                EXPECT_EQ(is_set(*grid, x, y, z), partial <= 1) << x << y << z;
            }

    // The far corner survives with threshold 1.
    auto corner = quiet_grid(5, 5, 5);
    corner->voxels[corner->get_index(4, 4, 4)] = 1;
    stdout_of([&] { corner->downsample(1); });
    EXPECT_EQ(count_set(*corner), 1);
    EXPECT_TRUE(is_set(*corner, 2, 2, 2));
}

TEST(DownsampleTest, HalvesEachExtentOfABox)
{
    // width 4, height 2, depth 6 -> 2, 1, 3
    auto grid = quiet_grid(4, 2, 6);
    // Fills exactly the block x 2-3, y 0-1, z 0-1, which maps to (1, 0, 0). All eight voxels are
    // set, so even the highest threshold keeps it.
    fill_box(*grid, 2, 0, 0, 3, 1, 1);
    stdout_of([&] { grid->downsample(8); });
    EXPECT_EQ(grid->width, 2);
    EXPECT_EQ(grid->height, 1);
    EXPECT_EQ(grid->depth, 3);
    EXPECT_EQ(count_set(*grid), 1);
    EXPECT_TRUE(is_set(*grid, 1, 0, 0));
}

// Against counting each block plainly, on seeded random grids of even and
// odd sides and voxel bytes other than 1, at every threshold.
TEST(DownsampleTest, MatchesPlainBlockCounts)
{
    // A fixed seed makes failures repeatable. The generator runs on through the cases, so each
    // threshold gets a newly drawn grid.
    std::mt19937 random(5);
    const int kSides[][3] = {{6, 6, 6}, {5, 7, 3}, {8, 2, 9}, {1, 1, 1}};
    for (const auto& side : kSides)
        for (int threshold = 1; threshold <= 8; threshold++) {
            SCOPED_TRACE(testing::Message() << side[0] << "x" << side[1] << "x" << side[2] << " >= " << threshold);
            auto grid = quiet_grid(side[0], side[1], side[2]);
            // Half of the entries are zero, so blocks tend to fall on both sides of the middle
            // thresholds. Bytes 3 and 200 check that a voxel counts once, whatever its value.
            const unsigned char kBytes[] = {0, 0, 0, 1, 3, 200};
            for (int64_t i = 0; i < grid->size; i++)
                grid->voxels[i] = kBytes[random() % 6];
            std::vector<unsigned char> expected;
            // The loops nest x, z, y to append results in storage order, which lets the final
            // comparison walk both arrays directly. They must run before downsample, since they
            // read the old dimensions.
            for (int nx = 0; nx < (grid->depth + 1) / 2; nx++)
                for (int nz = 0; nz < (grid->height + 1) / 2; nz++)
                    for (int ny = 0; ny < (grid->width + 1) / 2; ny++) {
                        int count = 0;
                        // The upper bound is clipped to the grid: with depth 5, block 2 covers x =
                        // 4 only, and the absent x = 5 adds nothing.
                        for (int x = 2 * nx; x < std::min(2 * nx + 2, grid->depth); x++)
                            for (int z = 2 * nz; z < std::min(2 * nz + 2, grid->height); z++)
                                for (int y = 2 * ny; y < std::min(2 * ny + 2, grid->width); y++)
                                    count += grid->voxels[grid->get_index(x, y, z)] != 0;
                        expected.push_back(count >= threshold ? 1 : 0);
                    }
            stdout_of([&] { grid->downsample(threshold); });
            ASSERT_EQ(grid->size, int64_t(expected.size()));
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), grid->voxels.get()));
        }
}

TEST(RemoveInternalTest, LeavesAHollowShell)
{
    auto grid = quiet_grid(9, 9, 9);
    // A solid block of 5 x 5 x 5 = 125 voxels; its 3 x 3 x 3 = 27 inner ones go, leaving 98.
    fill_box(*grid, 2, 2, 2, 6, 6, 6);
    EXPECT_EQ(stdout_of([&] { grid->remove_internal_voxels(); }),
              "Voxels::remove_internal_voxels\n"
              "  removing 27 voxels, which leaves 98 voxels\n");
    EXPECT_FALSE(is_set(*grid, 4, 4, 4));
    EXPECT_TRUE(is_set(*grid, 2, 4, 4));
}

TEST(RemoveInternalTest, KeepsVoxelsOnTheFacesOfTheGrid)
{
    // A model that fills the grid: only the 2x2x2 core is internal.
    auto grid = quiet_grid(4, 4, 4);
    fill_box(*grid, 0, 0, 0, 3, 3, 3);
    EXPECT_EQ(stdout_of([&] { grid->remove_internal_voxels(); }),
              "Voxels::remove_internal_voxels\n"
              "  removing 8 voxels, which leaves 56 voxels\n");
    for (int x = 0; x < 4; x++)
        for (int y = 0; y < 4; y++)
            for (int z = 0; z < 4; z++) {
                // With coordinates 0 to 3, x % 3 == 0 holds just for 0 and 3, the two outer
                // layers.
                const bool outer = x % 3 == 0 || y % 3 == 0 || z % 3 == 0;
                EXPECT_EQ(is_set(*grid, x, y, z), outer) << x << y << z;
            }
}

TEST(CropTest, ShrinksToTheSetVoxels)
{
    auto grid = quiet_grid(12, 4, 22);
    grid->translation = Vector(1, 2, 3);
    // Spans 10 cells in x, 5 in y and 3 in z, hence 150 cells after cropping. The printed sizes
    // are in the order x, z, y.
    fill_box(*grid, 10, 5, 0, 19, 9, 2);
    // A hole inside the box leaves the bounds alone but shows whether contents move correctly:
    // (12, 7, 1) less the corner (10, 5, 0) is (2, 2, 1).
    grid->voxels[grid->get_index(12, 7, 1)] = 0;
    EXPECT_EQ(stdout_of([&] { grid->crop(); }),
              "Voxels::crop\n"
              "Voxels::compute_bounding_box\n"
              "  new size: 150\n"
              "Voxels::print_filled_area\n"
              "Voxels::compute_bounding_box\n"
              "  area filled: 10 x 3 x 5\n"
              "  integer bounding box: [0,0,0] - [9,2,4]\n");
    EXPECT_EQ(grid->depth, 10);
    EXPECT_EQ(grid->width, 5);
    EXPECT_EQ(grid->height, 3);
    EXPECT_EQ(grid->size, 150);
    // Equals the new slice size, 5 x 3 = 15, so the block offsets were rebuilt for the cropped
    // grid.
    EXPECT_EQ(grid->block_offsets[16], 15);
    EXPECT_EQ(count_set(*grid), 149);
    EXPECT_FALSE(is_set(*grid, 2, 2, 1));
    EXPECT_EQ(grid->translation, Vector(1, 2, 3));

    // Without set voxels there are no bounds to crop to: the grid keeps its 27 cells and no new
    // size is printed.
    auto empty = quiet_grid(3, 3, 3);
    EXPECT_EQ(stdout_of([&] { empty->crop(); }), "Voxels::crop\nVoxels::compute_bounding_box\n");
    EXPECT_EQ(empty->size, 27);
}

TEST(ExpandTest, MakesACubeOfTheLargestSide)
{
    // width 4, height 6, depth 5
    auto grid = quiet_grid(4, 6, 5);
    // The last cell of the old grid. Its coordinates must survive although its index changes with
    // the row length, from (4 * 6 + 5) * 4 + 3 = 119 to (4 * 6 + 5) * 6 + 3 = 177.
    grid->voxels[grid->get_index(4, 3, 5)] = 1;
    grid->voxels[grid->get_index(0, 0, 0)] = 1;
    EXPECT_EQ(stdout_of([&] { grid->expand(); }),
              "Voxels::expand\n  new dimensions [6 x 6 x 6]\nVoxels::compute_bounding_box\n");
    EXPECT_EQ(grid->size, 216);
    EXPECT_EQ(grid->nb_offsets[3], 6);
    EXPECT_EQ(count_set(*grid), 2);
    EXPECT_TRUE(is_set(*grid, 4, 3, 5));
    EXPECT_TRUE(is_set(*grid, 0, 0, 0));
}

TEST(AddBorderTest, AddingThenRemovingGivesTheGridBack)
{
    // width 3, height 4, depth 5
    auto grid = quiet_grid(3, 4, 5);
    // With width 3, a step of 3 sets y = 0 in each of the 20 rows. These voxels touch the old
    // faces, so removing more than the added layer would lose them.
    for (int64_t i = 0; i < grid->size; i += 3)
        grid->voxels[i] = 1;
    const std::vector<unsigned char> before(grid->voxels.get(), grid->voxels.get() + grid->size);

    EXPECT_EQ(stdout_of([&] { grid->add_border(false); }),
              "Voxels::add_border(0)\n"
              "  old dimensions (d x h x w): 5 x 4 x 3\n"
              "  new dimensions (d x h x w): 7 x 6 x 5\n");
    EXPECT_EQ(grid->size, 210);
    EXPECT_EQ(grid->nb_offsets[2], -5);
    EXPECT_TRUE(is_set(*grid, 1, 1, 1));
    EXPECT_EQ(count_set(*grid), 20);

    stdout_of([&] { grid->add_border(true); });
    // Must stop the test on a mismatch, because the next line reads 60 bytes from the buffer.
    ASSERT_EQ(grid->size, 60);
    EXPECT_EQ(std::vector<unsigned char>(grid->voxels.get(), grid->voxels.get() + 60), before);
}

TEST(QueriesTest, FindSeedSampleSphereAndAddNoise)
{
    auto grid = quiet_grid(8, 8, 8);
    int64_t seed = 0;
    EXPECT_EQ(stdout_of([&] { seed = grid->find_seed(); }), "Voxels::find_seed error: no voxels\n");
    EXPECT_EQ(seed, -1);

    grid->voxels[grid->get_index(4, 4, 4)] = 1;
    grid->voxels[grid->get_index(5, 4, 4)] = 1;
    EXPECT_EQ(stdout_of([&] { seed = grid->find_seed(); }), "Voxels::find_seed, returning 292\n");
    // Of the two set voxels the one with the lower index is returned: 4 * 64 + 4 * 8 + 4 = 292,
    // against 356 for x = 5.
    EXPECT_EQ(seed, grid->get_index(4, 4, 4));

    // Filled with 7, a value that is neither empty nor set, so a write by the refused call would
    // show.
    std::vector<unsigned char> samples(4096, 7);
    EXPECT_EQ(stdout_of([&] { grid->sample_sphere(5, samples.data()); }),
              "  Error: maximum radius is 4\n");
    EXPECT_EQ(samples, std::vector<unsigned char>(4096, 7));

    grid->sample_sphere(0, samples.data());  // every sample is the centre
    EXPECT_EQ(samples, std::vector<unsigned char>(4096, 1));

    // Radius 1: the first sample of each row is straight up in z, (4, 4, 5).
    grid->sample_sphere(1, samples.data());
    EXPECT_EQ(samples[0], 0);
    grid->voxels[grid->get_index(4, 4, 5)] = 1;
    grid->sample_sphere(1, samples.data());
    // The samples form rows of 64, and each row begins at the same point, so setting that one
    // voxel turns every row's first sample to 1.
    for (int k = 0; k < 64; k++)
        EXPECT_EQ(samples[64 * k], 1);

    EXPECT_EQ(stdout_of([&] { grid->add_noise(0.25); }),
              "Voxels::add_noise(0.25)   DISABLED for now\n");
}

}  // namespace
