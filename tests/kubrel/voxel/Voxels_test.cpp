/*
 * Checks the voxel grid on examples small enough to work out by hand: index arithmetic, offset
 * tables, neighbour reads, votes, byte mappings, counts, copies and printing. A typical test takes
 * a grid from quiet_grid, writes bytes straight into voxels or types, calls a method and compares
 * raw bytes or the text caught by stdout_of. The static coordinate helpers take no grid, so they
 * depend on shared state such as Voxels::current, and a test has to build its grid before calling
 * them. Expected text is compared whole, so a changed space or line end fails a test.
 */
#include "voxel/Voxels.h"

#include "voxel_test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

TEST(VoxelsTest, IndexOrderRunsYThenZThenX)
{
    // width 2, height 3, depth 4
    auto grid = quiet_grid(2, 3, 4);
    EXPECT_EQ(grid->slice_size, 6);
    EXPECT_EQ(grid->size, 24);
    // The index is x * slice_size + z * width + y, here 3 * 6 + 2 * 2 + 1 = 23, the last of the 24
    // voxels. Width therefore bounds y, height bounds z and depth bounds x.
    EXPECT_EQ(grid->get_index(3, 1, 2), 23);
    int x, y, z;
    Voxels::get_coords(23, x, y, z);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(z, 2);
    // Index 0 is (0, 0, 0), so the differences to (3, 1, 2) are squared to 9, 1 and 4.
    EXPECT_EQ(Voxels::squared_distance(0, 23), 9 + 1 + 4);
    const Vector p = Voxels::get_position(23);
    // Each coordinate is divided by its own extent in float and widened afterwards. 2.0f / 3.0f is
    // inexact, so a quotient taken in double would not compare equal to it.
    EXPECT_EQ(p.x, double(3.0f / 4.0f));
    EXPECT_EQ(p.y, double(1.0f / 2.0f));
    EXPECT_EQ(p.z, double(2.0f / 3.0f));
}

TEST(VoxelsTest, IndicesAboveTheIntRangeDoNotOverflow)
{
    // Extents of a 1300 cube without allocating it.
    Voxels grid;
    grid.width = grid.height = grid.depth = 1300;
    grid.slice_size = 1300 * 1300;
    // 1300 * 1300 = 1690000 fits an int, but 2197000000 exceeds 2147483647, so this product has to
    // be taken in 64 bits. The literal is an int, which leaves that to the type of slice_size.
    grid.size = grid.slice_size * 1300;
    EXPECT_EQ(grid.size, 2197000000);
    // 1299 * 1690000 + 1299 * 1300 + 1299 = 2196999999, one less than the size.
    EXPECT_EQ(grid.get_index(1299, 1299, 1299), 2196999999);
    int x, y, z;
    Voxels::get_coords(2196999999, x, y, z);
    EXPECT_EQ(x, 1299);
    EXPECT_EQ(y, 1299);
    EXPECT_EQ(z, 1299);
}

TEST(VoxelsTest, InitPrintsClearsAndDropsCopies)
{
    std::unique_ptr<Voxels> grid;
    std::string printed = stdout_of([&] { grid = std::make_unique<Voxels>(256, 256, 256, 0); });
    // Constructing with extents goes through init, which clears the grid. The last argument is 0
    // here, so no types array is allocated.
    EXPECT_EQ(printed, "Voxels::init(256, 256, 256, 0)\n  Voxels::clear\n");
    EXPECT_EQ(grid->types, nullptr);
    EXPECT_EQ(count_set(*grid), 0);
    EXPECT_EQ(Voxels::current, grid.get());

    stdout_of([&] {
        // The last argument 1 asks for types. The 3 * 2 * 2 = 12 voxels make index 5 valid, and
        // store_copy then fills both copy arrays, so the next init has something to drop.
        grid->init(3, 2, 2, 1);
        grid->voxels[5] = 1;
        grid->set_types_from_voxels();
        grid->store_copy();
    });
    ASSERT_NE(grid->types, nullptr);
    ASSERT_NE(grid->voxels_copy, nullptr);
    ASSERT_NE(grid->types_copy, nullptr);
    EXPECT_EQ(grid->types[5], 1);

    // The extents are the same as before, so the nulls below show that init discards types and
    // copies even when the size does not change.
    stdout_of([&] { grid->init(3, 2, 2, 0); });
    EXPECT_EQ(grid->types, nullptr);
    EXPECT_EQ(grid->voxels_copy, nullptr);
    EXPECT_EQ(grid->types_copy, nullptr);
    EXPECT_EQ(count_set(*grid), 0);
}

