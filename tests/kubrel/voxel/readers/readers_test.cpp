// The readers' headers, messages and the dispatch by extension.
#include "reader_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace reader_test;

using VoxelReaderTest = InTempDir;

// Sizes 2 x 2 x 2 make 8 voxels, so the (value, count) byte pairs put after this header fill the
// grid exactly when their counts add up to 8.
const std::string kKubrelHeader = "#kubrel 1\ndim 2 2 2\ntranslate 0 0 0\nscale 1\ndata\n";

TEST_F(VoxelReaderTest, KubrelRunsFillTheGridAndMayNotPassItsEnd)
{
    ReadResult full = read_voxel_file(write_file("full.kubrel", kKubrelHeader + bytes({1, 8})));
    EXPECT_EQ(full.result, 1);
    EXPECT_EQ(full.printed, "  filename: [full], extension: [kubrel]\nreading kubrel version 1\n"
              "Voxels::init(2, 2, 2, 1)\n  Voxels::clear\n  read 8 voxels\n");
    EXPECT_EQ(full.grid->size, 8);
    for (int64_t i = 0; i < 8; i++)
        EXPECT_EQ(full.grid->voxels[i], 1);
    // The last argument of init in the message above is 1, so the grid has a types array beside
    // its voxels; nrrd and vtk pass 0 there.
    EXPECT_EQ(full.grid->types[3], 1);

    // The run (1, 9) passes the end of the 8 voxels by one, and that is enough to refuse the file.
    EXPECT_EQ(read_voxel_file(write_file("over.kubrel", kKubrelHeader + bytes({1, 9}))).result, 0);

    // Data that ends early is not an error: the rest stays empty.
    ReadResult part = read_voxel_file(write_file("part.kubrel", kKubrelHeader + bytes({0, 2, 5, 3})));
    EXPECT_EQ(part.result, 1);
    // Two voxels of 0, three of 5, and three that no run reached. The value 5 is stored as read,
    // not reduced to 1. The explicit length 8 is needed because the zero bytes would end a C
    // string.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(part.grid->voxels.get()), 8), bytes({0, 0, 5, 5, 5, 0, 0, 0}));
}

TEST_F(VoxelReaderTest, KubrelHeaderKeywords)
{
    // The dim line gives depth, height and width, so 1 2 3 means six voxels and the run (1, 6)
    // fills them. Three different sizes show up swapped axes that a cube would hide.
    ReadResult r = read_voxel_file(write_file(
        "k.kubrel", "#kubrel 1\nfoo 1 2 3\ndim 1 2 3\ntranslate 1 2 3\nscale 0.5\ndata\n" + bytes({1, 6})));
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(contains(r.printed, "  unrecognized keyword [foo], skipping\n")) << r.printed;
    EXPECT_EQ(r.grid->depth, 1);
    EXPECT_EQ(r.grid->height, 2);
    EXPECT_EQ(r.grid->width, 3);
    EXPECT_EQ(r.grid->translation, Vector(1, 2, 3));
    EXPECT_EQ(r.grid->scale, 0.5);

    // Without dim the grid cannot be sized, so reaching the data keyword is already too late.
    ReadResult no_dim = read_voxel_file(write_file("n.kubrel", "#kubrel 1\nscale 1\ndata\n"));
    EXPECT_EQ(no_dim.result, 0);
    EXPECT_TRUE(contains(no_dim.printed, "  missing dimension in header\n"));

    // Here the sizes are known but the file ends before the data keyword, which is reported as a
    // failure of its own.
    ReadResult no_data = read_voxel_file(write_file("e.kubrel", "#kubrel 1\ndim 1 1 1\n"));
    EXPECT_EQ(no_data.result, 0);
    EXPECT_TRUE(contains(no_data.printed, "  error reading header\n"));

    ReadResult wrong = read_voxel_file(write_file("w.kubrel", "#voxel 1\n"));
    EXPECT_EQ(wrong.result, 0);
    EXPECT_TRUE(contains(wrong.printed, "Error: first line reads [#voxel] instead of [#kubrel]\n"));
}

