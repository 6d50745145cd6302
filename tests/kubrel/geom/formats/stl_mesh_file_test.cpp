#include "formats_test_support.h"

#include "geom/formats/MeshFileSettings.h"
#include "geom/formats/StlMeshFile.h"
#include "process/exit_program.h"
#include "case_names.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class StlMeshFileDeathTest : public InTempDir {};

using ::testing::HasSubstr;

const char kFacet[] =
    "facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n endloop\n"
    "endfacet\n";

struct TypeCase {
    const char* name;
    std::string bytes;
    const char* decision;
    size_t nr_faces;
};

void PrintTo(const TypeCase& c, std::ostream* out)
{
    *out << c.name;
}

const TypeCase kTypeCases[] = {
    {"Ascii", std::string("solid x\n") + kFacet + "endsolid x\n", "  setting type to ASCII", 1},
    // A binary header that starts with "solid" goes to the ASCII reader.
    {"BinaryWithSolidHeader", "solid" + std::string(75, ' ') + std::string(4, '\0'),
     "  setting type to ASCII", 0},
    {"ShorterThanFiveBytes", "sol", "  setting type to BINARY", 0},
    {"Capitals", std::string("SOLID x\n") + kFacet, "  setting type to BINARY", 0},
    // Keywords are compared exactly: capital facets give no faces.
    {"CapitalKeywords", "solid x\nFACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 0 0 0\nENDLOOP\nENDFACET\n",
     "  setting type to ASCII", 0},
    {"FacetNotFollowedByNormal", std::string("solid x\nfacet bogus\n") + kFacet,
     "  setting type to ASCII", 1},
};

class StlTypeTest : public InTempDir, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(StlTypeTest, FirstFiveBytesDecide)
{
    Loaded model(std::string(GetParam().name) + ".stl", GetParam().bytes);
    EXPECT_EQ(model.result, 1);
    EXPECT_THAT(model.out, HasSubstr(std::string(GetParam().decision) + "\n"));
    EXPECT_EQ(model.mesh->faces.size(), GetParam().nr_faces);
}

INSTANTIATE_TEST_SUITE_P(Stl, StlTypeTest, ::testing::ValuesIn(kTypeCases), CaseName());

TEST_F(StlMeshFileTest, AsciiFacetsKeepTheirCornersUnshared)
{
    Loaded model("corners.stl",
                 "solid s\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 1 1 0 "
                 "vertex 0 1 0 endloop endfacet\n"
                 "facet normal 0 0 1 outer loop endloop endfacet\n" +
                     std::string(kFacet) + "endsolid s\n");
    EXPECT_EQ(model.result, 1);
    EXPECT_EQ(model.faces(), (std::vector<std::vector<int>>{{0, 1, 2, 3}, {}, {4, 5, 6}}));
    EXPECT_EQ(model.out, "MeshFileIdentifier::*create_mesh_file(corners.stl)\n"
                         "StlMeshFile::load(corners.stl)\nread from header [solid]\n"
                         "type_was_set [0]\n  setting type to ASCII\n"
                         "StlMeshFile::load_ascii(corners.stl)\n");
}