// The product exceeds the signed 64-bit range but fits an unsigned one, and the message gives it
// in whole millions, rounded down. EXPECT_EXIT matches only what the child process writes to
// stderr, so cout is redirected there before the grid is built. The parentheses are escaped
// because the expected text is a regular expression.
TEST(VoxelsDeathTest, GridTooLargeToCountEndsWithStatus1)
{
    // 3 * (2^31 - 1)^2 = 13835058042397261827 voxels.
    EXPECT_EXIT(
        {
            std::cout.rdbuf(std::cerr.rdbuf());
            Voxels grid(INT_MAX, INT_MAX, 3, 0);
        },
        testing::ExitedWithCode(1),
        "Voxels::init\\(2147483647, 2147483647, 3, 0\\)\n"
        "  Error: could not allocate memory for 13835058042397 million voxels\n");
}

TEST(VoxelsTest, OffsetTablesFollowTheIndexOrder)
{
    auto grid = quiet_grid(4, 5, 6);
    // One step in y moves the index by 1, one in z by w = 4 and one in x by s = 4 * 5 = 20. Three
    // different extents keep these steps from being confused with each other.
    const int64_t w = 4, s = 20;
    const std::vector<int64_t> faces(grid->nb_offsets, grid->nb_offsets + 6);
    EXPECT_EQ(faces, (std::vector<int64_t>{-s, s, -w, w, -1, 1}));
    // The table holds 6 faces, then 12 edges at 6 to 17, then 8 corners at 18 to 25. Its first and
    // last entries in each group are enough to show where the groups begin and end.
    EXPECT_EQ(grid->nb_offsets[6], -s - w);
    EXPECT_EQ(grid->nb_offsets[17], w + 1);
    EXPECT_EQ(grid->nb_offsets[18], -s - w - 1);
    EXPECT_EQ(grid->nb_offsets[25], s + w + 1);
    // Block positions run y fastest, then x, then z, unlike the index, where x is slowest.
    // Position 10 is therefore x-1 and position 4 is z-1, with the voxel itself at 13.
    EXPECT_EQ(grid->block_offsets[0], -w - s - 1);
    EXPECT_EQ(grid->block_offsets[4], -w);
    EXPECT_EQ(grid->block_offsets[10], -s);
    EXPECT_EQ(grid->block_offsets[12], -1);
    EXPECT_EQ(grid->block_offsets[13], 0);
    EXPECT_EQ(grid->block_offsets[14], 1);
    EXPECT_EQ(grid->block_offsets[16], s);
    EXPECT_EQ(grid->block_offsets[22], w);
    // Each circle walks the eight neighbours in one plane in ring order, so successive entries
    // touch by a face. Circle 0 keeps x fixed, circle 1 keeps y and circle 2 keeps z.
    EXPECT_EQ(std::vector<int64_t>(grid->circle_offsets[0], grid->circle_offsets[0] + 8),
              (std::vector<int64_t>{-w - 1, -1, w - 1, w, w + 1, 1, -w + 1, -w}));
    EXPECT_EQ(std::vector<int64_t>(grid->circle_offsets[1], grid->circle_offsets[1] + 8),
              (std::vector<int64_t>{-s - w, -s, -s + w, w, s + w, s, s - w, -w}));
    EXPECT_EQ(std::vector<int64_t>(grid->circle_offsets[2], grid->circle_offsets[2] + 8),
              (std::vector<int64_t>{-s - 1, -s, -s + 1, 1, s + 1, s, s - 1, -1}));
}

