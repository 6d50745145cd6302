// Hostile voxel files are refused with a message, never read out of bounds
// (run under the sanitizer build).
#include "reader_test_util.h"
#include "case_names.h"

#include <gtest/gtest.h>

namespace {

using namespace reader_test;

// Builds a 256-byte header whose fields can contradict each other or the bytes that follow it. The
// magic takes six bytes, and unset bytes stay zero.
std::string mira_header(int depth, int width, int height, uint32_t header_size, uint32_t data_offset)
{
    std::string h(256, '\0');
    h.replace(0, 6, "VOXEL\x1a");
    const int sizes[3] = {depth, width, height};
    for (int i = 0; i < 3; i++) {
        // The sizes are 16-bit with the high byte first, in the order depth, width, height from
        // byte 8.
        h[8 + 2 * i] = static_cast<char>(sizes[i] >> 8);
        h[9 + 2 * i] = static_cast<char>(sizes[i]);
    }
    for (int i = 0; i < 4; i++) {
        // The two 32-bit fields have the low byte first, unlike the sizes: 256 is stored as 0, 1,
        // 0, 0.
        h[16 + i] = static_cast<char>(header_size >> (8 * i));
        h[20 + i] = static_cast<char>(data_offset >> (8 * i));
    }
    return h;
}

// This has to stand above kHostile, whose initialisers append to it; objects in one source file
// are initialised in the order they are defined.
const std::string kVtkHead = "# vtk DataFile Version 3.0\nt\nASCII\nDATASET STRUCTURED_POINTS\n";

struct HostileCase {
    const char* name;
    // The extension of this name selects the reader, and the name itself appears in many of the
    // messages.
    const char* file;
    // A std::string keeps the zero bytes that binary headers and runs contain.
    std::string bytes;
    const char* message;  // part of what is printed
};

// Where dimensions are too large, each one fits an int but the product does not: 2000 * 2000 *
// 2000 = 8000000000, and 65536 * 65536 would wrap to 0 in 32 bits. Run data is pairs of value and
// length, so 1, 2, 0, 2 describes four voxels for a grid of three. A vt file has voxel runs
// followed by type runs, and each part gets its own overrun.
const HostileCase kHostile[] = {
    {"KubrelNegativeDim", "h.kubrel", "#kubrel 1\ndim -1 2 2\ndata\n", "error: [h.kubrel] gives the dimensions -1 x 2 x 2"},
    {"KubrelPastIntRange", "h.kubrel", "#kubrel 1\ndim 2000 2000 2000\ndata\n", "error: [h.kubrel] gives the dimensions"},
    {"KubrelDimNotANumber", "h.kubrel", "#kubrel 1\ndim 99999999999 1 1\ndata\n", "  error reading header"},
    {"KubrelRunPastEnd", "h.kubrel", "#kubrel 1\ndim 1 1 3\ndata\n" + bytes({1, 2, 0, 2}), ""},
    {"KubrelEmpty", "h.kubrel", "", "instead of [#kubrel]"},
    {"VtPastIntRange", "h.vt", "#vt\n65536 65536 1\n", "error: [h.vt] gives the dimensions 65536 x 65536 x 1"},
    {"VtNegative", "h.vt", "#vt\n2 -2 2\n", "error: [h.vt] gives the dimensions 2 x -2 x 2"},
    {"VtShortHeader", "h.vt", "#vt\n2 2\n", "d x h x w"},
    {"VtVoxelRunPastEnd", "h.vt", "#vt\n1 1 2\n" + bytes({0, 3}), ""},
    {"VtTypeRunPastEnd", "h.vt", "#vt\n1 1 2\n" + bytes({0, 2, 1, 3}), ""},
    {"MiraOnlyMagic", "h.mira", "VOXEL", "error: [h.mira] ends inside its header"},
    {"MiraNoMagic", "h.mira", std::string(300, 'V'), "  error: expected VOXEL at the start of the file"},
    {"MiraDataBeforeHeaderEnd", "h.mira", mira_header(1, 1, 1, 256, 100) + "x", "puts its data at 100, before the end"},
    {"MiraPastIntRange", "h.mira", mira_header(65535, 65535, 65535, 256, 256), "error: [h.mira] gives the dimensions"},
    {"MiraShortData", "h.mira", mira_header(2, 2, 2, 256, 256) + "abc", "error: [h.mira] ends before its 8 voxel bytes"},
    {"MiraSkipPastEnd", "h.mira", mira_header(1, 1, 1, 256, 0xffffffff) + "a", "error: [h.mira] ends before its 1 voxel bytes"},
    {"VtkNoHeader", "h.vtk", "no such words here\n", "error: [h.vtk] has no vtk header"},
    {"VtkOtherForm", "h.vtk", "# vtk DataFile Version 3.0\nt\nXML\n", "Error: only support for VTK ASCII for now"},
    {"VtkNoDimensions", "h.vtk", kVtkHead + "LOOKUP_TABLE default\n1 1\n", "error: [h.vtk] has no DIMENSIONS before its data"},
    {"VtkNoTable", "h.vtk", kVtkHead + "DIMENSIONS 1 1 1\n", "error: [h.vtk] ends before its LOOKUP_TABLE"},
    {"VtkNegative", "h.vtk", kVtkHead + "DIMENSIONS 2 -3 2\n", "error: [h.vtk] gives the dimensions 2 x -3 x 2"},
    {"VtkPastIntRange", "h.vtk", kVtkHead + "DIMENSIONS 100000 100000 1\n", "error: [h.vtk] gives the dimensions"},
    {"NrrdPastIntRange", "h.nrrd", "NRRD0001\nsizes: 2000 2000 2000\n\n", "error: [h.nrrd] gives the dimensions"},
    {"NrrdNegative", "h.nrrd", "NRRD0001\nsizes: -1 -1 -1\n\n", "error: [h.nrrd] gives the dimensions -1 x -1 x -1"},
    {"NrrdShortSizes", "h.nrrd", "NRRD0001\nsizes: 5\n\n", "only support for voxel models with width = height = depth"},
    {"NrrdHeaderNeverEnds", "h.nrrd", "NRRD0001\nsizes: 1 1 1\n", "error: [h.nrrd] has no sizes before its data"},
};

// GoogleTest finds this by argument type and prints the case name on failure, in place of a dump
// of the object's bytes.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already brings in the test base class, so the parameter comes from
// WithParamInterface; TestWithParam would add that base a second time.
class HostileVoxelFileTest : public InTempDir, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileVoxelFileTest, IsRefused)
{
    const HostileCase& c = GetParam();
    ReadResult r = read_voxel_file(write_file(c.file, c.bytes));
    // A refusal is the result 0. The message is searched for as a substring, so other output
    // around it does not matter.
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(contains(r.printed, c.message)) << r.printed;
}

