// Exact bytes of every writer for a few small grids, worked out by hand from
// the formats:
//
//   one     1 x 1 x 1, its voxel set
//   two     width 2, height 1, depth 1, both set (they share a face)
//   empty   2 x 2 x 2, nothing set
//   box     width 2, height 3, depth 4 (not cubic); set are the indices
//           0 (x0 y0 z0), 1 (x0 y1 z0), 5 (x0 y1 z2) and 23 (x3 y1 z2)
//
// All have scale 1 and translation 0.
#include "writer_test_util.h"
#include "case_names.h"

#include <regex>

namespace {

using namespace writer_test;

std::unique_ptr<Voxels> one()
{
    return make_grid(1, 1, 1, {0});
}
std::unique_ptr<Voxels> two()
{
    return make_grid(2, 1, 1, {0, 1});
}
std::unique_ptr<Voxels> empty()
{
    return make_grid(2, 2, 2, {});
}
std::unique_ptr<Voxels> box()
{
    return make_grid(2, 3, 4, {0, 1, 5, 23});
}
std::unique_ptr<Voxels> full_2x2x2()
{
    return make_grid(2, 2, 2, {0, 1, 2, 3, 4, 5, 6, 7});
}
std::unique_ptr<Voxels> long_row()  // 300 set voxels in one row
{
    auto grid = make_grid(300, 1, 1, {});
    for (int i = 0; i < 300; i++)
        grid->voxels[i] = 1;
    return grid;
}
std::unique_ptr<Voxels> typed_row()  // voxels 1 1 0, types 0x81 0x01 0x02
{
    auto grid = make_grid(3, 1, 1, {0, 1}, 1);
    grid->types[0] = 0x81;
    grid->types[1] = 0x01;
    grid->types[2] = 0x02;
    return grid;
}
std::unique_ptr<Voxels> wide_row()
{
    return make_grid(256, 1, 1, {});
}

// Stands for the comment line's text, which the test puts in when it runs
// (the table is built before other files' statics are).
const std::string kComment = "<comment>";

// The box's voxels as bytes 0/1, and as stored negated (set as 255).
const std::string kBoxBytes = bytes({1, 1, 0, 0, 0, 1}) + repeat(17, 0) + bytes({1});
const std::string kBoxNegated = bytes({255, 255, 0, 0, 0, 255}) + repeat(17, 0) + bytes({255});

// Big-endian doubles i * 0.01.
const std::string k0 = repeat(8, 0);
const std::string k001 = bytes({0x3f, 0x84, 0x7a, 0xe1, 0x47, 0xae, 0x14, 0x7b});
const std::string k002 = bytes({0x3f, 0x94, 0x7a, 0xe1, 0x47, 0xae, 0x14, 0x7b});
const std::string k003 = bytes({0x3f, 0x9e, 0xb8, 0x51, 0xeb, 0x85, 0x1e, 0xb8});

std::string mira_header(int depth, int width, int height, int data_offset)
{
    return "VOXEL" +
           bytes({0x1a, 0, 0, 0, depth, 0, width, 0, height, 0, 0, 0, 1, 0, 0, data_offset & 0xff,
                  data_offset >> 8, 0, 0}) +
           repeat(232, 0);
}

std::string hips_header(int depth, int height, int width)
{
    return "Name: g.hips\nSequence: 0\n" + std::to_string(depth) + "\nDate/time: #############\n" +
           std::to_string(height) + "\n" + std::to_string(width) +
           "\n8\n0\n0\nSequence history: \nComment: \n.\n";
}

std::string vtk_header(const std::string& dimensions, int points)
{
    return "# vtk DataFile Version 3.0\n#" + kComment +
           "\nBINARY\nDATASET STRUCTURED_POINTS\nDIMENSIONS " + dimensions +
           "\nORIGIN 0 0 0\nSPACING 1 1 1\nPOINT_DATA " + std::to_string(points) +
           "\nSCALARS voxel_data unsigned_char\nLOOKUP_TABLE default\n";
}

std::string nrrd_header(const std::string& sizes, const std::string& spacing)
{
    return "NRRD0001\n#" + kComment +
           "\ndimension: 3\ntype: uchar\nencoding: raw\nsizes: " + sizes +
           "\nspacings: " + spacing + " " + spacing + " " + spacing + "\n\n";
}

// The uncompressed schematic: sizes as stored (width, length = height,
// height = depth), then the block bytes; the data array has as many zeros.
std::string nbt(int width, int height, int depth, const std::string& blocks)
{
    int n = static_cast<int>(blocks.size());
    std::string s = bytes({0x0a, 0, 9}) + "Schematic";
    s += bytes({0x02, 0, 5}) + "Width" + bytes({0, width});
    s += bytes({0x02, 0, 6}) + "Length" + bytes({0, height});
    s += bytes({0x02, 0, 6}) + "Height" + bytes({0, depth});
    s += bytes({0x08, 0, 9}) + "Materials" + bytes({0, 5}) + "Alpha";
    s += bytes({0x07, 0, 6}) + "Blocks" + bytes({0, 0, 0, n}) + blocks;
    s += bytes({0x07, 0, 4}) + "Data" + bytes({0, 0, 0, n}) + repeat(n, 0);
    s += bytes({0x09, 0, 8}) + "Entities" + bytes({0x0a, 0, 0, 0, 0});
    s += bytes({0x09, 0, 12}) + "TileEntities" + bytes({0x0a, 0, 0, 0, 0});
    return s + bytes({0});
}

const std::string kMshHead = "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n";
const std::string kOneVoxelNodes =
    "1 0 0 0\n2 0 1 0\n3 0 0 1\n4 0 1 1\n5 1 0 0\n6 1 1 0\n7 1 0 1\n8 1 1 1\n";

struct Case {
    const char* name;
    std::unique_ptr<Voxels> (*grid)();
    int type;
    char block_id;
    std::string file;     // the whole file; for "schematic" decompressed
    std::string printed;  // after the line "VoxelFile::write_file(" name ")"
};

const Case kCases[] = {
    // vt: depth, height, width; runs of (1 - voxel, length); types only when the grid has them
    {"vt_one", one, kVt, 1, "#vt\n1\n1\n1\n" + bytes({0, 1}),
     "  wrote 1 voxels, in 2 bytes, types in 0 bytes\n"},
    {"vt_two", two, kVt, 1, "#vt\n1\n1\n2\n" + bytes({0, 2}),
     "  wrote 2 voxels, in 2 bytes, types in 0 bytes\n"},
    {"vt_empty", empty, kVt, 1, "#vt\n2\n2\n2\n" + bytes({1, 8}),
     "  wrote 8 voxels, in 2 bytes, types in 0 bytes\n"},
    {"vt_box", box, kVt, 1, "#vt\n4\n3\n2\n" + bytes({0, 2, 1, 3, 0, 1, 1, 17, 0, 1}),
     "  wrote 24 voxels, in 10 bytes, types in 0 bytes\n"},
    {"vt_300_set", long_row, kVt, 1, "#vt\n1\n1\n300\n" + bytes({0, 255, 0, 45}),
     "  wrote 300 voxels, in 4 bytes, types in 0 bytes\n"},
    {"vt_types_by_low_bits", typed_row, kVt, 1, "#vt\n1\n1\n3\n" + bytes({0, 2, 1, 1, 1, 2, 2, 1}),
     "  wrote 3 voxels, in 4 bytes, types in 4 bytes\n"},

    // hips: frames, rows, columns; 255 per set voxel (the date is masked)
    {"hips_one", one, kHips, 1, hips_header(1, 1, 1) + bytes({255}), "VoxelFile::write_hips\n"},
    {"hips_two", two, kHips, 1, hips_header(1, 1, 2) + bytes({255, 255}),
     "VoxelFile::write_hips\n"},
    {"hips_empty", empty, kHips, 1, hips_header(2, 2, 2) + repeat(8, 0), "VoxelFile::write_hips\n"},
    {"hips_box", box, kHips, 1, hips_header(4, 3, 2) + kBoxNegated, "VoxelFile::write_hips\n"},

    // mira: header, coordinates of depth, width, height, then negated voxels
    {"mira_one", one, kMira, 1, mira_header(1, 1, 1, 280) + k0 + k0 + k0 + bytes({255}), ""},
    {"mira_two", two, kMira, 1, mira_header(1, 2, 1, 288) + k0 + k0 + k001 + k0 + bytes({255, 255}),
     ""},
    {"mira_empty", empty, kMira, 1,
     mira_header(2, 2, 2, 304) + k0 + k001 + k0 + k001 + k0 + k001 + repeat(8, 0), ""},
    {"mira_box", box, kMira, 1,
     mira_header(4, 2, 3, 328) + k0 + k001 + k002 + k003 + k0 + k001 + k0 + k001 + k002 +
         kBoxNegated,
     ""},

    // raw: negated voxels, nothing else
    {"raw_one", one, kRaw, 1, bytes({255}), "VoxelFile::write_raw_vox\n"},
    {"raw_two", two, kRaw, 1, bytes({255, 255}), "VoxelFile::write_raw_vox\n"},
    {"raw_empty", empty, kRaw, 1, repeat(8, 0), "VoxelFile::write_raw_vox\n"},
    {"raw_box", box, kRaw, 1, kBoxNegated, "VoxelFile::write_raw_vox\n"},

    // vtk: sizes in the order the data runs (width, height, depth); set as 128
    {"vtk_one", one, kVtk, 1, vtk_header("1 1 1", 1) + bytes({128}), "VoxelFile::write_vtk\n"},
    {"vtk_two", two, kVtk, 1, vtk_header("2 1 1", 2) + bytes({128, 128}), "VoxelFile::write_vtk\n"},
    {"vtk_empty", empty, kVtk, 1, vtk_header("2 2 2", 8) + repeat(8, 0), "VoxelFile::write_vtk\n"},
    {"vtk_box", box, kVtk, 1,
     vtk_header("2 3 4", 24) + bytes({128, 128, 0, 0, 0, 128}) + repeat(17, 0) + bytes({128}),
     "VoxelFile::write_vtk\n"},

    // nrrd: sizes fastest first, spacing scale / largest size, voxels unchanged
    {"nrrd_one", one, kNrrd, 1, nrrd_header("1 1 1", "1") + bytes({1}), "VoxelFile::write_nrrd\n"},
    {"nrrd_two", two, kNrrd, 1, nrrd_header("2 1 1", "0.5") + bytes({1, 1}),
     "VoxelFile::write_nrrd\n"},
    {"nrrd_empty", empty, kNrrd, 1, nrrd_header("2 2 2", "0.5") + repeat(8, 0),
     "VoxelFile::write_nrrd\n"},
    {"nrrd_box", box, kNrrd, 1, nrrd_header("2 3 4", "0.25") + kBoxBytes,
     "VoxelFile::write_nrrd\n"},
    {"nrrd_256_wide", wide_row, kNrrd, 1, nrrd_header("256 1 1", "0.00390625") + repeat(256, 0),
     "VoxelFile::write_nrrd\n"},

    // schematic (decompressed): the block id per set voxel
    {"schematic_one", one, kSchematic, 5, nbt(1, 1, 1, bytes({5})),
     "VoxelFile::write_schematic\n  width 1, height 1, depth 1\n  writing 1 voxels\n"},
    {"schematic_two", two, kSchematic, 5, nbt(2, 1, 1, bytes({5, 5})),
     "VoxelFile::write_schematic\n  width 2, height 1, depth 1\n  writing 2 voxels\n"},
    {"schematic_empty", empty, kSchematic, 5, nbt(2, 2, 2, repeat(8, 0)),
     "VoxelFile::write_schematic\n  width 2, height 2, depth 2\n  writing 8 voxels\n"},
    {"schematic_full", full_2x2x2, kSchematic, 5, nbt(2, 2, 2, repeat(8, 5)),
     "VoxelFile::write_schematic\n  width 2, height 2, depth 2\n  writing 8 voxels\n"},
    {"schematic_box", box, kSchematic, 7,
     nbt(2, 3, 4, bytes({7, 7, 0, 0, 0, 7}) + repeat(17, 0) + bytes({7})),
     "VoxelFile::write_schematic\n  width 2, height 3, depth 4\n  writing 24 voxels\n"},

    // msh: nodes numbered from 1 in the order of first visit, shared corners
    {"msh_one", one, kMsh, 1,
     kMshHead + "8\n" + kOneVoxelNodes +
         "$EndNodes\n$Elements\n1\n1 5 2 100 200 1 5 6 2 3 7 8 4\n$EndElements\n",
     "1 voxels\n"},
    {"msh_two", two, kMsh, 1,
     kMshHead + "12\n"
                "1 0 0 0\n2 0 0.5 0\n3 0 0 1\n4 0 0.5 1\n5 1 0 0\n6 1 0.5 0\n7 1 0 1\n8 1 0.5 1\n"
                "9 0 1 0\n10 0 1 1\n11 1 1 0\n12 1 1 1\n"
                "$EndNodes\n$Elements\n2\n"
                "1 5 2 100 200 1 5 6 2 3 7 8 4\n"
                "2 5 2 100 200 2 6 11 9 4 8 12 10\n"
                "$EndElements\n",
     "2 voxels\n"},
    {"msh_empty", empty, kMsh, 1, kMshHead + "0\n$EndNodes\n$Elements\n0\n$EndElements\n",
     "0 voxels\n"},
    {"msh_box", box, kMsh, 1,
     kMshHead + "28\n"
                "1 0 0 0\n2 0 0.5 0\n3 0 0 0.333333\n4 0 0.5 0.333333\n"
                "5 0.25 0 0\n6 0.25 0.5 0\n7 0.25 0 0.333333\n8 0.25 0.5 0.333333\n"
                "9 0 1 0\n10 0 1 0.333333\n11 0.25 1 0\n12 0.25 1 0.333333\n"
                "13 0 0.5 0.666667\n14 0 1 0.666667\n15 0 0.5 1\n16 0 1 1\n"
                "17 0.25 0.5 0.666667\n18 0.25 1 0.666667\n19 0.25 0.5 1\n20 0.25 1 1\n"
                "21 0.75 0.5 0.666667\n22 0.75 1 0.666667\n23 0.75 0.5 1\n24 0.75 1 1\n"
                "25 1 0.5 0.666667\n26 1 1 0.666667\n27 1 0.5 1\n28 1 1 1\n"
                "$EndNodes\n$Elements\n4\n"
                "1 5 2 100 200 1 5 6 2 3 7 8 4\n"
                "2 5 2 100 200 2 6 11 9 4 8 12 10\n"
                "3 5 2 100 200 13 17 18 14 15 19 20 16\n"
                "4 5 2 100 200 21 25 26 22 23 27 28 24\n"
                "$EndElements\n",
     "4 voxels\n"},
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class GoldenTest : public InFolder, public ::testing::WithParamInterface<Case> {};

TEST_P(GoldenTest, WritesExactBytes)
{
    const Case& c = GetParam();
    auto grid = c.grid();
    std::string printed;
    ASSERT_EQ(1, write(*grid, c.type, printed, c.block_id));

    std::string name = "g." + VoxelFile::voxel_filetypes[c.type];
    EXPECT_EQ("VoxelFile::write_file(" + name + ")\n" + c.printed, printed);
    std::string file = c.type == kSchematic ? gunzip_file(name) : read_file(name);
    if (c.type == kHips) {
        // The header holds the time of writing: check its form, then mask it.
        std::smatch date;
        ASSERT_TRUE(std::regex_search(file, date, std::regex("Date/time: (\\d{6}_\\d{6})\n")));
        file.replace(date.position(1), 13, std::string(13, '#'));
    }
    std::string expected = c.file;
    if (size_t at = expected.find(kComment); at != std::string::npos)
        expected.replace(at, kComment.size(), VoxelFile::voxel_file_comment);
    EXPECT_EQ(expected, file);
    // Nothing but the file itself is left behind.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator("."),
                               std::filesystem::directory_iterator()));
}

INSTANTIATE_TEST_SUITE_P(Writers, GoldenTest, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