TEST(VoxelsTest, NeighboursAcrossAFaceReadEmpty)
{
    // A full 3x3x3 grid: every neighbour inside the grid is set.
    auto grid = quiet_grid(3, 3, 3);
    fill_box(*grid, 0, 0, 0, 2, 2, 2);
    unsigned char six[6], twelve[12], eight[8], block[27];

    grid->get_6_neighbours(0, six);  // (0, 0, 0): x-1, z-1, y-1 are outside
    EXPECT_EQ(std::vector<int>(six, six + 6), (std::vector<int>{0, 1, 0, 1, 0, 1}));
    // An edge neighbour changes two coordinates, so from the corner voxel only the three with both
    // steps upwards lie inside. They are the last of each group of four.
    grid->get_12_edge_neighbours(0, twelve);
    EXPECT_EQ(std::vector<int>(twelve, twelve + 12),
              (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
    grid->get_8_corner_neighbours(0, eight);
    EXPECT_EQ(std::vector<int>(eight, eight + 8), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1}));
    grid->get_block(0, block);
    int in_block = 0;
    for (unsigned char v : block)
        in_block += v;
    // Only the 2 x 2 x 2 part of the block around (0, 0, 0) lies inside the grid; the other 19
    // bytes read 0.
    EXPECT_EQ(in_block, 8);

    grid->get_block(13, block);  // the centre sees all 27
    EXPECT_FALSE(Voxels::has_zero(block, 27));

    // A flat offset would wrap: y-1 of (x=0, y=0, z=1) is (0, 3, 0) in memory.
    auto wide = quiet_grid(4, 3, 2);
    // With width 4, (0, 0, 1) has index 4 and (0, 3, 0) has index 3, so the voxel set here is the
    // one that index - 1 would wrongly reach.
    wide->voxels[wide->get_index(0, 3, 0)] = 1;
    wide->get_6_neighbours(wide->get_index(0, 0, 1), six);
    EXPECT_EQ(six[4], 0);
    // z+1 of (x=0, y=1, z=2) would be (1, 1, 0).
    wide->voxels[wide->get_index(1, 1, 0)] = 1;
    wide->get_6_neighbours(wide->get_index(0, 1, 2), six);
    EXPECT_EQ(six[3], 0);
    // ... while a neighbour inside is read.
    wide->get_6_neighbours(wide->get_index(0, 2, 0), six);
    EXPECT_EQ(six[5], 1);
}

TEST(VoxelsTest, VoteReadsMirroredWithNegativeDirection)
{
    auto grid = quiet_grid(4, 4, 4);
    std::vector<unsigned char> pixels(16, 0);
    pixels[2 * 4 + 0] = 0x81;  // row 2, column 0, lowest bit set
    pixels[1 * 4 + 1] = 0x02;  // lowest bit clear: no vote
    // With direction -1, column 0 lands on the far end, 4 - 1 - 0 = 3, while the row stays 2. Axis
    // 0 takes the slice as x, so the vote goes to (1, 3, 2).
    grid->vote(pixels.data(), 0, -1, 1);
    EXPECT_EQ(grid->voxels[grid->get_index(1, 3, 2)], 1);
    grid->vote(pixels.data(), 1, 1, 2);  // (i, slice, j)
    EXPECT_EQ(grid->voxels[grid->get_index(0, 2, 2)], 1);
    grid->vote(pixels.data(), 2, 1, 3);  // (i, j, slice)
    EXPECT_EQ(grid->voxels[grid->get_index(0, 2, 3)], 1);
    EXPECT_EQ(count_set(*grid), 3);

    // An unknown axis is reported and leaves the votes as they were.
    std::string printed = stdout_of([&] { grid->vote(pixels.data(), 3, 1, 0); });
    EXPECT_EQ(printed, "Voxels::vote error: unknown axis 3\n");
    EXPECT_EQ(count_set(*grid), 3);
}