INSTANTIATE_TEST_SUITE_P(Readers, HostileVoxelFileTest, testing::ValuesIn(kHostile), CaseName());

using HostileHashVoxelFileTest = InTempDir;

TEST_F(HostileHashVoxelFileTest, IsRefused)
{
    // The product of these dimensions is 125000000000, and the file ends right after its header,
    // so the refusal rests on the dimensions alone.
    ReadResult huge = read_hash_voxel_file(
        write_file("h1.voxel", "#voxel\nbbox [0,1][0,1][0,1]\ndim [5000,5000,5000]\ntype t\n"));
    EXPECT_EQ(huge.result, 0);
    EXPECT_TRUE(contains(huge.printed, "gives the dimensions 5000 x 5000 x 5000")) << huge.printed;
    // The header stops in the middle of its bounding box, before any dimensions.
    ReadResult cut = read_hash_voxel_file(write_file("h2.voxel", "#voxel\nbbox [0,1][0,1"));
    EXPECT_EQ(cut.result, 0);
    EXPECT_TRUE(contains(cut.printed, "  error reading header\n")) << cut.printed;
    // The single pair asks for a run of two in a grid of one voxel.
    ReadResult past = read_hash_voxel_file(
        write_file("h3.voxel", "#voxel\nbbox [0,1][0,1][0,1]\ndim [1,1,1]\ntype t\n" + bytes({1, 2})));
    EXPECT_EQ(past.result, 0);
}