TEST_F(VoxelReaderTest, VtAndHashVoxelFormats)
{
    // vt stores a set voxel as 0: two set, one empty, then the type runs.
    ReadResult vt = read_voxel_file(write_file("v.vt", "#vt\n1\n1\n3\n" + bytes({0, 2, 1, 1, 4, 3})));
    EXPECT_EQ(vt.result, 1);
    EXPECT_TRUE(contains(vt.printed, "d x h x w = [1 x 1 x 3]\nVoxels::init(3, 1, 1, 1)\n  Voxels::clear\n  read 2 voxels, 0 types\n")) << vt.printed;
    // The pairs (0, 2) and (1, 1) cover all three voxels and come out inverted as 1, 1, 0. Reading
    // then moves on to (4, 3) as types, so the voxel count decides where one array ends and the
    // next begins.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(vt.grid->voxels.get()), 3), bytes({1, 1, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(vt.grid->types.get()), 3), bytes({4, 4, 4}));

    ReadResult not_vt = read_voxel_file(write_file("x.vt", "#kubrel\n"));
    EXPECT_EQ(not_vt.result, 0);
    EXPECT_TRUE(contains(not_vt.printed, "Error: first line reads [#kubrel] instead of '#voxel'\n"));

    // This format has its own entry function instead of the dispatch by extension, so no filename
    // line is printed. The runs (0, 1), (7, 2) and (0, 1) cover 2 * 1 * 2 = 4 voxels, and the
    // printed count of 2 takes in only the nonzero ones.
    ReadResult hv = read_hash_voxel_file(write_file(
        "h.voxel", "#voxel\nbbox [0,1][0,2][-1,1]\ndim [2,1,2]\ntype solid\n" + bytes({0, 1, 7, 2, 0, 1})));
    EXPECT_EQ(hv.result, 1);
    EXPECT_EQ(hv.printed, "bbox [0,1][0,2][-1, 1]\ndim [2,1,2]\ntype solid\nVoxels::init(2, 1, 2, 1)\n  Voxels::clear\n  read 2 voxels\n");
    EXPECT_EQ(hv.grid->depth, 2);
    EXPECT_EQ(hv.grid->width, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(hv.grid->voxels.get()), 4), bytes({0, 7, 7, 0}));
}

TEST_F(VoxelReaderTest, MiraTurnsSetBytesIntoOnes)
{
    // 1 x 1 x 2 (d x h x w), no coordinate arrays.
    std::string header(256, '\0');
    header.replace(0, 6, "VOXEL\x1a");
    // Sizes take two bytes with the high byte first, so a small size goes into the odd offset:
    // bytes 10 and 11 are 0 and 2 for width 2. Width comes before height in this header.
    header[9] = 1;   // depth
    header[11] = 2;  // width
    header[13] = 1;  // height
    // These two fields run the other way, low byte first: 0 + 1 * 256 = 256, the length of the
    // header string, so the voxel bytes follow it directly.
    header[16] = 0;
    header[17] = 1;  // header size 256
    header[20] = 0;
    header[21] = 1;  // data at 256
    ReadResult r = read_voxel_file(write_file("m.mira", header + bytes({255, 0})));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.printed,
              "  filename: [m], extension: [mira]\nVoxelFile::read_mira\n  version: 0\n"
              "  dimensions (d x h x w): 1 x 1 x 2\nVoxels::init(2, 1, 1, 1)\n  Voxels::clear\n  read 1 voxels\n");
    EXPECT_EQ(r.grid->voxels[0], 1);
    EXPECT_EQ(r.grid->voxels[1], 0);
}

TEST_F(VoxelReaderTest, VtkAsciiValuesInDataOrder)
{
    const std::string vtk =
        "# vtk DataFile Version 3.0\ntitle\nASCII\nDATASET STRUCTURED_POINTS\nDIMENSIONS 3 2 1\n"
        "ORIGIN 0 0 0\nSPACING 1 1 1\nPOINT_DATA 6\nSCALARS v int\nLOOKUP_TABLE default\n0 5 0\n0 0 -2\n";
    ReadResult r = read_voxel_file(write_file("a.vtk", vtk));
    EXPECT_EQ(r.result, 1);
    // The 6 counts the values read, set or not, unlike the mira message, which counts set voxels.
    EXPECT_TRUE(contains(r.printed, "d x h x w = [1 x 2 x 3]\nVoxels::init(3, 2, 1, 0)\n  Voxels::clear\n  done, read 6 voxels\n")) << r.printed;
    EXPECT_EQ(r.grid->width, 3);
    EXPECT_EQ(r.grid->height, 2);
    // Both 5 and -2 become 1, since a value counts as set when it is nonzero, not when it is
    // positive.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.grid->voxels.get()), 6), bytes({0, 1, 0, 0, 0, 1}));

    std::string floats = vtk;
    // The int values are cut off and the 24 bytes added below stand for six 4-byte floats, so the
    // length agrees with POINT_DATA 6 and the refusal names the encoding.
    floats.replace(floats.find("SCALARS v int\nLOOKUP_TABLE default\n0 5 0\n0 0 -2\n"), std::string::npos,
                   "SCALARS v float\nLOOKUP_TABLE default\n");
    floats.replace(floats.find("ASCII"), 5, "BINARY");
    ReadResult binary = read_voxel_file(write_file("b.vtk", floats + std::string(24, '\1')));
    EXPECT_EQ(binary.result, 0);
    EXPECT_TRUE(contains(binary.printed, "Error: only support for VTK ASCII for now\n"));
}