// Rows are skipped 32 and 8 pixels at a time where no count is odd: odd
// counts anywhere in a row, at its ends and past the last full 32 or 8
// still vote, on every axis.
TEST(VoxelsTest, VoteFindsEveryOddCountInWideRows)
{
    // The widths leave different remainders for the skipping loops: 77 is two blocks of 32, one of
    // 8 and 5 single pixels, while 8 and 32 leave none.
    for (int axis = 0; axis < 3; axis++)
        for (int width : {8, 13, 21, 32, 45, 77})
            for (int direction : {1, -1}) {
                SCOPED_TRACE(std::to_string(width) + " on axis " + std::to_string(axis) +
                             (direction > 0 ? " forward" : " mirrored"));
                const int rows = 3;
                // The image is as wide as the grid and as high as its z extent.
                auto grid = quiet_grid(width, rows, width);
                std::vector<unsigned char> pixels(size_t(width) * rows, 0);
                // A fixed seed for each width makes the image repeatable. Roughly four pixels in
                // five are 0, which leaves stretches to skip, and some of the others are even and
                // must not vote.
                unsigned state = 3 + unsigned(width);
                for (unsigned char& p : pixels) {
                    state = state * 1103515245u + 12345u;
                    p = (state >> 16) % 5 == 0 ? (unsigned char)(state >> 8) : 0;
                }
                // The first and last pixels are forced odd, so both ends of the image vote
                // whatever the generator gives.
                pixels[0] |= 1;
                pixels[size_t(width) * rows - 1] |= 1;
                const int slice = 1;
                grid->vote(pixels.data(), axis, direction, slice);
                for (int j = 0; j < rows; j++)
                    for (int i = 0; i < width; i++) {
                        const int column = direction > 0 ? i : width - 1 - i;
                        // The slice replaces x, y or z according to the axis, and i and j fill the
                        // two remaining coordinates in that order.
                        const int64_t index = axis == 0   ? grid->get_index(slice, i, j)
                                              : axis == 1 ? grid->get_index(i, slice, j)
                                                          : grid->get_index(i, j, slice);
                        EXPECT_EQ(grid->voxels[index], pixels[size_t(j) * width + column] & 1)
                            << "pixel " << column << ", " << j;
                    }
            }
}

TEST(VoxelsTest, ByteMappingsOfProcessVotesAndInvert)
{
    auto grid = quiet_grid(5, 1, 1);
    const unsigned char start[5] = {0, 1, 2, 3, 200};
    std::copy(start, start + 5, grid->voxels.get());
    EXPECT_EQ(stdout_of([&] { grid->invert(); }), "Voxels::invert\n");
    // Inversion is 1 - v in a byte, so values other than 0 and 1 wrap: 2 becomes 255 and 200
    // becomes 57.
    EXPECT_EQ(std::vector<int>(grid->voxels.get(), grid->voxels.get() + 5),
              (std::vector<int>{1, 0, 255, 254, 57}));

    std::copy(start, start + 5, grid->voxels.get());
    EXPECT_EQ(stdout_of([&] { grid->process_votes(); }), "Voxels::process_votes\n");
    // Two votes are not enough and three are; every byte comes out as 0 or 1.
    EXPECT_EQ(std::vector<int>(grid->voxels.get(), grid->voxels.get() + 5),
              (std::vector<int>{0, 0, 0, 1, 1}));
}

