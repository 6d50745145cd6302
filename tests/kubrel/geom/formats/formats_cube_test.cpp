// Every format reads the unit cube into the same surface as the OFF reader.

#include "formats_test_support.h"
#include "case_names.h"

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;

// 80 header bytes, the count and twelve records of 12 + 36 + 2 = 50 bytes make 684. Each quad is
// split from its first corner, {0, 3, 2, 1} into 0 3 2 and 0 2 1, as triangles_of() does; the
// other diagonal would give different triangles and fail the comparison.
std::string binary_stl_cube()
{
    std::string bytes(80, '\0');
    put_le(bytes, 12, 4);
    for (const auto& q : kCubeQuads)
        for (const std::array<int, 3>& t : {std::array<int, 3>{q[0], q[1], q[2]}, {q[0], q[2], q[3]}}) {
            bytes += std::string(12, '\0');  // the normal is not read
            for (int corner : t)
                for (float c : kCubeCorners[corner])
                    put_le(bytes, float_bits(c), 4);
            bytes += std::string(2, '\0');
        }
    return bytes;
}

// Binary PLY with an element between vertices and faces that the reader
// skips: the twelve cube edges as two int32 each.
std::string binary_ply_cube(bool big_endian)
{
    // Floats go through float_bits() first, so that one function orders the bytes of coordinates
    // and indices alike.
    auto put = [&](std::string& bytes, uint32_t value, int size) {
        big_endian ? put_be(bytes, value, size) : put_le(bytes, value, size);
    };
    std::string bytes = std::string("ply\nformat binary_") + (big_endian ? "big" : "little") +
                        "_endian 1.0\nelement vertex 8\nproperty float x\nproperty float y\n"
                        "property float z\nelement edge 12\nproperty int32 a\nproperty int32 b\n"
                        "element face 6\nproperty list uchar int vertex_indices\nend_header\n";
    for (const auto& corner : kCubeCorners)
        for (float c : corner)
            put(bytes, float_bits(c), 4);
    // The values do not matter, their size does: a reader that skipped other than 12 * 8 = 96
    // bytes would start the faces at the wrong place.
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges) {
        put(bytes, e[0], 4);
        put(bytes, e[1], 4);
    }
    for (const auto& q : kCubeQuads) {
        // The list count is a uchar, a single byte, and so the same in both byte orders.
        bytes += '\4';
        for (int index : q)
            put(bytes, index, 4);
    }
    return bytes;
}

struct CubeCase {
    const char* name;
    const char* extension;
    std::string bytes;
    size_t nr_vertices;  // OBJ and PLY share the eight corners; STL and DXF
    size_t nr_faces;     // give each triangle (DXF: each quad) its own
};

void PrintTo(const CubeCase& c, std::ostream* out)
{
    *out << c.name;
}

// STL has 12 triangles of 3 corners, 36 vertices; DXF has 6 quads of 4 corners, 24 vertices, and
// splits each quad into two faces.
const CubeCase kCubeCases[] = {
    {"Obj", ".obj", fixture("cube.obj"), 8, 6},
    {"ObjNegativeReferences", ".obj", fixture("cube_negative.obj"), 8, 6},
    {"PlyAscii", ".ply", fixture("cube_ascii.ply"), 8, 6},
    {"PlyLittleEndian", ".ply", binary_ply_cube(false), 8, 6},
    {"PlyBigEndian", ".ply", binary_ply_cube(true), 8, 6},
    {"StlAscii", ".stl", fixture("cube_ascii.stl"), 36, 12},
    {"StlBinary", ".stl", binary_stl_cube(), 36, 12},
    {"Dxf", ".dxf", fixture("cube.dxf"), 24, 12},
};

class CubeTest : public InTempDir, public ::testing::WithParamInterface<CubeCase> {};

TEST_P(CubeTest, SameSurfaceAsTheOffCube)
{
    const CubeCase& c = GetParam();
    Loaded off(std::string(c.name) + ".off", fixture("cube.off"));
    // The reference must hold its six faces, or two empty surfaces could compare as equal.
    ASSERT_EQ(off.result, 1);
    ASSERT_EQ(off.mesh->faces.size(), 6u);

    Loaded model(std::string(c.name) + c.extension, c.bytes);
    ASSERT_EQ(model.result, 1) << model.out;
    // Exact comparison of doubles works here because the coordinates are 0 and 1, which text and
    // binary floats both hold exactly.
    EXPECT_EQ(triangles_of(*model.mesh), triangles_of(*off.mesh));
    EXPECT_EQ(model.mesh->vertices.size(), c.nr_vertices);
    EXPECT_EQ(model.mesh->faces.size(), c.nr_faces);
    // Only the formats with shared corners keep the quads and the vertex numbers of the OFF file;
    // the others can be compared by surface alone.
    if (c.nr_vertices == 8) {
        EXPECT_EQ(model.faces(), off.faces());
    }
    EXPECT_EQ(model.err, "");
}

INSTANTIATE_TEST_SUITE_P(Formats, CubeTest, ::testing::ValuesIn(kCubeCases), CaseName());

TEST_F(PlyMeshFileTest, SkippedElementIsReportedWithItsSize)
{
    Loaded model("skipped.ply", binary_ply_cube(false));
    // The three elements are vertex, edge and face; the skipped one still counts.
    EXPECT_THAT(model.out, HasSubstr("  file type: 3\n  nr_elems: 3\n"));
    EXPECT_THAT(model.out, HasSubstr("skipping 12 instances of element edge\n"
                                     "  single element size: 8 bytes\n"));
    EXPECT_THAT(model.out, HasSubstr("Done, read 8 vertices, 6 faces, and 0 materials\n"));
    EXPECT_THAT(model.out, HasSubstr("Timer [load] stopped at "));
}

TEST_F(StlMeshFileTest, TruncatedBinaryKeepsTheWholeRecords)
{
    std::string bytes = binary_stl_cube();
    // Byte 80 is the low byte of the little-endian count, so this turns 12 into 10.
    bytes[80] = 10;                        // the header says 10 triangles ...
    // 84 + 350 + 20 = 454 bytes: the eighth record has 20 of its 50 bytes and must not become a
    // face.
    bytes.resize(84 + 7 * 50 + 20);        // ... the file holds 7 and a piece
    Loaded model("truncated.stl", bytes);
    EXPECT_EQ(model.result, 1);
    EXPECT_EQ(model.mesh->faces.size(), 7u);
    EXPECT_EQ(model.mesh->vertices.size(), 21u);
    EXPECT_THAT(model.out, HasSubstr("  setting type to BINARY\n"));
    EXPECT_THAT(model.out, HasSubstr("  will read 10 triangles\n"));
    EXPECT_THAT(model.out, HasSubstr("  read vertex V[[0, 0, 0, 1]]\n"));
    EXPECT_THAT(model.out, HasSubstr("  error: the file ends after 7 of 10 triangles\nread 7 triangles\n"));
}

}  // namespace
