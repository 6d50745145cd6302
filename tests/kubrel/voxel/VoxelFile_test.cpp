/*
 * Checks how a grid is saved: finding the type from its name, choosing a file name that is still
 * free, opening the stream and writing the run-length format. A VoxelFile holds the grid and a
 * base path; opening derives filespec from these and the type, and write_file then needs the
 * stream that opening left behind. Results come back as 1 or 0, with the reason printed, so tests
 * compare both. Real files are made in the test's own folder, since name choice depends on what is
 * already there.
 */
#include "voxel/VoxelFile.h"
#include "voxel/Voxels.h"

#include "InTempDir.h"
#include "test_files.h"
#include "voxel_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test runs in a fresh folder of its own.
class VoxelFileTest : public InTempDir {};

// The text lets a test prove later that the file was not overwritten. The temporary stream closes
// at the end of the statement.
void touch(const std::string& path)
{
    std::ofstream(path) << "keep";
}

TEST_F(VoxelFileTest, TypeLookupLowersTheNameInPlace)
{
    struct Case {
        std::string name;
        int index;
        std::string lowered;
    };
    // The last case shows how lowering works: it sets bit 0x20 in a character, which turns 0x5b
    // into 0x7b. It also shows that a name is changed even when the lookup fails with -1.
    const Case cases[] = {
        {"kubrel", 0, "kubrel"}, {"VTK", 6, "vtk"},  {"vox", 5, "vox"},
        {"NRRD", 9, "nrrd"},     {"Schematic", 7, "schematic"},
        {"kubrel2", -1, "kubrel2"}, {"", -1, ""}, {"[", -1, "{"},
    };
    for (const Case& c : cases) {
        // A copy, because the lookup writes to its argument and the cases are const.
        std::string name = c.name;
        EXPECT_EQ(VoxelFile::filetype_index(name), c.index) << c.name;
        EXPECT_EQ(name, c.lowered);
    }
}

TEST_F(VoxelFileTest, NamesTheFileSoThatNothingIsOverwritten)
{
    const std::string here = ".";
    auto grid = quiet_grid(1, 1, 1);
    touch(here + "/plane.mira");
    touch(here + "/plane_1.mira");
    VoxelFile file(grid.get(), here + "/plane");
    file.filetype = 3;
    EXPECT_EQ(stdout_of([&] { file.set_filespec(true); }),
              "  [" + here + "/plane.mira] already exists\n"
              "  [" + here + "/plane_1.mira] already exists\n");
    // The plain name is tried first, then _1, _2 and so on until one is free.
    EXPECT_EQ(file.filespec, here + "/plane_2.mira");

    // Without the check the plain name is used; naming again does not append.
    file.set_filespec(false);
    EXPECT_EQ(file.filespec, here + "/plane.mira");

    // Type 10 is past the known ones; the previous filespec must survive the error.
    file.filetype = 10;
    EXPECT_EQ(stdout_of([&] { file.set_filespec(true); }),
              "VoxelFile::set_filespec(10) error: unknown file type\n");
    EXPECT_EQ(file.filespec, here + "/plane.mira");
}

TEST_F(VoxelFileTest, AnExistingFileCountsEvenWhenItCannotBeRead)
{
    const std::string here = ".";
    auto grid = quiet_grid(1, 1, 1);

    // A link to nowhere: writing through it would create its target.
    fs::create_symlink("target.kubrel", here + "/plane.kubrel");
    // A file without read permission (still readable for root).
    touch(here + "/plane_1.kubrel");
    fs::permissions(here + "/plane_1.kubrel", fs::perms::none);

    VoxelFile file(grid.get(), here + "/plane");
    std::string printed = stdout_of([&] { EXPECT_EQ(file.open_for_writing(0), 1); });
    // Both names count as taken, so the third one is used.
    EXPECT_EQ(file.filespec, here + "/plane_2.kubrel");
    EXPECT_NE(printed.find("[" + here + "/plane.kubrel] already exists"), std::string::npos);
    EXPECT_FALSE(fs::exists(here + "/target.kubrel"));
    // Access has to come back before the content can be read.
    fs::permissions(here + "/plane_1.kubrel", fs::perms::owner_all);
    EXPECT_EQ(read_file(here + "/plane_1.kubrel"), "keep");
}