TEST(VoxelsTest, BoundingBoxAndCounts)
{
    auto grid = quiet_grid(6, 5, 4);
    std::string printed = stdout_of([&] { grid->print_filled_area(); });
    EXPECT_EQ(printed,
              "Voxels::print_filled_area\nVoxels::compute_bounding_box\n"
              "  area filled: 0 x 0 x 0\n  integer bounding box: [0,0,0] - [0,0,0]\n");

    // The second voxel holds 7, and any nonzero byte counts once, so the count is 2 rather than 8.
    grid->voxels[grid->get_index(1, 5, 2)] = 1;
    grid->voxels[grid->get_index(3, 2, 4)] = 7;
    int64_t count = 0;
    stdout_of([&] { count = grid->compute_bounding_box(); });
    EXPECT_EQ(count, 2);
    int lo[3], hi[3];
    grid->get_bounding_box(lo, hi);  // x, z, y
    EXPECT_EQ(std::vector<int>(lo, lo + 3), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(std::vector<int>(hi, hi + 3), (std::vector<int>{3, 4, 5}));
    // The extent includes both ends: x 3 - 1 + 1 = 3, z 4 - 2 + 1 = 3 and y 5 - 2 + 1 = 4.
    EXPECT_EQ(std::vector<int>(grid->bbox_extent, grid->bbox_extent + 3),
              (std::vector<int>{3, 3, 4}));

    EXPECT_EQ(stdout_of([&] { grid->print_count(); }),
              "Voxels::print_count\n  counted 2 set voxels out of 120\n");
}

TEST(VoxelsTest, CopiesAndTypes)
{
    auto grid = quiet_grid(4, 1, 1, 1);
    EXPECT_EQ(stdout_of([&] { grid->swap_copy(); }),
              "Voxels::swap_copy error: no copy available\n");
    EXPECT_EQ(stdout_of([&] { grid->and_with_copy(); }),
              "Voxels::and_with_copy error: no copy available\n");

    const unsigned char before[4] = {1, 1, 0, 5};
    std::copy(before, before + 4, grid->voxels.get());
    grid->set_types(0x85);
    // Only set voxels receive the type; the empty one keeps 0. Clearing the flags then turns 0x85
    // into 5, dropping bit 7.
    EXPECT_EQ(std::vector<int>(grid->types.get(), grid->types.get() + 4),
              (std::vector<int>{0x85, 0x85, 0, 0x85}));
    grid->clear_type_flags();
    EXPECT_EQ(grid->types[3], 5);

    grid->store_copy();
    grid->voxels[0] = 0;
    grid->voxels[2] = 1;
    grid->voxels[3] = 4;
    // Voxel 2 is set only in the grid and is cleared, voxel 0 is set only in the copy and stays 0,
    // and voxel 3 keeps its own 4 instead of taking the copy's 5.
    grid->and_with_copy();
    EXPECT_EQ(std::vector<int>(grid->voxels.get(), grid->voxels.get() + 4),
              (std::vector<int>{0, 1, 0, 4}));
    // Changing a type after store_copy shows that the swap exchanges types as well as voxels: the
    // 9 moves to the copy and the stored 5 returns.
    grid->types[0] = 9;
    grid->swap_copy();
    EXPECT_EQ(std::vector<int>(grid->voxels.get(), grid->voxels.get() + 4),
              (std::vector<int>{1, 1, 0, 5}));
    EXPECT_EQ(grid->types[0], 5);
    EXPECT_EQ(grid->types_copy[0], 9);
}

TEST(VoxelsTest, RectangleSumsAddRawBytes)
{
    auto grid = quiet_grid(3, 3, 3);
    fill_box(*grid, 0, 0, 0, 2, 2, 2, 2);
    grid->voxels[grid->get_index(1, 1, 1)] = 10;
    // The last four arguments act as two pairs of bounds, in either order, with the upper one
    // excluded. 3, 0 and 0, 3 cover the whole slice, 2, 1 and 3, 1 cover two voxels including the
    // 10, and the equal pair 1, 1 covers none.
    EXPECT_EQ(grid->sum_at_x(1, 3, 0, 0, 3), 8 * 2u + 10);
    EXPECT_EQ(grid->sum_at_y(1, 2, 1, 3, 1), 2u + 10);
    EXPECT_EQ(grid->sum_at_z(1, 1, 1, 0, 3), 0u);
}

TEST(VoxelsTest, PrintsSlicesAndTypes)
{
    // width 3, height 2, depth 1
    auto grid = quiet_grid(3, 2, 1, 1);
    grid->voxels[grid->get_index(0, 0, 1)] = 0x81;
    grid->voxels[grid->get_index(0, 2, 0)] = 1;
    grid->types[grid->get_index(0, 0, 1)] = 0x84;
    grid->types[grid->get_index(0, 2, 0)] = 2;
    std::ostringstream out;
    std::string printed = stdout_of([&] { out << *grid; });
    // The progress line goes to standard output, apart from the stream being written to. That
    // stream gets the voxels first and then the types, each row labelled x, z with z descending,
    // and 0x84 appears as 4.
    EXPECT_EQ(printed, "Voxels operator<<\n\n-----\n\n");
    EXPECT_EQ(out.str(),
              " 0,  1: 1 . . \n"
              " 0,  0: . . 1 \n"
              " 0,  1: 4 . . \n"
              " 0,  0: . . 2 \n");
}

}  // namespace
