// One model in every polygon format kubrel reads gives, in a whole exact
// run, the very bytes of the voxel file of the same model in OFF.
#include "kubrel_runner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

// A skewed three-sided prism, closed, triangles winding outwards: no mirror
// or swap of axes maps it onto itself, and every coordinate is exact as a
// float. Seen from above, corners 0, 1, 2 at z 0.25 and 3, 4, 5 at z 2.25,
// 2.75 and 2.25:
//
//     y
//     5  2
//        |`.
//     4  5  `.
//        | `. `.
//        3---4  `.
//     2  0--------1
//       -1        3  x
const double kVertices[6][3] = {{-1, 2, 0.25},     {3, 2, 0.25},      {-1, 5, 0.25},
                                {-0.5, 2.5, 2.25}, {1.5, 2.75, 2.75}, {-0.5, 4, 2.25}};
const int kTriangles[8][3] = {{0, 2, 1}, {3, 4, 5},             // bottom, top
                              {0, 1, 4}, {0, 4, 3},             // side of edge 0-1
                              {1, 2, 5}, {1, 5, 4},             // side of edge 1-2
                              {2, 0, 3}, {2, 3, 5}};            // side of edge 2-0

// Writers of the model, one per format. Vertex numbers of OBJ start at 1.
std::string off_text()
{
    std::ostringstream out;
    out << "OFF\n6 8 0\n";
    for (const auto& v : kVertices)
        out << v[0] << " " << v[1] << " " << v[2] << "\n";
    for (const auto& t : kTriangles)
        out << "3 " << t[0] << " " << t[1] << " " << t[2] << "\n";
    return out.str();
}

std::string obj_text()
{
    std::ostringstream out;
    for (const auto& v : kVertices)
        out << "v " << v[0] << " " << v[1] << " " << v[2] << "\n";
    for (const auto& t : kTriangles)
        out << "f " << t[0] + 1 << " " << t[1] + 1 << " " << t[2] + 1 << "\n";
    return out.str();
}

std::string stl_text()
{
    std::ostringstream out;
    out << "solid model\n";
    for (const auto& t : kTriangles) {
        out << "facet normal 0 0 0\n  outer loop\n";
        for (int corner : t)
            out << "    vertex " << kVertices[corner][0] << " " << kVertices[corner][1] << " "
                << kVertices[corner][2] << "\n";
        out << "  endloop\nendfacet\n";
    }
    out << "endsolid model\n";
    return out.str();
}

// Corners 2 and 3 equal make a 3DFACE a triangle.
std::string dxf_text()
{
    std::ostringstream out;
    out << "0\nSECTION\n2\nENTITIES\n";
    for (const auto& t : kTriangles) {
        out << "0\n3DFACE\n8\n0\n";
        const int corners[4] = {t[0], t[1], t[2], t[2]};
        for (int k = 0; k < 4; k++)
            for (int axis = 0; axis < 3; axis++)
                out << 10 * (axis + 1) + k << "\n" << kVertices[corners[k]][axis] << "\n";
    }
    out << "0\nENDSEC\n0\nEOF\n";
    return out.str();
}

// One IndexedFaceSet under a Transform that moves nothing.
std::string wrl_text()
{
    std::ostringstream out;
    out << "#VRML V2.0 utf8\nTransform { rotation 0 1 0 0 scale 1 1 1 children Shape {\n"
           "  geometry IndexedFaceSet {\n    coord Coordinate { point [\n";
    for (const auto& v : kVertices)
        out << "      " << v[0] << " " << v[1] << " " << v[2] << ",\n";
    out << "    ] }\n    coordIndex [\n";
    for (const auto& t : kTriangles)
        out << "      " << t[0] << ", " << t[1] << ", " << t[2] << ", -1,\n";
    out << "    ]\n  }\n} }\n";
    return out.str();
}

// The points and faces as mesh tools write VRML 1.0.
std::string wrl1_text()
{
    std::ostringstream out;
    out << "#VRML V1.0 ascii\nSeparator {\n  Coordinate3 {\n    point [\n";
    for (const auto& v : kVertices)
        out << "      " << v[0] << " " << v[1] << " " << v[2] << ",\n";
    out << "    ]\n  }\n  IndexedFaceSet {\n    coordIndex [\n";
    for (const auto& t : kTriangles)
        out << "      " << t[0] << ", " << t[1] << ", " << t[2] << ", -1,\n";
    out << "    ]\n  }\n}\n";
    return out.str();
}

void put_uint32(std::string& out, uint32_t value, bool big_endian)
{
    for (int i = 0; i < 4; i++)
        out += char(value >> (big_endian ? 24 - 8 * i : 8 * i));
}