TEST_F(VoxelFileTest, OpeningTwiceNamesAfresh)
{
    const std::string here = ".";
    auto grid = quiet_grid(1, 1, 1);
    VoxelFile file(grid.get(), here + "/plane");
    stdout_of([&] { file.open_for_writing(0); });
    EXPECT_EQ(file.filespec, here + "/plane.kubrel");
    // The first opening already created plane.kubrel, though nothing was written to it, so the
    // second one has to move on.
    stdout_of([&] { file.open_for_writing(0); });
    EXPECT_EQ(file.filespec, here + "/plane_1.kubrel");
    EXPECT_TRUE(fs::exists(here + "/plane_1.kubrel"));
}

TEST_F(VoxelFileTest, FileThatCannotBeCreatedIsNeverWritten)
{
    const std::string here = ".";
    auto grid = quiet_grid(2, 2, 2);
    VoxelFile file(grid.get(), here + "/missing/plane");
    // Neither start value is a possible result, so both calls must have set theirs.
    int opened = -1, written = -1;
    std::string printed = stdout_of([&] {
        opened = file.open_for_writing(0);
        // Called despite the failed opening, to show that it checks for a stream and does not open
        // one itself.
        written = file.write_file();
    });
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(file.output_stream, nullptr);
    EXPECT_EQ(printed,
              "Error creating [" + here + "/missing/plane.kubrel]\n"
              "VoxelFile::write_file(" + here + "/missing/plane.kubrel)\n"
              "  error: no output file open for [" + here + "/missing/plane.kubrel]\n");
    EXPECT_FALSE(fs::exists(here + "/missing"));
}

TEST_F(VoxelFileTest, TypeWithoutWriterLeavesTheFileEmpty)
{
    const std::string here = ".";
    auto grid = quiet_grid(2, 2, 2);
    VoxelFile file(grid.get(), here + "/plane");
    // Needs to be a variable, as the lookup lowers it in place.
    std::string type = "vox";
    int written = -1;
    std::string printed = stdout_of([&] {
        // Opening accepts the type since it has an extension; only write_file finds that it has no
        // writer.
        file.open_for_writing(VoxelFile::filetype_index(type));
        written = file.write_file();
    });
    EXPECT_EQ(written, 0);
    EXPECT_EQ(printed, "VoxelFile::write_file(" + here + "/plane.vox)\n"
                       "  error: unknown filetype 5\n");
    file.close();
    EXPECT_EQ(fs::file_size(here + "/plane.vox"), 0u);
}

TEST_F(VoxelFileTest, WritesTheOwnFormatByteForByte)
{
    const std::string here = ".";
    // depth 10, height 6, width 5: 300 voxels, the first one empty.
    auto grid = quiet_grid(5, 6, 10);
    fill_box(*grid, 0, 0, 0, 9, 4, 5);
    grid->voxels[0] = 0;
    // These values exercise the number format: plain decimals for 0.000125, an exponent for the
    // scale.
    grid->translation = Vector(0.5, 0.000125, -2);
    grid->scale = 0.00000015;

    VoxelFile file(grid.get(), here + "/plane");
    int written = -1;
    std::string printed = stdout_of([&] {
        file.open_for_writing(0);
        written = file.write_file();
    });
    EXPECT_EQ(written, 1);
    // Writing also closes the stream, so the file can be read back at once.
    EXPECT_EQ(file.output_stream, nullptr);
    EXPECT_EQ(printed, "VoxelFile::write_file(" + here + "/plane.kubrel)\n"
                       "Wrote 299 set voxels out of 300, in 6 bytes\n");
    // The data are pairs of value and run length, one byte each. One empty voxel gives 00 01; the
    // 299 set ones exceed the limit of 255 and split into 01 ff and 01 2c, as 255 + 44 = 299. The
    // explicit length of 6 keeps the zero byte from ending the string.
    EXPECT_EQ(read_file(here + "/plane.kubrel"),
              std::string("#kubrel 1\n"
                          "dim 10 6 5\n"
                          "translate 0.5 0.000125 -2\n"
                          "scale 1.5e-07\n"
                          "data\n") +
                  std::string("\x00\x01\x01\xff\x01\x2c", 6));
}

