// Writers report a file that could not be written, and the schematic writer
// leaves nothing behind when it fails.
#include "writer_test_util.h"

namespace {

using namespace writer_test;

class FullDiskTest : public InFolder, public ::testing::WithParamInterface<int> {};

// Every write goes to a device that is always full.
TEST_P(FullDiskTest, ReportsFailure)
{
    int type = GetParam();
    auto grid = make_grid(4, 4, 4, {0, 5, 63});
    VoxelFile file(grid.get(), "g");
    ASSERT_EQ(1, file.open_for_writing(type));
    file.output_stream = std::make_unique<std::ofstream>("/dev/full", std::ios::binary);

    ::testing::internal::CaptureStdout();
    int result = file.write_file();
    std::string printed = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(0, result);
    EXPECT_NE(std::string::npos, printed.find("could not write [" + file.filespec + "]"))
        << printed;
    EXPECT_EQ(nullptr, file.output_stream);
    if (type == kSchematic) {
        EXPECT_FALSE(std::filesystem::exists(file.filespec));
        EXPECT_TRUE(std::filesystem::is_empty("."));
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, FullDiskTest,
                         ::testing::Values(kVt, kHips, kMira, kRaw, kVtk, kSchematic, kMsh, kNrrd),
                         [](const auto& info) { return VoxelFile::voxel_filetypes[info.param]; });

using SchematicTest = InFolder;

// The compressed file is made beside the output, never as a fixed name in the
// working folder, and a file already there under the temporary name survives.
TEST_F(SchematicTest, CompressesBesideTheOutput)
{
    std::filesystem::create_directory("models");
    std::ofstream("temp.sch") << "keep";
    std::ofstream("models/g.schematic.tmp") << "keep too";
    auto grid = make_grid(2, 2, 2, {3});
    VoxelFile file(grid.get(), "models/g");
    ASSERT_EQ(1, file.open_for_writing(kSchematic));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(1, file.write_file());
    ::testing::internal::GetCapturedStdout();

    EXPECT_EQ("keep", read_file("temp.sch"));
    EXPECT_EQ("keep too", read_file("models/g.schematic.tmp"));
    std::string nbt = gunzip_file("models/g.schematic");
    ASSERT_GT(nbt.size(), 10u);
    EXPECT_EQ(std::string("\x0a\x00\x09Schematic", 12), nbt.substr(0, 12));
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator("models"))
        files += entry.is_regular_file();
    EXPECT_EQ(2, files);
}

}  // namespace
