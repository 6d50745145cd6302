// What the writers produce reads back to the grid it was written from, and to
// the grid an independent decoder of the format finds in the file.
#include "reader_test_util.h"
#include "voxel_decoders.h"

#include <gtest/gtest.h>

namespace {

using namespace reader_test;

struct RoundTripCase {
    const char* type;
    int type_index;
    bool cubic_only;
};

const RoundTripCase kTypes[] = {
    {"kubrel", 0, false}, {"vt", 1, false}, {"mira", 3, false}, {"vtk", 6, false}, {"nrrd", 9, true},
};

class ReaderRoundTripTest : public InTempDir, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(ReaderRoundTripTest, ReadsBackTheWrittenGrid)
{
    const RoundTripCase& c = GetParam();
    // Asymmetric in every axis, runs longer than 255; not cubic where the
    // format allows it.
    const int width = c.cubic_only ? 12 : 20, height = c.cubic_only ? 12 : 17, depth = c.cubic_only ? 12 : 9;
    std::unique_ptr<Voxels> grid;
    stdout_of([&] { grid = std::make_unique<Voxels>(width, height, depth, 0); });
    grid->translation = Vector(0.25, -1.5, 3);
    grid->scale = 2.5;
    std::string expected_set;
    for (int x = 0; x < depth; x++)
        for (int z = 0; z < height; z++)
            for (int y = 0; y < width; y++) {
                bool set = (x >= 3 && x <= 6 && y >= 2 && y < 11 && z < 9) || (x == 8 && (y * 7 + z * 3) % 5 == 0);
                grid->voxels[grid->get_index(x, y, z)] = set;
                expected_set += static_cast<char>(set);
            }
    const std::string name = write_grid(*grid, c.type_index);

    ReadResult r = read_voxel_file(name);
    ASSERT_EQ(r.result, 1) << r.printed;
    EXPECT_EQ(r.grid->width, width);
    EXPECT_EQ(r.grid->height, height);
    EXPECT_EQ(r.grid->depth, depth);
    ASSERT_EQ(r.grid->size, grid->size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.grid->voxels.get()), size_t(r.grid->size)), expected_set);

    const voxel_decoders::DecodedGrid decoded =
        voxel_decoders::decode_voxel_file(c.type, name, voxel_decoders::GridPlacement{width, height, depth});
    EXPECT_EQ(decoded, (voxel_decoders::DecodedGrid{width, height, depth, expected_set}));

    if (c.type_index == 0) {
        EXPECT_EQ(r.grid->translation, Vector(0.25, -1.5, 3));
        EXPECT_EQ(r.grid->scale, 2.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderRoundTripTest, testing::ValuesIn(kTypes),
                         [](const auto& info) { return std::string(info.param.type); });

using ReaderTypesTest = InTempDir;

// vt keeps any voxel byte and the type codes (bit 7 of a type is not stored).
TEST_F(ReaderTypesTest, VtKeepsVoxelBytesAndTypes)
{
    std::unique_ptr<Voxels> grid;
    stdout_of([&] { grid = std::make_unique<Voxels>(5, 4, 3, 1); });
    for (int64_t i = 0; i < grid->size; i++) {
        grid->voxels[i] = static_cast<unsigned char>(i % 7 == 0 ? 0 : i % 3);
        grid->types[i] = static_cast<unsigned char>(i / 10 + (i == 5 ? 0x80 : 0));
    }
    ReadResult r = read_voxel_file(write_grid(*grid, 1));
    ASSERT_EQ(r.result, 1) << r.printed;
    ASSERT_EQ(r.grid->size, grid->size);
    for (int64_t i = 0; i < grid->size; i++) {
        EXPECT_EQ(r.grid->voxels[i], grid->voxels[i]) << i;
        EXPECT_EQ(r.grid->types[i], grid->types[i] & 0x7f) << i;
    }
}

}  // namespace
