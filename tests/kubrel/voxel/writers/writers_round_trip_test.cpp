// Every format, decoded by a reader of its own description, gives back the
// set voxels of the grid it was written from.
#include "writer_test_util.h"

namespace {

using namespace writer_test;

using voxel_decoders::DecodedGrid;

using RoundTripTest = InFolder;

TEST_F(RoundTripTest, EveryTypeDecodesToTheSameVoxels)
{
    // Not cubic, asymmetric in every axis, with runs longer than 255.
    const int width = 20, height = 17, depth = 9;
    auto grid = make_grid(width, height, depth, {});
    DecodedGrid expected{width, height, depth, ""};
    const voxel_decoders::GridPlacement placement{width, height, depth};
    for (int x = 0; x < depth; x++)
        for (int z = 0; z < height; z++)
            for (int y = 0; y < width; y++) {
                bool set = (x >= 3 && x <= 6 && y >= 2 && y < 19 && z < 9) ||
                           (x == 8 && (y * 7 + z * 3) % 5 == 0);
                grid->voxels[grid->get_index(x, y, z)] = set;
                expected.set += static_cast<char>(set);
            }

    for (int type : {kKubrel, kVt, kHips, kMira, kRaw, kVtk, kSchematic, kMsh, kNrrd}) {
        const std::string& name = VoxelFile::voxel_filetypes[type];
        std::string printed;
        ASSERT_EQ(1, write(*grid, type, printed)) << name;
        DecodedGrid decoded = voxel_decoders::decode_voxel_file(name, "g." + name, placement);
        EXPECT_EQ(expected, decoded) << name;
    }
}

}  // namespace
