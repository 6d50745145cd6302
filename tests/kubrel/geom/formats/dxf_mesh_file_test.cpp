/*
 * Builds small DXF texts in memory, loads them through Loaded and checks the faces, vertices and
 * messages that result. face_entity() writes one 3DFACE and drawing() wraps entities in a complete
 * section, while most inputs that end early start from kHead, which leaves the section open. The
 * last test goes the other way: it saves a mesh, compares the file byte for byte and loads it
 * again.
 */
#include "formats_test_support.h"

#include "geom/formats/DxfMeshFile.h"
#include "case_names.h"

#include <gmock/gmock.h>

#include <sstream>

namespace {

class DxfMeshFileTest : public InTempDir {};

using ::testing::HasSubstr;
using Faces = std::vector<std::vector<int>>;

// A 3DFACE with layer and colour groups and the given corner values in the
// order x0 y0 z0 x1 ... z3.
std::string face_entity(const std::vector<double>& c)
{
    // c must hold twelve values. A group code has the axis in its tens and the corner in its
    // units: corner 2, axis 1 gives code 22 and takes c[7].
    std::ostringstream text;
    text << "0\n3DFACE\n8\nlayer\n62\n5\n";
    for (int corner = 0; corner < 4; corner++)
        for (int axis = 0; axis < 3; axis++)
            text << 10 * (axis + 1) + corner << "\n" << c[3 * corner + axis] << "\n";
    return text.str();
}

std::string drawing(const std::string& entities)
{
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// The fourth corner repeats the third, so the reader makes one triangle of it; the quad's differs
// and gives two.
const std::vector<double> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0};
const std::vector<double> kQuad = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

TEST_F(DxfMeshFileTest, TrianglesQuadsAndPoints)
{
    // Corners are numbered in file order: 0 to 2 for the triangle, 3 to 6 for the quad, and 7 for
    // the point, which becomes a face that names its one vertex three times.
    Loaded model("entities.dxf", drawing(face_entity(kTriangle) + face_entity(kQuad) +
                                         "0\nPOINT\n8\nlayer\n10\n4\n20\n5\n30\n6\n50\n0\n"));
    ASSERT_EQ(model.result, 1);
    // Nothing is merged: every corner is a vertex of its own.
    EXPECT_EQ(model.faces(), (Faces{{0, 1, 2}, {3, 4, 5}, {3, 5, 6}, {7, 7, 7}}));
    EXPECT_EQ(model.mesh->vertices.position(5), Vector(1, 1, 0));
    EXPECT_EQ(model.mesh->vertices.position(7), Vector(4, 5, 6));
    EXPECT_THAT(model.out, HasSubstr("Read 4 faces, 8 vertices.\n  1 quads were converted to triangles\n"));
    EXPECT_EQ(model.err, "");
}

TEST_F(DxfMeshFileTest, PolylineIsReportedAndTheFileStillLoads)
{
    Loaded model("polyline.dxf", drawing("0\nPOLYLINE\n8\nlayer\n0\nVERTEX\n10\n1\n0\nSEQEND\n" +
                                         face_entity(kTriangle)));
    EXPECT_EQ(model.result, 1);
    EXPECT_EQ(model.mesh->faces.size(), 1u);
    EXPECT_THAT(model.out, HasSubstr("  Error in polyline.dxf at line 6:\n      POLYLINE not supported\n"));
}

struct EndCase {
    const char* name;
    std::string text;
    size_t nr_faces;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kHead = "0\nSECTION\n2\nENTITIES\n";

// Input that ends inside an entity ends the reading; the incomplete entity
// is dropped.
const EndCase kEndCases[] = {
    {"Empty", "", 0},
    {"NoEntities", drawing(""), 0},
    {"InsideFace", kHead + face_entity(kTriangle) + "0\n3DFACE\n10\n1\n20\n", 1},
    {"AfterCodeInsideFace", kHead + "0\n3DFACE\n8\n", 0},
    {"InsidePoint", kHead + "0\nPOINT\n10\n1\n", 0},
    {"FaceWithoutLineEnd", kHead + face_entity(kTriangle).substr(0, face_entity(kTriangle).size() - 1), 1},
};

class DxfEndTest : public InTempDir, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DxfEndTest, EndsAndLoads)
{
    // FaceWithoutLineEnd lacks only the final newline: its last value is whole, so that face
    // counts.
    Loaded model(std::string(GetParam().name) + ".dxf", GetParam().text);
    EXPECT_EQ(model.result, 1);
    EXPECT_EQ(model.mesh->faces.size(), GetParam().nr_faces);
}

INSTANTIATE_TEST_SUITE_P(Dxf, DxfEndTest, ::testing::ValuesIn(kEndCases), CaseName());

TEST_F(DxfMeshFileTest, WriterRepeatsTheLastVertexAsFourthCorner)
{
    Mesh mesh("m");
    for (const auto& p : {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0.5)})
        mesh.add_vertex(Vertex(p));
    mesh.add_triangle(0, 1, 2);
    // A face without vertices is not written, hence the count of 1 below.
    mesh.add_face(Face());
    DxfMeshFile file(&mesh, "written.dxf");
    testing::internal::CaptureStdout();
    file.save();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DxfMeshFile::save\nMeshFile::save_dxf(written.dxf)\n  wrote 1 faces\n");
    EXPECT_EQ(read_file("written.dxf"),
              "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\nlayer\n62\n0\n"
              "10\n0.000000\n20\n0.000000\n30\n0.000000\n"
              "11\n1.000000\n21\n0.000000\n31\n0.000000\n"
              "12\n0.000000\n22\n1.000000\n32\n0.500000\n"
              "13\n0.000000\n23\n1.000000\n33\n0.500000\n"
              "0\nENDSEC\n0\nEOF\n");
    // Loaded captures stdout itself and gtest allows one capture at a time, so the one above must
    // have ended by now.
    Loaded back("written.dxf");
    EXPECT_EQ(back.faces(), (Faces{{0, 1, 2}}));
}

}  // namespace
