// Hostile inputs for every reader: each gives messages and a result or a
// stop with the reader's status, and never reads or writes out of bounds (the
// sanitizer build checks that part).

#include "formats_test_support.h"

#include "geom/formats/PlyMeshFile.h"
#include "process/exit_program.h"
#include "case_names.h"

#include <gmock/gmock.h>

#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;

// A linear congruential generator: the same size and seed give the same bytes on every run, so a
// failing case can be repeated. The unsigned product wraps modulo 2^32 by definition. Bits 16 to
// 23 are taken because the lowest bits of such a generator repeat after a few steps.
std::string garbage(size_t size, unsigned seed)
{
    std::string bytes;
    for (size_t i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes += static_cast<char>(seed >> 16);
    }
    return bytes;
}

// The 84 bytes before the first record. The filler does not begin with "solid", the word that
// opens an ASCII STL.
std::string stl_header(uint32_t count)
{
    std::string bytes(80, 'x');
    put_le(bytes, count, 4);
    return bytes;
}

// Three float properties make 12 bytes a vertex in the binary formats, so the three vertices take
// the 36 bytes that the binary cases supply.
const std::string kPlyTriangle =
    "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";

// One input and one of two outcomes: with stop_status at -1 the load must return result; otherwise
// result is not looked at and the process must end with that status.
struct HostileCase {
    const char* name;
    const char* extension;
    std::string bytes;
    int result;       // load's result when it returns
    int stop_status;  // or, when not -1, the status the program ends with
    // A plain substring of stdout when the load returns, but a regular expression matched against
    // stderr when the program stops; that is why the parentheses of fread() are escaped in those
    // cases.
    const char* message;
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

// Counts and indices sit at the edges of their types. 4294967297 is 2^32 + 1, which would pass for
// the valid reference 1 if cut to 32 bits. The bytes 7f ff ff ff, big-endian, announce 2147483647
// list entries where 40 bytes follow, and f0 ff ff ff, little-endian, a string of 4294967280 bytes
// where 3 follow. That string's "abc" is a literal of its own because its letters would otherwise
// be read as part of the hex escape before them.
const HostileCase kHostileCases[] = {
    {"StlEmpty", ".stl", "", 1, -1, "  will read 0 triangles\nread 0 triangles\n"},
    {"StlHugeCount", ".stl", stl_header(0xffffffffu) + std::string(50, '\0'), 1, -1,
     "  error: the file ends after 1 of 4294967295 triangles\n"},
    {"StlGarbage", ".stl", garbage(1000, 1), 1, -1, "read "},
    {"StlAsciiTruncated", ".stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 1 2", 1, -1,
     "StlMeshFile::load_ascii"},
    {"StlNotFinite", ".stl",
     "solid x\nfacet normal 0 0 1 outer loop vertex 1e999 0 0 vertex 0 0 0 vertex 0 1 0 endloop "
     "endfacet\n", 1, -1, "  error: refusing vertex 0 with a coordinate that is not finite [inf, 0, 0]\n"},
    {"ObjEmpty", ".obj", "", 1, -1, "Read 0 faces, 0 vertices.\n"},
    {"ObjGarbage", ".obj", garbage(2000, 2), 1, -1, "Read "},
    {"ObjHugeReference", ".obj", "v 0 0 0\nf 1 1 4294967297\n", 1, -1,
     "  error: dropping face 0 with vertex index out of range"},
    {"ObjNotFinite", ".obj", "v 1e999 0 0\nv 0 0 0\nv 1 0 0\nf 1 2 3\nf 2 3 2\n", 1, -1,
     "  error: dropping face 0 with refused vertex [0]\n"},
    {"PlyEmpty", ".ply", "", 0, -1, "Timer [load] stopped"},
    {"PlyGarbage", ".ply", garbage(500, 3), 0, -1, "Timer [load] stopped"},
    {"PlyNegativeElementCount", ".ply", "ply\nformat ascii 1.0\nelement vertex -5\nend_header\n",
     0, -1, "Timer [load] stopped"},
    {"PlyHugeElementCount", ".ply",
     "ply\nformat ascii 1.0\nelement vertex 2000000000\nproperty float x\nend_header\n1\n", 0, 1,
     "ply_get_element: unexpected end of file"},
    {"PlyNegativeListCount", ".ply",
     "ply\nformat ascii 1.0\nelement face 1\nproperty list char int vertex_indices\nend_header\n-3 1\n",
     0, 1, "bad list count = -3"},
    {"PlyHugeListCount", ".ply",
     "ply\nformat ascii 1.0\nelement face 1\nproperty list int int vertex_indices\nend_header\n"
     "2000000000 1 2\n", 0, 1, "too few values for element 'face'"},
    {"PlyHugeBinaryListCount", ".ply",
     "ply\nformat binary_big_endian 1.0\nelement face 1\nproperty list uint int vertex_indices\n"
     "end_header\n\x7f\xff\xff\xff" + std::string(40, '\0'), 0, 1, "fread\\(\\) failed"},
    {"PlyHugeStringLength", ".ply",
     "ply\nformat binary_little_endian 1.0\nelement face 1\nproperty string name\nend_header\n"
     "\xf0\xff\xff\xff" "abc", 0, 1, "fread\\(\\) failed"},
    {"PlyHugeCountOfEmptyInstances", ".ply",
     "ply\nformat binary_little_endian 1.0\nelement vertex 2000000000\nelement dummy 2000000000\n"
     "end_header\n", 1, -1,
     "  error: element [dummy] has no properties, its 2000000000 instances hold nothing\n"},
    {"PlyPropertiesOfAnotherKind", ".ply",
     "ply\nformat ascii 1.0\nelement vertex 1\nproperty list uchar float x\nproperty float y\n"
     "property float z\nelement face 1\nproperty int vertex_indices\nend_header\n2 5 6 1 2\n7\n",
     1, -1, "  error: property [vertex_indices] of element [face] is not a list, skipping it\n"},
    {"PlyBadIndices", ".ply",
     "ply\nformat ascii 1.0\n" + kPlyTriangle +
         "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
         "0 0 0\n1 0 0\n0 1 0\n3 0 1 2147483647\n3 0 1 2\n", 1, -1,
     "  error: dropping face 0 with vertex index out of range [2147483647]\n"},
    {"PlyBinaryGarbageData", ".ply",
     "ply\nformat binary_little_endian 1.0\n" + kPlyTriangle +
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n" + garbage(36, 4) +
         "\x03" + garbage(12, 5), 1, -1, "Done, read"},
    {"DxfEmpty", ".dxf", "", 1, -1, "Read 0 faces, 0 vertices.\n"},
    {"DxfGarbage", ".dxf", garbage(2000, 6), 1, -1, "quads were converted"},
    {"DxfNotFinite", ".dxf", "0\n3DFACE\n10\n1e400\n11\n1\n21\n1\n12\n2\n33\n0\n", 1, -1,
     "  error: dropping face 0 with refused vertex [0]\n"},
};

// The TEST_F cases further down use this fixture too; they have no parameter and must not call
// GetParam().
class HostileInputTest : public InTempDir, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileInputTest, RefusedCleanly)
{
    const HostileCase& c = GetParam();
    // Cases run side by side: each has a file of its own.
    const std::string file_name = c.name + std::string(c.extension);
    // A stop ends the process, so these cases load in the child that EXPECT_EXIT starts; loading
    // them through Loaded would end the whole test program.
    if (c.stop_status >= 0) {
        write_file(file_name, c.bytes);
        auto load = [&] {
            Mesh mesh("m");
            MeshFileIdentifier identifier(&mesh);
            std::unique_ptr<MeshFile> file(identifier.create_mesh_file(file_name, false));
            file->load();
            // Reached only if load() returns. No case expects status 100, so a load that should
            // have stopped fails the test.
            exit_program(100);
        };
        EXPECT_EXIT(load(), ::testing::ExitedWithCode(c.stop_status), c.message);
        return;
    }
    // Loaded captures both streams, and the message is looked for in stdout only.
    Loaded model(file_name, c.bytes);
    EXPECT_EQ(model.result, c.result);
    EXPECT_THAT(model.out, HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(Formats, HostileInputTest, ::testing::ValuesIn(kHostileCases), CaseName());

// Two properties of one name in one element, the first of another kind: it
// is reported and dropped, the second is read into its field, and the model
// is the triangle the file holds.
struct DuplicateNameCase {
    // Used as the file name and in the test name, where gtest accepts only letters, digits and
    // underscores.
    const char* name;
    // Whole header lines, each with its newline, since they are pasted into the header as they
    // are.
    const char* vertex_properties;
    const char* face_properties;
    // One line for each vertex, without newline, its values in the order of vertex_properties.
    const char* vertex_lines[3];
    const char* face_line;
    const char* message;
};

void PrintTo(const DuplicateNameCase& c, std::ostream* out)
{
    *out << c.name;
}

// The data lines carry a value for the dropped property as well, and the reader has to step over
// it. In "1 9 0 0 0" the list has one entry, 9, and x, y and z follow; in "5 3 0 1 2" the scalar 5
// goes and the list of 3 indices stays. If the dropped value were not consumed, the later ones
// would land in the wrong fields.
const DuplicateNameCase kDuplicateNameCases[] = {
    {"StringThenScalar", "property string x\nproperty float x\nproperty float y\nproperty float z\n",
     "property list uchar int vertex_indices\n", {"s 0 0 0", "s 1 0 0", "s 0 1 0"}, "3 0 1 2",
     "  error: property [x] of element [vertex] is not a scalar, skipping it\n"},
    {"StringThenScalarAtTheRecordsEnd",
     "property float x\nproperty float y\nproperty float z\nproperty string blue\n"
     "property uchar blue\n",
     "property list uchar int vertex_indices\n", {"0 0 0 b 7", "1 0 0 b 7", "0 1 0 b 7"}, "3 0 1 2",
     "  error: property [blue] of element [vertex] is not a scalar, skipping it\n"},
    {"ListThenScalar", "property list uchar float x\nproperty float x\nproperty float y\nproperty float z\n",
     "property list uchar int vertex_indices\n", {"1 9 0 0 0", "1 9 1 0 0", "1 9 0 1 0"}, "3 0 1 2",
     "  error: property [x] of element [vertex] is not a scalar, skipping it\n"},
    {"ScalarThenList", "property float x\nproperty float y\nproperty float z\n",
     "property int vertex_indices\nproperty list uchar int vertex_indices\n",
     {"0 0 0", "1 0 0", "0 1 0"}, "5 3 0 1 2",
     "  error: property [vertex_indices] of element [face] is not a list, skipping it\n"},
};

class DuplicateNameTest : public InTempDir, public ::testing::WithParamInterface<DuplicateNameCase> {};

TEST_P(DuplicateNameTest, SecondPropertyIsRead)
{
    const DuplicateNameCase& c = GetParam();
    // The vertex count of 3 and the face count of 1 are fixed here, so a case has to give exactly
    // that many data lines.
    std::string text = std::string("ply\nformat ascii 1.0\nelement vertex 3\n") + c.vertex_properties +
                       "element face 1\n" + c.face_properties + "end_header\n";
    for (const char* line : c.vertex_lines)
        text += std::string(line) + "\n";
    text += std::string(c.face_line) + "\n";
    Loaded model(c.name + std::string(".ply"), text);
    ASSERT_EQ(model.result, 1);
    EXPECT_THAT(model.out, HasSubstr(c.message));
    // Stops the test before the loop below indexes vertices that do not exist.
    ASSERT_EQ(model.mesh->vertices.size(), 3u);
    const double expected[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int v = 0; v < 3; v++) {
        const Vector& p = model.mesh->vertices[v].position;
        EXPECT_EQ(p.x, expected[v][0]) << v;
        EXPECT_EQ(p.y, expected[v][1]) << v;
        EXPECT_EQ(p.z, expected[v][2]) << v;
    }
    EXPECT_EQ(model.faces(), (std::vector<std::vector<int>>{{0, 1, 2}}));
}

INSTANTIATE_TEST_SUITE_P(Ply, DuplicateNameTest, ::testing::ValuesIn(kDuplicateNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every prefix of a valid binary file, and corrupted bytes of its header:
// each loads or stops cleanly.
TEST_F(HostileInputTest, EveryPrefixOfABinaryStl)
{
    // 84 + 2 * 50 = 184 bytes, two whole records.
    std::string whole = stl_header(2) + garbage(100, 7);
    // Includes n equal to the size, the complete file.
    for (size_t n = 0; n <= whole.size(); n++) {
        Loaded model("prefix.stl", whole.substr(0, n));
        EXPECT_EQ(model.result, 1);
        // Only whole records count: 133 bytes give 0 faces, 134 give 1 and 184 give 2. Below 84
        // the unsigned difference would wrap round to a huge number, so that range is handled
        // apart.
        EXPECT_EQ(model.mesh->faces.size(), n < 84 ? 0u : (n - 84) / 50);
    }
}

TEST_F(HostileInputTest, PrefixesAndCorruptedHeaderBytesOfABinaryPly)
{
    const std::string header = "ply\nformat binary_little_endian 1.0\n" + kPlyTriangle +
                               "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
    // The data is 36 bytes of vertices, the list count 3 and three int32 indices, 49 bytes in all.
    std::string whole = header + std::string(36, '\0') + "\x03" + std::string(12, '\0');
    // Every prefix that cuts the data, and prefixes through the header; each
    // load runs in a process of its own, so the header is cut more sparsely.
    std::vector<std::string> inputs;
    // Steps of 7 while the next cut still falls inside the header, then steps of 1, so no cut in
    // the 49 data bytes is passed over. The complete file is not among the inputs.
    for (size_t n = 0; n < whole.size(); n += n + 7 < header.size() ? 7 : 1)
        inputs.push_back(whole.substr(0, n));
    // A corrupted byte in the magic word, the format, a count, a type name,
    // the list's count type and the header's end.
    for (const char* mark : {"ply", "binary", "3\n", "float x", "uchar", "end_header"}) {
        std::string corrupted = whole;
        // Changes the second character of the mark's first occurrence: "ply" becomes "p9y". For
        // "3\n" that is the newline, which turns into an underscore and joins the count to the
        // next header line. A mark has to occur in the header, since npos + 1 is 0 and the first
        // byte would be changed instead.
        corrupted[header.find(mark) + 1] ^= 0x55;
        inputs.push_back(corrupted);
    }
    // Each input loads in a child of its own, since a stop ends the process;
    // a return and the stops of the reader and the library (both 1) are
    // clean ends, anything else is not.
    for (const std::string& input : inputs) {
        // One name serves all inputs because waitpid() below lets each child finish before the
        // file is written again.
        write_file("prefix.ply", input);
        // Empties the stdio buffers before the fork; text still in them would be copied into the
        // child and could come out twice.
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The messages are not checked here, and those of so many children would bury the
            // test's own output.
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            Mesh mesh("m");
            PlyMeshFile(&mesh, "prefix.ply").load();
            // The child must end here, or it would go on with the loop as a second copy of the
            // test. Status 100 tells a load that returned from a stop with 1.
            exit_program(100);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // False when a signal ended the child, as a segmentation fault or an abort does;
        // WEXITSTATUS has a meaning only after a normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << "input of " << input.size() << " bytes";
        int code = WEXITSTATUS(status);
        EXPECT_TRUE(code == 100 || code == 1) << code << " for " << input.size() << " bytes";
    }
}

}  // namespace
