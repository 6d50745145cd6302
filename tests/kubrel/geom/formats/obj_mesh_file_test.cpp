/*
 * Loads small OBJ texts and compares the return value, the messages and the zero-based vertex
 * indices of the faces with fixed expectations. The two tables put their face lines after the same
 * three vertices, so the references that work there are 1 to 3 and -1 to -3. A reference that
 * cannot be resolved costs only its own face, and loading goes on. The writer is tested last, on a
 * mesh that was itself loaded from text.
 */
#include "formats_test_support.h"

#include "file/Tokenfile.h"
#include "geom/formats/ObjMeshFile.h"
#include "case_names.h"

#include <gmock/gmock.h>

namespace {

class ObjMeshFileTest : public InTempDir {};

using ::testing::HasSubstr;
using Faces = std::vector<std::vector<int>>;

const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

struct FaceCase {
    const char* name;
    std::string text;  // after the three vertices
    Faces faces;
};

// gtest finds this overload through the argument's namespace and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const FaceCase& c, std::ostream* out)
{
    *out << c.name;
}

// A negative reference counts back from the last vertex read: with three vertices, -3 gives 3 - 3
// = index 0. The empty face expects one face without vertices, which is not the same as no face.
const FaceCase kFaceCases[] = {
    {"Plain", "f 1 2 3\n", {{0, 1, 2}}},
    {"Negative", "f -3 -2 -1\n", {{0, 1, 2}}},
    {"TextureAndNormalIndices", "f 1/4/7 2//8 3/5\n", {{0, 1, 2}}},
    {"NegativeTextureAndNormal", "f -3/-1/-2 -2//-1 -1/-4\n", {{0, 1, 2}}},
    {"Continuation", "f 1 2 \\\n3 1\n", {{0, 1, 2, 0}}},
    {"NoLineEndAtTheEnd", "f 3 2 1", {{2, 1, 0}}},
    {"Commas", "f 1,2,3\n", {{0, 1, 2}}},
    {"CommentAfterTheFace", "f 1 2 3 # a comment\nf 3 2 1\n", {{0, 1, 2}, {2, 1, 0}}},
    // A comment longer than the reader's look-ahead window changes nothing.
    {"LongComment", "f 1 2 3 #" + std::string(3000, 'c') + "\nf 3 2 1\n", {{0, 1, 2}, {2, 1, 0}}},
    {"EmptyFace", "f\n", {{}}},
};

class ObjFaceTest : public InTempDir, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(ObjFaceTest, ReadsTheVertexReferences)
{
    Loaded model(std::string(GetParam().name) + ".obj", kTriangle + GetParam().text);
    ASSERT_EQ(model.result, 1);
    EXPECT_EQ(model.faces(), GetParam().faces) << model.out;
    EXPECT_EQ(model.err, "");
}

INSTANTIATE_TEST_SUITE_P(Obj, ObjFaceTest, ::testing::ValuesIn(kFaceCases), CaseName());

TEST_F(ObjMeshFileTest, KeywordsGroupsAndMessages)
{
    // Set to 1 beforehand so that the check for 0 below proves the load changes it.
    Tokenfile::allow_slash_comments = 1;
    Loaded model("keywords.obj",
                 "mtllib  parts.mtl\n" + kTriangle +
                     "o first\nf 1 2 3\ng one\ns 1\nusemtl red\nf 1 2 3\no second\ng two\nf 1 2 3\n"
                     "v 0.1 0 0\n");
    ASSERT_EQ(model.result, 1);
    EXPECT_EQ(Tokenfile::allow_slash_comments, 0);
    EXPECT_EQ(model.out,
              "MeshFileIdentifier::*create_mesh_file(keywords.obj)\n"
              "ObjMeshFile::load(keywords.obj)\n"
              "material library:   parts.mtl\n"
              "  Error in keywords.obj at line 5:\n    Warning: do not know how to handle [o]\n"
              "  ignoring smooth shading directive [s 1]\n"
              "\r  15 lines read\n"
              "Read 3 faces, 4 vertices.\n");
    // Faces before the first "g" keep the default group; then 0, 1, ...
    EXPECT_EQ(model.mesh->faces[0].def_group, 0);
    EXPECT_EQ(model.mesh->faces[1].def_group, 0);
    EXPECT_EQ(model.mesh->faces[2].def_group, 1);
    // Coordinates pass through single precision.
    EXPECT_EQ(model.mesh->vertices.position(3).x, static_cast<double>(0.1f));
}

TEST_F(ObjMeshFileTest, ExtraItemOnAVertexLineIsReportedAndTheVertexKept)
{
    Loaded model("extra.obj", "v 1 2 3 4\nv 1 2\n");
    EXPECT_EQ(model.mesh->vertices.size(), 2u);
    EXPECT_THAT(model.err, HasSubstr("Expected [\n], read [4]"));
    EXPECT_THAT(model.err, HasSubstr("expected number, but didn't find one"));
}

// References that name no vertex: the face is dropped with a message and
// the rest of the model loads.
struct BadCase {
    const char* name;
    const char* face;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* out)
{
    *out << c.name;
}

// The messages give the zero-based index: 0 becomes -1, 4 becomes 3, and -4 with three vertices
// becomes 3 - 4 = -1.
const BadCase kBadCases[] = {
    {"Zero", "f 0 1 2\n", "  error: dropping face 0 with vertex index out of range [-1]\n"},
    {"BeyondTheLast", "f 1 2 4\n", "  error: dropping face 0 with vertex index out of range [3]\n"},
    {"NegativeBeforeTheFirst", "f -4 1 2\n",
     "  error: dropping face 0 with vertex index out of range [-1]\n"},
    {"Huge", "f 1 2 99999999999999999999\n",
     "  error: dropping face 0 with vertex index out of range [-1]\n"},
    {"NotANumber", "f 1 2 x\n", "bad vertex reference [x]\n"},
    {"NegativeNotANumber", "f 1 2 -x\n", "bad vertex reference [-x]\n"},
};

class ObjBadReferenceTest : public InTempDir, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ObjBadReferenceTest, FaceIsDropped)
{
    const std::string name = std::string(GetParam().name) + ".obj";
    // The valid face after the bad one shows that loading continues.
    Loaded model(name, kTriangle + GetParam().face + "f 3 2 1\n");
    ASSERT_EQ(model.result, 1);
    EXPECT_EQ(model.faces(), (Faces{{2, 1, 0}}));
    std::string message = GetParam().message;
    // These messages are preceded by the file name and line, which the table cannot hold because
    // the name is built from the case.
    if (message.rfind("bad vertex", 0) == 0)
        message = "  Error in " + name + " at line 4:\n    " + message;
    EXPECT_THAT(model.out, HasSubstr(message));
}

