// Models that cannot be voxelized end the whole run with status 1 and
// write no voxel file; honest models with very long lines load.
#include "kubrel_runner.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

const std::string kVertexHeader = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
const std::string kFaceHeader = "element face 1\nproperty list uchar int vertex_indices\n";
const std::string kTriangle = "0 0 0\n1 0 0\n0 1 0\n";

struct PlyErrorCase {
    const char* name;
    std::string bytes;
    const char* message;  // on standard error or standard output
};

void PrintTo(const PlyErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

const PlyErrorCase kPlyErrors[] = {
    {"AsciiEndsBeforeItsCount",
     "ply\nformat ascii 1.0\nelement vertex 2147483647\nproperty float x\nproperty float y\n"
     "property float z\nend_header\n0 0 0\n1 0 0\n",
     "ply_get_element: unexpected end of file\n"},
    {"BinaryEndsBeforeItsCount",
     "ply\nformat binary_little_endian 1.0\nelement vertex 2000\nproperty float x\n"
     "property float y\nproperty float z\nend_header\n" + std::string(24, '\0'),
     "PLY ERROR: fread() failed -- aborting.\n"},
    {"TooFewValues",
     "ply\nformat ascii 1.0\n" + kVertexHeader + kFaceHeader + "end_header\n" + kTriangle + "3 0 1\n",
     "ply_get_element: too few values for element 'face'\n"},
    {"TypeOutsideTheTable",
     "ply\nformat ascii 1.0\nelement vertex 3\nproperty real x\nend_header\n1\n2\n3\n",
     "get_ascii_item: bad type = 0\n"},
    {"NegativeListCount",
     "ply\nformat ascii 1.0\n" + kVertexHeader +
         "element face 1\nproperty list char int vertex_indices\nend_header\n" + kTriangle + "-1 0\n",
     "ply_get_element: bad list count = -1\n"},
    {"UnskippableElement",
     "ply\nformat ascii 1.0\nelement edge 1\nproperty list uchar int v\n" + kVertexHeader +
         "end_header\n2 0 1\n" + kTriangle,
     "  error: one of the properties is a list, no code here yet to properly skip this element\n"},
};

class PlyErrorRunTest : public KubrelTest, public ::testing::WithParamInterface<PlyErrorCase> {};

TEST_P(PlyErrorRunTest, EndsWithStatusOne)
{
    std::ofstream(dir / "model.ply", std::ios::binary) << GetParam().bytes;
    KubrelRun result = run({"-e", "-d", "8", "model.ply"});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE((result.err + result.out).find(GetParam().message), std::string::npos)
        << result.out << result.err;
    EXPECT_FALSE(exists("model.kubrel"));
}

INSTANTIATE_TEST_SUITE_P(Ply, PlyErrorRunTest, ::testing::ValuesIn(kPlyErrors), CaseName());

// A polygon of 3000 corners on one line, and an element of 3003 properties:
// lines far longer than a few kilobytes, as their count types allow.
TEST_F(KubrelTest, PlyWithVeryLongLinesLoads)
{
    const int kCorners = 3000, kProperties = 3003;
    std::string ply = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(kCorners) +
                      "\nproperty float x\nproperty float y\nproperty float z\n"
                      "element face 1\nproperty list int int vertex_indices\nelement wide 1\n";
    for (int i = 0; i < kProperties; i++)
        ply += "property float p" + std::to_string(i) + "\n";
    ply += "end_header\n";
    for (int i = 0; i < kCorners; i++) {
        double angle = 2 * M_PI * i / kCorners;
        ply += std::to_string(std::cos(angle)) + " " + std::to_string(std::sin(angle)) + " " +
               std::to_string(i % 2 ? 0.5 : 0) + "\n";
    }
    ply += std::to_string(kCorners);
    for (int i = 0; i < kCorners; i++)
        ply += " " + std::to_string(i);
    ply += "\n";
    for (int i = 0; i < kProperties; i++)
        ply += " 0.123456";
    ply += "\n";
    std::ofstream(dir / "long.ply") << ply;

    KubrelRun result = run({"-e", "-d", "8", "long.ply"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(has_line(result.out, "  single element size: 12012 bytes")) << result.out;
    EXPECT_TRUE(has_line(result.out, "Done, read 3000 vertices, 1 faces, and 0 materials"))
        << result.out;
    EXPECT_TRUE(exists("long.kubrel"));
}

// A Box whose size is a number of a million digits lies beyond any box the
// model can be fitted by: nothing of it would be voxelized. Given a box on
// the command line, the model is voxelized within that box.
TEST_F(KubrelTest, ModelBeyondTheCoordinateLimitEndsTheRun)
{
    std::ofstream(dir / "huge.wrl") << "#VRML V2.0 utf8\nShape { geometry Box { size "
                                    << std::string(1000000, '9') << " 1 1 } }\n";
    KubrelRun result = run({"-e", "-d", "8", "huge.wrl"});
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find("Error: bmin/bmax out of range: bmin: "), std::string::npos)
        << result.out;
    EXPECT_TRUE(has_line(result.out,
                         "Error: could not compute bounding box (coordinates out of range)"))
        << result.out;
    EXPECT_FALSE(exists("huge.kubrel"));

    result = run({"-e", "-d", "8", "-bb", "-1", "-1", "-1", "1", "1", "1", "huge.wrl"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(exists("huge.kubrel"));
}

// Memory that runs out while a model loads ends the run with a message and
// status 1, not an abort: here a data limit of 8 MB against a binary STL of
// 40,000 triangles, which needs some 17 MB. The address sanitizer reports a
// failed allocation itself and needs far more than the limit to start.
TEST_F(KubrelTest, MemoryRunningOutEndsWithStatusOne)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a data limit leaves the address sanitizer no room";
#endif
    const uint32_t kTriangles = 40000;
    std::string stl(80, '\0');
    for (int i = 0; i < 4; i++)
        stl += char(kTriangles >> (8 * i));
    std::string record(50, '\0');
    record[12 + 12 + 3] = 0x3f;  // one corner at x = 0.5
    for (uint32_t i = 0; i < kTriangles; i++)
        stl += record;
    std::ofstream(dir / "many.stl", std::ios::binary) << stl;

    KubrelRun result =
        run({"-e", "-d", "8", "many.stl"}, {"sh", "-c", "ulimit -d 8192 && exec \"$0\" \"$@\""});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_TRUE(has_line(result.out, "Error: out of memory")) << result.out;
    EXPECT_FALSE(exists("many.kubrel"));
}

// A binary PLY of 300,000 separate triangles: some 140 MB of mesh, held in
// lists of blocks mapped on their own.
void write_many_triangles(const std::filesystem::path& name)
{
    const int kTriangles = 300000;
    std::string ply = "ply\nformat binary_little_endian 1.0\nelement vertex " +
                      std::to_string(3 * kTriangles) +
                      "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                      std::to_string(kTriangles) +
                      "\nproperty list uchar int vertex_indices\nend_header\n";
    auto put = [&ply](const void* value, std::size_t size) {
        ply.append(static_cast<const char*>(value), size);
    };
    for (int i = 0; i < kTriangles; i++) {
        float x = float(i % 1000) / 1000, y = float(i / 1000) / 300;
        const float corners[9] = {x, y, 0, x + 0.001f, y, 0.001f, x, y + 0.003f, 0.002f};
        put(corners, sizeof corners);
    }
    for (int32_t i = 0; i < kTriangles; i++) {
        const unsigned char three = 3;
        const int32_t indices[3] = {3 * i, 3 * i + 1, 3 * i + 2};
        put(&three, 1);
        put(indices, sizeof indices);
    }
    std::ofstream(name, std::ios::binary) << ply;
}

// The printed mesh memory counts the blocks mapped on their own; and a model
// that loads within some address space loads within more: the heap takes no
// fixed first step that a limit just above a gigabyte can hold but leave no
// room after (the address sanitizer reserves far more address space than any
// such limit).
TEST_F(KubrelTest, LargeMeshMemoryCountedAndLoadedUnderAnAddressSpaceLimit)
{
    write_many_triangles(dir / "many.ply");
    KubrelRun result = run({"-e", "-d", "8", "many.ply"});
    ASSERT_EQ(result.status, 0) << result.out;
    std::smatch memory;
    ASSERT_TRUE(std::regex_search(result.out, memory,
                                  std::regex("\nMesh memory use is [0-9]+ KB \\(([0-9]+) MB\\)\n")))
        << result.out;
    EXPECT_GE(std::stoi(memory[1]), 40) << memory[0];

#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit leaves the address sanitizer no room";
#endif
    std::filesystem::remove(dir / "many.kubrel");
    result = run({"-e", "-d", "8", "many.ply"}, {"prlimit", "--as=" + std::to_string(1152 << 20)});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(exists("many.kubrel"));
}

// The renderer's need (some 400 MB of address space, more than this model
// takes to load) is weighed before it starts: under a limit it cannot work
// in, the run ends with the out-of-memory line, not a crash inside it.
TEST_F(KubrelTest, RendererPastTheAddressSpaceLimitIsNotStarted)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit leaves the address sanitizer no room";
#endif
    write_many_triangles(dir / "many.ply");
    KubrelRun result = run({"-d", "64", "many.ply"}, {"prlimit", "--as=" + std::to_string(512 << 20)});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_TRUE(has_line(result.out, "Error: out of memory")) << result.out;
    EXPECT_FALSE(exists("many.kubrel"));
}

}  // namespace