// Facets over many refills of the reader's buffer, so that tokens start and
// end at every offset of it, with numbers in the spellings writers use,
// separators of every kind, comment lines, and one misspelled keyword near
// the end: every coordinate must read as the C library reads its text (to
// double, then to float), and the complaint must name its line.
TEST_F(StlMeshFileTest, AsciiNumbersAcrossRefillsReadAsTheCLibraryDoes)
{
    const char* const kFormats[] = {"%.6f", "%.9g", "%.15g", "%.16g", "%.17g", "%e", "%.3E", "%+.5f", "%08.3f", "%.0f"};
    const char* const kSeparators[] = {" ", "  ", "\t", "\r\n", "\n", ", "};
    constexpr int kFacets = 400;
    constexpr int kMisspelled = 390;
    uint32_t seed = 2468;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    auto separator = [&] { return std::string(kSeparators[next(std::size(kSeparators))]); };

    std::string text = "solid refills\n";
    std::vector<double> expected;
    int misspelled_line = 0;
    for (int f = 0; f < kFacets; f++) {
        if (next(10) == 0)
            text += "# a comment line\n";
        text += "facet" + separator() + "normal 0 0 1" + separator();
        if (f == kMisspelled)
            misspelled_line = 1 + int(std::count(text.begin(), text.end(), '\n'));
        text += (f == kMisspelled ? "outr" : "outer") + separator() + "loop" + separator();
        for (int c = 0; c < 9; c++) {
            if (c % 3 == 0)
                text += "vertex";
            // Magnitudes from 1e-18 to 1e13, spelled with up to 17 digits.
            const double value = (next(2) ? -1 : 1) * double(next(1u << 24)) * std::pow(10.0, int(next(25)) - 18);
            char spelled[64];
            std::snprintf(spelled, sizeof spelled, kFormats[next(std::size(kFormats))], value);
            text += separator() + spelled;
            expected.push_back(static_cast<float>(std::strtod(spelled, nullptr)));
        }
        text += separator() + "endloop" + separator() + "endfacet" + separator();
    }
    text += "endsolid refills\n";

    Loaded model("refills.stl", text);
    ASSERT_EQ(model.result, 1);
    ASSERT_EQ(model.mesh->faces.size(), size_t(kFacets));
    ASSERT_EQ(model.mesh->vertices.size(), expected.size() / 3);
    for (size_t v = 0; v < expected.size() / 3; v++) {
        const Vector& p = model.mesh->vertices.position(int(v));
        ASSERT_TRUE(p.x == expected[3 * v] && p.y == expected[3 * v + 1] && p.z == expected[3 * v + 2])
            << "vertex " << v << " is " << Vertex(p);
    }
    EXPECT_THAT(model.out, HasSubstr("  Error in refills.stl at line " + std::to_string(misspelled_line) + ":\n"));
    EXPECT_EQ(model.err, "Expected [outer], read [outr]\n");
}

TEST_F(StlMeshFileTest, MissingFileIsReported)
{
    Loaded model("absent.stl");
    EXPECT_EQ(model.result, 0);
    EXPECT_THAT(model.out, HasSubstr("StlMeshFile::load(absent.stl)\n  could not open file\n"));
}