INSTANTIATE_TEST_SUITE_P(Obj, ObjBadReferenceTest, ::testing::ValuesIn(kBadCases), CaseName());

TEST_F(ObjMeshFileTest, MissingFileIsReported)
{
    Loaded model("absent.obj");
    EXPECT_EQ(model.result, 0);
    EXPECT_THAT(model.out, HasSubstr("Error: could not find the file [absent.obj]\n"));
}

TEST_F(ObjMeshFileTest, WriterKeepsOnlyUsedVerticesAndFacesNotRemoved)
{
    Loaded model("source.obj", "v 0 0 0\nv 9 9 9\nv 1 0 0\nv 0 1 0\nv 5 5 5\n"
                               "f 1 3 4\nf 1 5 4\nf\n");
    ASSERT_EQ(model.faces(), (Faces{{0, 2, 3}, {0, 4, 3}, {}}));
    // Vertex 4 is used by this face alone and vertex 1 by none, so both are left out. Old indices
    // 0, 2 and 3 become 1, 2 and 3 in the file, and the empty face is not written either.
    model.mesh->faces[1].removed = 1;
    ObjMeshFile file(model.mesh.get(), "written.obj");
    testing::internal::CaptureStdout();
    file.save();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ObjMeshFile::save(written.obj)\n"
              "ObjMeshFile::write_vertices:  wrote 3 vertices\n"
              "ObjMeshFile::write_faces:  wrote 1 faces\n");
    EXPECT_EQ(read_file("written.obj"),
              "# 5\n# 2\n"
              "v 0.000000 0.000000 0.000000\nv 1.000000 0.000000 0.000000\n"
              "v 0.000000 1.000000 0.000000\n"
              "f 1 2 3\n");
}

}  // namespace