void put_float(std::string& out, double value, bool big_endian)
{
    float f = float(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put_uint32(out, bits, big_endian);
}

// An 80-byte header that does not start with "solid", the count, then per
// triangle a normal, three corners and a 2-byte attribute, little-endian.
std::string stl_binary()
{
    std::string out = "binary model";
    out.resize(80, ' ');
    put_uint32(out, 8, false);
    for (const auto& t : kTriangles) {
        for (int axis = 0; axis < 3; axis++)
            put_float(out, 0, false);
        for (int corner : t)
            for (double c : kVertices[corner])
                put_float(out, c, false);
        out += std::string(2, '\0');
    }
    return out;
}

std::string ply_header(const std::string& format)
{
    return "ply\nformat " + format +
           " 1.0\nelement vertex 6\nproperty float x\nproperty float y\nproperty float z\n"
           "element face 8\nproperty list uchar int vertex_indices\nend_header\n";
}

std::string ply_text()
{
    std::ostringstream out;
    out << ply_header("ascii");
    for (const auto& v : kVertices)
        out << v[0] << " " << v[1] << " " << v[2] << "\n";
    for (const auto& t : kTriangles)
        out << "3 " << t[0] << " " << t[1] << " " << t[2] << "\n";
    return out.str();
}

std::string ply_binary(bool big_endian)
{
    std::string out = ply_header(big_endian ? "binary_big_endian" : "binary_little_endian");
    for (const auto& v : kVertices)
        for (double c : v)
            put_float(out, c, big_endian);
    for (const auto& t : kTriangles) {
        out += char(3);
        for (int corner : t)
            put_uint32(out, uint32_t(corner), big_endian);
    }
    return out;
}

struct FormatCase {
    const char* name;
    const char* file;
    std::string (*model)();
};

const FormatCase kFormats[] = {
    {"StlAscii", "model.stl", stl_text},
    {"StlBinary", "model.stl", stl_binary},
    {"Obj", "model.obj", obj_text},
    {"PlyAscii", "model.ply", ply_text},
    {"PlyLittleEndian", "model.ply", [] { return ply_binary(false); }},
    {"PlyBigEndian", "model.ply", [] { return ply_binary(true); }},
    {"Dxf", "model.dxf", dxf_text},
    {"Vrml2", "model.wrl", wrl_text},
    {"Vrml1", "model.wrl", wrl1_text},
};

void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.name;
}

class ModelFormatTest : public KubrelTest, public ::testing::WithParamInterface<FormatCase> {
protected:
    KubrelRun voxelize(const std::string& name, const std::string& model)
    {
        std::ofstream(dir / name, std::ios::binary) << model;
        return run({"-e", "-d", "32", name});
    }
};

TEST_P(ModelFormatTest, GivesTheVoxelFileOfTheOffModel)
{
    const FormatCase& c = GetParam();
    KubrelRun reference = voxelize("reference.off", off_text());
    ASSERT_EQ(reference.status, 0) << reference.out;
    ASSERT_TRUE(std::regex_search(reference.out, std::regex("counted [1-9][0-9]* set voxels")))
        << reference.out;

    KubrelRun result = voxelize(c.file, c.model());
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(has_line(result.out, "done")) << result.out;
    // The file holds no name of the model: all of it must match.
    EXPECT_KUBREL_FILE(read("reference.kubrel"), read("model.kubrel"));
}

INSTANTIATE_TEST_SUITE_P(Formats, ModelFormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// "-ignore" leaves out the faces of one top-level node of a VRML scene.
TEST_F(KubrelTest, IgnoredVrmlTopNodeLosesItsFaces)
{
    std::ofstream(dir / "two.wrl") << wrl_text()
                                   << "Transform { translation 9 9 9 children Shape { geometry Box { } } }\n";
    KubrelRun result = run({"-e", "-d", "16", "-ignore", "1", "two.wrl"});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(has_line(result.out, "  removed 12 faces before rendering")) << result.out;
    EXPECT_TRUE(has_line(result.out, "done")) << result.out;
}

// Scenes refused by their reader, nested too deep for it or multiplying
// through shared nodes, end the run with status 1 like any unreadable model.
TEST_F(KubrelTest, VrmlScenesPastTheReadersLimitsEndTheRun)
{
    std::string deep = "#VRML V1.0 ascii\n";
    for (int i = 0; i < 20000; i++)
        deep += "Separator {\n";
    std::string shared = "#VRML V2.0 utf8\nDEF L0 Shape { geometry Box { } }\n";
    for (int i = 1; i <= 9; i++) {
        shared += "DEF L" + std::to_string(i) + " Group { children [";
        for (int k = 0; k < 10; k++)
            shared += " USE L" + std::to_string(i - 1);
        shared += " ] }\n";
    }
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } kScenes[] = {
        {"deep.wrl", deep, "    Error: nodes nested more than 1000 deep, the scene is not loaded"},
        {"shared.wrl", shared,
         "Error: more than 10000000 nodes to convert, a shared node at every use, the scene is not "
         "loaded"},
    };
    for (const auto& scene : kScenes) {
        std::ofstream(dir / scene.name) << scene.text;
        KubrelRun result = run({"-e", "-d", "8", scene.name});
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_TRUE(has_line(result.out, scene.message)) << result.out;
        EXPECT_FALSE(has_line(result.out, "done")) << result.out;
    }
}

}  // namespace