TEST_F(VoxelReaderTest, NrrdHeader)
{
    const std::string head = "NRRD0001\n# comment\ndimension: 3\ntype: uchar\nencoding: raw\n";
    // The empty line ends the header; the byte after it is the one voxel of the grid. An unknown
    // parameter such as spacings is reported and passed over.
    ReadResult r = read_voxel_file(write_file("c.nrrd", head + "sizes: 1 1 1\nspacings: 1 1 1\n\n" + bytes({9})));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.printed,
              "  filename: [c], extension: [nrrd]\n  dimension: 3\n  type: uchar\n  encoding: raw\n"
              "  sizes: 1 1 1\n- ignoring parameter [spacings]\nVoxels::init(1, 1, 1, 0)\n  Voxels::clear\n"
              "  about to read 1 bytes\n");
    // The byte 9 is kept as it is, where the mira and vtk readers store 1.
    EXPECT_EQ(r.grid->voxels[0], 9);

    struct Refusal {
        std::string header;
        std::string message;
    };
    // The rows built on head have an accepted dimension, type and encoding, so only their sizes or
    // data can fail. The last one holds 3 of the 8 bytes that 2 x 2 x 2 needs: short data is an
    // error here, though kubrel accepts it.
    const Refusal refusals[] = {
        {"NRRD0004\n", "Error: first line reads [NRRD0004] instead of 'NRRD0001'\n"},
        {head + "sizes: 64 64 32\n\n", "Error: only support for voxel models with width = height = depth\n"},
        {"NRRD0001\ndimension: 2\n\n", "Error: no support for dimension [2], only for dimension = 3\n"},
        {"NRRD0001\ntype: short\n\n", "Error: no support for type [short], only for type = uchar\n"},
        {"NRRD0001\nencoding: gzip\n\n", "Error: no support for encoding [gzip], only for encoding = raw\n"},
        {head + "\n", "  error: [r.nrrd] has no sizes before its data\n"},
        {head + "sizes: 2 2 2\n\n" + bytes({1, 2, 3}), "Error reading [r.nrrd]\n"},
    };
    for (const Refusal& refusal : refusals) {
        // The name must stay r.nrrd because two of the expected messages quote it.
        ReadResult refused = read_voxel_file(write_file("r.nrrd", refusal.header));
        EXPECT_EQ(refused.result, 0) << refusal.header;
        EXPECT_TRUE(contains(refused.printed, refusal.message)) << refused.printed;
    }
}

TEST_F(VoxelReaderTest, DispatchByExtension)
{
    // Dimension, type and encoding are left out here and the file still loads, while sizes cannot
    // be omitted.
    ReadResult nrrd = read_voxel_file(write_file("box.nrrd", "NRRD0001\nsizes: 1 1 1\n\n" + bytes({1})));
    EXPECT_EQ(nrrd.result, 1);
    EXPECT_TRUE(contains(nrrd.printed, "  filename: [box], extension: [nrrd]\n"));

    for (const char* name : {"box.raw", "box.ply", "box.hips"}) {
        ReadResult r = read_voxel_file(write_file(name, "x"));
        EXPECT_EQ(r.result, 0);
        // The number is the index in the table of file types: raw is 4 and hips is 2, both known
        // but not readable here, and ply has no entry, which gives -1.
        int type = std::string(name) == "box.raw" ? 4 : std::string(name) == "box.hips" ? 2 : -1;
        EXPECT_TRUE(contains(r.printed, "  error: unsupported filetype " + std::to_string(type) + "\n")) << r.printed;
    }

    ReadResult missing = read_voxel_file("absent.vt");
    EXPECT_EQ(missing.result, 0);
    EXPECT_TRUE(contains(missing.printed, "Error opening [absent.vt]\n"));

    // The name equals a known extension, but without a dot it is not taken for one.
    ReadResult no_dot = read_voxel_file("kubrel");
    EXPECT_EQ(no_dot.result, 0);
    EXPECT_TRUE(contains(no_dot.printed, "  error: [kubrel] has no extension\n"));

    // The upper-case extension names the same type.
    ReadResult upper = read_voxel_file(write_file("UP.KUBREL", kKubrelHeader + bytes({0, 8})));
    // The run (0, 8) leaves the whole grid empty and the result is still 1, so a model without set
    // voxels is valid.
    EXPECT_EQ(upper.result, 1) << upper.printed;
}

}  // namespace