// The model is opened for reading only, so a file the process may not write
// still loads. Root may write anything, so the load runs as another user, who
// must be let into the case's folder.
TEST_F(StlMeshFileDeathTest, ReadOnlyFileLoads)
{
    const std::string name = (dir / "read_only.stl").string();
    write_file(name, fixture("cube_ascii.stl"));
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    EXPECT_EXIT(
        {
            if (getuid() == 0 && setuid(65534) != 0)
                exit_program(3);
            if (access(name.c_str(), W_OK) == 0)
                exit_program(2);  // not a read-only file for this process
            Mesh mesh("cube");
            StlMeshFile file(&mesh, name);
            exit_program(file.load() == 1 && mesh.faces.size() == 12 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Records past the header's count are not faces: a writer that appends
// (or a count lowered by hand) must not add them.
TEST_F(StlMeshFileTest, BinaryReadsExactlyTheHeadersCountOfRecords)
{
    std::string bytes(80, '\0');
    put_le(bytes, 1, 4);
    for (float z : {0.f, 5.f}) {  // the second record lies past the count
        for (float c : {0.f, 0.f, 1.f, 0.f, 0.f, z, 1.f, 0.f, z, 0.f, 1.f, z})
            put_le(bytes, float_bits(c), 4);
        bytes += std::string(2, '\0');
    }
    Loaded model("two_records_count_one.stl", bytes);
    EXPECT_EQ(model.result, 1);
    EXPECT_EQ(model.faces(), (std::vector<std::vector<int>>{{0, 1, 2}}));
    EXPECT_EQ(model.mesh->vertices.size(), 3u);
    EXPECT_THAT(model.out, HasSubstr("  will read 1 triangles\n"));
    EXPECT_THAT(model.out, HasSubstr("\nread 1 triangles\n"));
    EXPECT_THAT(model.out, ::testing::Not(HasSubstr("error:")));
}

// Binary records are read a block at a time and their corner lines come
// from a table of recent corners: across several blocks, with corners that
// repeat and corners that collide in the table, every line must still be the
// vertex's own printed form, in file order, and every face must name the
// vertices of its own corners, also when the mesh already holds vertices and
// a refused corner shifts the later ones.
struct ManyRecordsCase {
    const char* name;
    int prior_vertices;
    int refused_record;  // -1: none
};

void PrintTo(const ManyRecordsCase& c, std::ostream* out)
{
    *out << c.name;
}

class StlManyRecordsTest : public InTempDir, public ::testing::WithParamInterface<ManyRecordsCase> {};

TEST_P(StlManyRecordsTest, LinesAndFacesFollowTheFile)
{
    const ManyRecordsCase& c = GetParam();
    constexpr int kRecords = 2600;
    std::vector<Vector> corners;
    std::string bytes(80, '\0');
    put_le(bytes, kRecords + 1, 4);  // the last record is cut short
    uint32_t seed = 12345;
    for (int r = 0; r < kRecords; r++) {
        bytes += std::string(12, '\0');
        for (int k = 0; k < 3; k++) {
            float xyz[3];
            for (float& v : xyz) {
                seed = seed * 1103515245u + 12345u;
                v = static_cast<float>((seed >> 16) % 97) / 7.0f - 3.0f;  // few values: repeats
            }
            if (r == c.refused_record && k == 1)
                xyz[2] = std::numeric_limits<float>::infinity();
            for (float v : xyz)
                put_le(bytes, float_bits(v), 4);
            corners.emplace_back(xyz[0], xyz[1], xyz[2]);
        }
        bytes += std::string(2, '\0');
    }
    bytes += std::string(30, '\0');
    write_file("many.stl", bytes);

    Mesh mesh("model");
    for (int v = 0; v < c.prior_vertices; v++)
        mesh.add_vertex(Vertex(9, 9, 9));
    StlMeshFile file(&mesh, "many.stl");
    testing::internal::CaptureStdout();
    ASSERT_EQ(file.load(), 1);
    const std::string out = testing::internal::GetCapturedStdout();

    std::ostringstream expected;
    for (size_t k = 0; k < corners.size(); k++) {
        expected << "  read vertex " << Vertex(corners[k]) << "\n";
        if (k == size_t(3 * c.refused_record + 1))
            expected << "  error: refusing vertex " << k << " with a coordinate that is not finite ["
                     << corners[k].x << ", " << corners[k].y << ", inf]\n";
    }
    expected << "  error: the file ends after " << kRecords << " of " << kRecords + 1 << " triangles\n"
             << "read " << kRecords << " triangles\n";
    if (c.refused_record >= 0)
        expected << "  error: dropping face " << c.refused_record << " with refused vertex ["
                 << 3 * c.refused_record + 1 << "]\n";
    const size_t begin = out.find("  read vertex ");
    ASSERT_NE(begin, std::string::npos);
    EXPECT_EQ(out.substr(begin), expected.str());

    const bool refused = c.refused_record >= 0;
    ASSERT_EQ(mesh.faces.size(), size_t(kRecords - refused));
    EXPECT_EQ(mesh.vertices.size(), size_t(c.prior_vertices + 3 * kRecords - refused));
    for (int f = 0; f < int(mesh.faces.size()); f++) {
        const int record = refused && f >= c.refused_record ? f + 1 : f;
        for (int k = 0; k < 3; k++)
            ASSERT_TRUE(mesh.vertices.position(mesh.faces[f].vertex_indices[k]) == corners[3 * record + k])
                << "face " << f << " corner " << k;
    }
}

const ManyRecordsCase kManyRecordsCases[] = {
    {"IntoAnEmptyMesh", 0, -1},
    {"AppendedWithARefusedCorner", 2, 1500},
};

INSTANTIATE_TEST_SUITE_P(Stl, StlManyRecordsTest, ::testing::ValuesIn(kManyRecordsCases), CaseName());

Mesh* one_quad_mesh(Mesh& mesh)
{
    for (const auto& p : {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)})
        mesh.add_vertex(Vertex(p));
    Face quad;
    quad.vertex_indices = {0, 1, 2, 3};
    mesh.add_face(std::move(quad));
    Face removed;
    removed.vertex_indices = {0, 1, 2};
    removed.removed = 1;
    mesh.add_face(std::move(removed));
    return &mesh;
}

TEST_F(StlMeshFileTest, BinaryWriterTriangulatesAndSkipsRemovedFaces)
{
    Mesh mesh("quad");
    StlMeshFile file(one_quad_mesh(mesh), "out/quad.x.stl");
    mkdir("out", 0755);
    testing::internal::CaptureStdout();
    file.save();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_THAT(printed, HasSubstr("  filename [out/quad.x]\n  STL file type: BINARY\n"));
    EXPECT_THAT(printed, HasSubstr("wrote 2 faces\n"));

    std::string bytes = read_file("out/quad.x.stl");
    ASSERT_EQ(bytes.size(), 84u + 2 * 50);
    EXPECT_EQ(bytes.substr(0, 80), std::string(80, '\0'));
    EXPECT_EQ(bytes.substr(80, 4), std::string("\2\0\0\0", 4));
    // First record: normal (0, 0, 1), corners 0, 1, 2, attribute 0.
    std::string record;
    for (float c : {0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.f})
        put_le(record, float_bits(c), 4);
    record += std::string(2, '\0');
    EXPECT_EQ(bytes.substr(84, 50), record);

    Loaded back("out/quad.x.stl");
    EXPECT_EQ(back.mesh->faces.size(), 2u);
}

TEST_F(StlMeshFileTest, AsciiWriterWritesTheFullNameInFixedNotation)
{
    Mesh mesh("quad");
    StlMeshFile file(one_quad_mesh(mesh), "quad");
    file.is_binary = 0;
    mesh.compute_face_normals();
    Face empty;
    mesh.add_face(std::move(empty));
    testing::internal::CaptureStdout();
    file.save();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "StlMeshFile::save(quad)\n  filename [quad]\n  STL file type: ASCII\n"
                       "StlMeshFile::save_ascii\n"
                       "StlMeshFile::write_group(out, -1), name [no_name]\nwrote 2 faces\n");
    EXPECT_EQ(read_file("quad"),
              "solid quad\n"
              "facet normal 0.000000 0.000000 1.000000\n  outer loop\n"
              "    vertex 0.000000 0.000000 0.000000\n    vertex 1.000000 0.000000 0.000000\n"
              "    vertex 1.000000 1.000000 0.000000\n    vertex 0.000000 1.000000 0.000000\n"
              "  endloop\nendfacet\n"
              "facet normal 0.000000 0.000000 0.000000\n  outer loop\n  endloop\nendfacet\n"
              "endsolid quad\n");
}

TEST_F(StlMeshFileTest, SplitGroupsNameEachFileByGroupLevelAndName)
{
    Mesh mesh("parts");
    for (const auto& p : {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)})
        mesh.add_vertex(Vertex(p));
    for (const char* name : {"a", "b", "c", "wing/tip"})
        mesh.add_def_name(name);
    Face face;
    face.add_triangle(0, 1, 2);
    face.def_group = 3;
    face.depth = 2;
    mesh.add_face(std::move(face));
    StlMeshFile file(&mesh, "out/m.stl");
    file.is_binary = 0;
    file.split_groups = 1;
    testing::internal::CaptureStdout();
    file.save();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_THAT(printed, HasSubstr("  writing to up to 4 separate files\n"));
    // Groups without faces have level -1; '/' in the whole name becomes '_'.
    EXPECT_THAT(read_file("out_m_3_L2_0_wing_tip.stl"), HasSubstr("    vertex 1.000000 0.000000"));
    EXPECT_EQ(read_file("out_m_0_L-1_0_a.stl"), "solid parts\nendsolid parts\n");
    EXPECT_EQ(read_file("out_m_1_L-1_1_b.stl"), "solid parts\nendsolid parts\n");
    EXPECT_EQ(mesh.def_name_flags, (std::vector<int>{1, 1, 1, 1}));
}

}  // namespace