TEST_F(VoxelFileTest, RunsOfTheOwnFormat)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> voxels;
        std::string data;
        std::string message;
    };
    // A run of 256 splits into 255 and 1. Alternating voxels need two bytes each, so the data can
    // outgrow the grid. The value 7 is stored as it is and counts as set.
    const Case cases[] = {
        {"no voxels", {}, "", "Wrote 0 set voxels out of 0, in 0 bytes\n"},
        {"256 set", std::vector<unsigned char>(256, 1), std::string("\x01\xff\x01\x01", 4),
         "Wrote 256 set voxels out of 256, in 4 bytes\n"},
        {"alternating", {0, 1, 0, 1}, std::string("\x00\x01\x01\x01\x00\x01\x01\x01", 8),
         "Wrote 2 set voxels out of 4, in 8 bytes\n"},
        {"raw values", {7, 7, 0}, std::string("\x07\x02\x00\x01", 4),
         "Wrote 2 set voxels out of 3, in 4 bytes\n"},
    };
    const std::string here = ".";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = int(c.voxels.size());
        auto grid = quiet_grid(n, 1, 1);
        std::copy(c.voxels.begin(), c.voxels.end(), grid->voxels.get());
        grid->scale = 2;
        VoxelFile file(grid.get(), here + "/runs");
        // Captured apart from the writing: from the second case on the name is taken, and that
        // notice must not mix with the message under test.
        stdout_of([&] { file.open_for_writing(0); });
        EXPECT_EQ(stdout_of([&] { file.write_kubrel(); }), c.message);
        // The name differs from case to case, so it is taken from the file object.
        EXPECT_EQ(read_file(file.filespec),
                  "#kubrel 1\ndim 1 1 " + std::to_string(n) + "\ntranslate 0 0 0\nscale 2\ndata\n" +
                      c.data);
    }
}

TEST_F(VoxelFileTest, WriteErrorIsReported)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::string here = ".";
    auto grid = quiet_grid(64, 64, 64);
    VoxelFile file(grid.get(), here + "/plane");
    stdout_of([&] { file.open_for_writing(0); });
    // This device refuses data with a full-disk error. Output is buffered and may fail only when
    // flushed, so the result has to be judged after that. The message still names filespec, which
    // the swap leaves alone.
    file.output_stream = std::make_unique<std::ofstream>("/dev/full", std::ios::binary);
    int written = -1;
    std::string printed = stdout_of([&] { written = file.write_file(); });
    EXPECT_EQ(written, 0);
    EXPECT_EQ(printed, "VoxelFile::write_file(" + here + "/plane.kubrel)\n"
                       "  error: could not write [" + here + "/plane.kubrel]\n");
    EXPECT_EQ(file.output_stream, nullptr);
}

TEST_F(VoxelFileTest, OpensForReadingByTheTypeName)
{
    const std::string here = ".";
    auto grid = quiet_grid(1, 1, 1);
    touch(here + "/plane.nrrd");
    VoxelFile file(grid.get(), here + "/plane");
    // Reading takes the plain name, without the search for a free one.
    EXPECT_EQ(file.open_for_reading(9), 1);
    EXPECT_NE(file.input_stream, nullptr);
    file.close();
    EXPECT_EQ(file.input_stream, nullptr);

    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(file.open_for_reading(1), 0); }),
              "Error opening [" + here + "/plane.vt]\n");
    // A failed opening must leave no stream that looks usable.
    EXPECT_EQ(file.input_stream, nullptr);
}

}  // namespace