// The fuzz targets lower the bound on a grid's voxels: a grid of the bound
// is read, one voxel more is refused with the bound named.
TEST_F(HostileHashVoxelFileTest, LoweredVoxelBound)
{
    // The bound is static and shared by all readers in the process. The destructor puts it back
    // however the test is left, so later tests see the old value. It must be constructed before
    // the bound is lowered, because it saves the value at that moment.
    struct Restore {
        int64_t kept = VoxelFile::max_read_voxels;
        ~Restore() { VoxelFile::max_read_voxels = kept; }
    } restore;
    VoxelFile::max_read_voxels = 12;
    // 2 * 2 * 3 is exactly the bound. The first pair fills the 12 voxels and the second their 12
    // types.
    ReadResult at = read_voxel_file(write_file("at.vt", "#vt\n2 2 3\n" + bytes({0, 12, 0, 12})));
    EXPECT_EQ(at.result, 1) << at.printed;
    ReadResult past = read_voxel_file(write_file("past.vt", "#vt\n1 1 13\n"));
    EXPECT_EQ(past.result, 0);
    EXPECT_TRUE(contains(past.printed, "error: [past.vt] gives the dimensions 1 x 1 x 13, not a grid of "
                                       "at most 12 voxels\n"))
        << past.printed;
}

// Every prefix of a file each writer made, and every one of its first 64
// bytes inverted, reads cleanly: refused, or a grid of the sizes it names.
class TruncatedVoxelFileTest : public InTempDir, public testing::WithParamInterface<int> {};

// Takes a valid file from the writer, then feeds damaged versions of it to the reader one at a
// time. A damaged file may still be readable, so both results are accepted, but an accepted grid
// must have a size that agrees with its extents.
TEST_P(TruncatedVoxelFileTest, EveryPrefixAndHeaderByte)
{
    const int type = GetParam();
    std::unique_ptr<Voxels> grid;
    // The grid is a cube because the nrrd reader accepts only equal extents, and it has types for
    // the formats that store them.
    stdout_of([&] { grid = std::make_unique<Voxels>(3, 3, 3, 1); });
    for (int64_t i = 0; i < grid->size; i++) {
        grid->voxels[i] = i % 4 == 1;
        grid->types[i] = static_cast<unsigned char>(i % 3);
    }
    const std::string name = write_grid(*grid, type);
    // The bytes are kept in memory because each check overwrites the file of the same name.
    const std::string whole = read_file(name);
    ASSERT_FALSE(whole.empty());
    // A failed ASSERT returns from the lambda only, so the loops continue with the next input.
    auto check = [&](const std::string& bytes) {
        ReadResult r = read_voxel_file(write_file(name, bytes));
        ASSERT_TRUE(r.result == 0 || r.result == 1);
        if (r.result == 1) {
            // The first factor is widened so that the whole product is taken in 64 bits.
            ASSERT_EQ(r.grid->size, int64_t{r.grid->width} * r.grid->height * r.grid->depth);
        }
    };
    // The prefixes run from the empty file to the one that lacks only its last byte.
    for (size_t n = 0; n < whole.size(); n++)
        check(whole.substr(0, n));
    for (size_t i = 0; i < whole.size() && i < 64; i++) {
        // Each round starts from the intact bytes, so exactly one byte differs, with all eight
        // bits flipped.
        std::string changed = whole;
        changed[i] = static_cast<char>(~changed[i]);
        check(changed);
    }
}

// The numbers are indices into voxel_filetypes, which also supplies the test names; GoogleTest
// needs those to be unique.
INSTANTIATE_TEST_SUITE_P(Readers, TruncatedVoxelFileTest, testing::Values(0, 1, 3, 6, 9),
                         [](const auto& info) { return VoxelFile::voxel_filetypes[info.param]; });

}  // namespace
