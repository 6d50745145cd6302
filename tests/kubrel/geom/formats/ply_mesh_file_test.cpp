/*
 * Builds PLY files from a header part and a data part, loads them and checks the faces, vertices,
 * materials and messages, then writes meshes and reads them back. Two kinds of failure are kept
 * apart: a missing file or an unreadable header makes the load return 0, while a list element that
 * cannot be skipped, or data that ends too early, ends the process with code 1. The second kind
 * therefore runs in child processes.
 */
#include "formats_test_support.h"

#include "geom/formats/PlyMeshFile.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

class PlyMeshFileDeathTest : public InTempDir {};

using ::testing::HasSubstr;
using Faces = std::vector<std::vector<int>>;

// The elements text must end with a newline because end_header follows it directly. Data rows must
// come in the order in which the header declares the elements, since PLY rows carry no names.
std::string ascii_ply(const std::string& elements, const std::string& data)
{
    return "ply\nformat ascii 1.0\n" + elements + "end_header\n" + data;
}

// Declares exactly the three rows of kTriangleData; the two constants have to change together.
// Tests append further elements after it and their rows after the data.
const std::string kTriangleVertices =
    "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
const std::string kTriangleData = "0 0 0\n1 0 0\n0 1 0\n";

TEST_F(PlyMeshFileTest, AsciiCubeReportsWhatItRead)
{
    Loaded model("cube_ascii.ply", fixture("cube_ascii.ply"));
    ASSERT_EQ(model.result, 1);
    EXPECT_EQ(model.mesh->vertices.size(), 8u);
    EXPECT_EQ(model.faces()[5], (std::vector<int>{1, 2, 6, 5}));
    // Matched as one continuous piece, so the order of the lines counts and nothing else may be
    // printed between them.
    EXPECT_THAT(model.out,
                HasSubstr("PlyMeshFile::load(cube_ascii.ply)\nTimer [load] started\n"
                          "native binary type is little endian\n"
                          "  version: 1\n  file type: 1\n  nr_elems: 2\n"
                          "  reading element [vertex], count 8\n  number of element properties: 3\n"
                          "load_vcg_colours: 0\n"
                          "  reading element [face], count 6\n  number of element properties: 1\n"
                          "  comment 0: unit cube\n"
                          "Done, read 8 vertices, 6 faces, and 0 materials\n"));
}

TEST_F(PlyMeshFileTest, ElementNamesReachTheTerminalEscaped)
{
    // Read and skipped alike.
    Loaded model("bytes.ply", ascii_ply(kTriangleVertices + "element \xff\xfe\x1b[2J 1\nproperty float a\n",
                                        kTriangleData + "1\n"));
    EXPECT_THAT(model.out, HasSubstr("  reading element [\\xff\\xfe\\x1b[2J], count 1\n"));
    EXPECT_THAT(model.out, HasSubstr("skipping 1 instances of element \\xff\\xfe\\x1b[2J\n"));
    // A raw escape character would make the terminal act on the name: ESC [2J clears the screen.
    EXPECT_EQ(model.out.find('\x1b'), std::string::npos);
}

TEST_F(PlyMeshFileTest, DoubleCoordinatesArriveInSinglePrecision)
{
    Loaded model("double.ply",
                 ascii_ply("element vertex 1\nproperty double x\nproperty double y\nproperty double z\n",
                           "0.1 0.2 0.3\n"));
    // The double 0.1 and the float 0.1f widened to double are different values, so this exact
    // comparison holds only if the coordinate was rounded to single precision.
    EXPECT_EQ(model.mesh->vertices.position(0).x, static_cast<double>(0.1f));
    EXPECT_EQ(model.mesh->vertices.position(0).z, static_cast<double>(0.3f));
}

// Face lists go by either name; the first one the element has is read. An
// element with neither gives faces without vertices, and says so.
TEST_F(PlyMeshFileTest, FaceListUnderEitherName)
{
    const std::string kNoList =
        "  warning: element [face] has no list named vertex_indices or vertex_index, its faces "
        "get no vertices\n";
    // Where the element has both lists, a data row holds both with different contents, so the
    // result shows which one was read. In "7 3 1 2 0" the 7 is the flags property and the 3 is the
    // list's count. A scalar called vertex_index does not count as a list: the face is kept
    // without vertices and the warning is printed.
    const struct {
        const char* properties;
        const char* face;
        Faces faces;
        bool warned;
    } kCases[] = {
        {"property list uchar int vertex_index\n", "3 0 1 2\n", {{0, 1, 2}}, false},
        {"property list uchar int vertex_indices\n", "3 0 1 2\n", {{0, 1, 2}}, false},
        {"property list uchar int vertex_index\nproperty list uchar int vertex_indices\n",
         "3 0 1 2 3 2 1 0\n", {{0, 1, 2}}, false},
        {"property list uchar int vertex_indices\nproperty list uchar int vertex_index\n",
         "3 2 1 0 3 0 1 2\n", {{2, 1, 0}}, false},
        {"property uchar flags\nproperty list ushort uint vertex_index\n", "7 3 1 2 0\n",
         {{1, 2, 0}}, false},
        {"property list uchar int corners\n", "3 0 1 2\n", {{}}, true},
        {"property int vertex_index\n", "2\n", {{}}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.properties);
        Loaded model("named.ply", ascii_ply(kTriangleVertices + "element face 1\n" + c.properties,
                                            kTriangleData + c.face));
        EXPECT_EQ(model.result, 1);
        EXPECT_EQ(model.faces(), c.faces);
        // Comparing the two booleans checks that the warning is absent where it is not expected as
        // well as present where it is.
        EXPECT_EQ(model.out.find(kNoList) != std::string::npos, c.warned) << model.out;
    }
}

// The cube as other tools commonly write it.
TEST_F(PlyMeshFileTest, CubeWithSingularFaceListLoads)
{
    std::string cube = fixture("cube_ascii.ply");
    // 14 is the length of "vertex_indices". The name has to be in the fixture, since replace()
    // throws when find() finds nothing.
    cube.replace(cube.find("vertex_indices"), 14, "vertex_index");
    Loaded model("cube_index.ply", cube);
    ASSERT_EQ(model.result, 1);
    // The temporary Loaded lives until the end of the statement, so its mesh still exists while
    // triangles_of() reads it.
    EXPECT_EQ(triangles_of(*model.mesh), triangles_of(*Loaded("cube.ply", fixture("cube_ascii.ply")).mesh));
    EXPECT_THAT(model.out, HasSubstr("Done, read 8 vertices, 6 faces, and 0 materials\n"));
}

TEST_F(PlyMeshFileTest, IncompleteColoursAreReportedAndDropped)
{
    Loaded model("colours.ply",
                 ascii_ply("element vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
                           "property uchar red\nproperty uchar green\n",
                           "1 2 3 255 0\n"));
    EXPECT_THAT(model.out,
                HasSubstr("load_vcg_colours: 2\n  error: encountered only 2 fields of (red, green, blue)\n"));
    // Dropping the colours must not disturb the position read from the same row.
    EXPECT_EQ(model.mesh->vertices.position(0), Vector(1, 2, 3));
}

TEST_F(PlyMeshFileTest, MaterialsWithShortListsKeepTheirDefaults)
{
    // The first row reads as two diffuse values (0.5, 1.5), shininess 0.7 and one ambient value
    // (0.25). The second has two empty lists around its shininess of 0.3.
    Loaded model("materials.ply",
                 ascii_ply("element material 2\nproperty list uchar float diffuse\n"
                           "property float shininess\nproperty list uchar float ambient\n",
                           "2 0.5 1.5 0.7 1 0.25\n0 0.3 0\n"));
    ASSERT_EQ(model.result, 1);
    ASSERT_EQ(model.mesh->materials.size(), 2u);
    const MeshMaterial& first = *model.mesh->materials[0];
    EXPECT_EQ(first.diffuse[0], 0.5f);
    EXPECT_EQ(first.diffuse[1], 1.0f);  // clamped into [0, 1]
    EXPECT_EQ(first.diffuse[2], 0.8f);  // not in the file
    EXPECT_EQ(first.shininess, 0.7f);
    // A list of one value sets the first component only; the next one keeps its default of 0.2.
    EXPECT_EQ(first.ambient[0], 0.25f);
    EXPECT_EQ(first.ambient[1], 0.2f);
    EXPECT_THAT(model.out, HasSubstr("reading material 1\nread 2 materials\n"));
}

TEST_F(PlyMeshFileTest, FacesNamingNoVertexAreDropped)
{
    // Indices 3 and -1 both lie outside 0 to 2, so two of the three announced faces are dropped
    // and the final count is 1.
    Loaded model("indices.ply",
                 ascii_ply(kTriangleVertices + "element face 3\nproperty list uchar int vertex_indices\n",
                           kTriangleData + "3 0 1 3\n3 -1 0 1\n3 2 1 0\n"));
    EXPECT_EQ(model.result, 1);
    EXPECT_EQ(model.faces(), (Faces{{2, 1, 0}}));
    EXPECT_THAT(model.out, HasSubstr("  error: dropping face 0 with vertex index out of range [3]\n"));
    EXPECT_THAT(model.out, HasSubstr("Done, read 3 vertices, 1 faces, and 0 materials\n"));
}

TEST_F(PlyMeshFileTest, NotPlyGivesZeroAndLeavesTheMesh)
{
    // The first header has an extra word after the version, the second a wrong opening word. They
    // must be turned down before anything is added to the mesh.
    for (const char* bytes : {"ply\nformat ascii 1.0 extra\nend_header\n", "plx\nformat ascii 1.0\n", ""}) {
        Loaded model("bad_format.ply", bytes);
        EXPECT_EQ(model.result, 0);
        EXPECT_TRUE(model.mesh->vertices.empty());
        // The expected text stops before the time, which differs from run to run.
        EXPECT_THAT(model.out, HasSubstr("Error: [bad_format.ply] is not a PLY file: its header is "
                                         "missing or cannot be read\nTimer [load] stopped at "));
    }
    Loaded absent("absent.ply");
    EXPECT_EQ(absent.result, 0);
    EXPECT_THAT(absent.out, HasSubstr("Error opening [absent.ply]\n"));
}

// Stops: an element of another name with a list property and the library's
// own errors end the program with 1.
TEST_F(PlyMeshFileDeathTest, UnskippableElementAndLibraryErrorsStop)
{
    write_file("listed.ply",
               ascii_ply("element edge 1\nproperty list uchar int v\n" + kTriangleVertices, "2 0 1\n"));
    // The header promises three vertices, but there are only two rows.
    write_file("short.ply", ascii_ply(kTriangleVertices, "0 0 0\n1 0 0\n"));
    // The list claims far more entries than the one that follows. The length of 8 is given
    // explicitly because the bytes contain zeros, at which a C string would end.
    write_file("huge_count.ply",
               "ply\nformat binary_little_endian 1.0\nelement face 1\n"
               "property list int int vertex_indices\nend_header\n" +
                   std::string("\xff\xff\xff\x7f\x01\x00\x00\x00", 8));
    // Called inside EXPECT_EXIT, so the load and its exit happen in the child process.
    auto load = [](const char* name) {
        Mesh mesh("m");
        PlyMeshFile(&mesh, name).load();
    };
    EXPECT_EXIT(load("listed.ply"), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(load("short.ply"), ::testing::ExitedWithCode(1),
                "ply_get_element: unexpected end of file");
    // The pattern is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(load("huge_count.ply"), ::testing::ExitedWithCode(1), "fread\\(\\) failed");
}

TEST_F(PlyMeshFileTest, WriterLeavesOutRemovedFacesAndUnusedVertices)
{
    Mesh mesh("m");
    for (const auto& p : {Vector(0, 0, 0), Vector(5, 5, 5), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)})
        mesh.add_vertex(Vertex(p));
    Face removed;
    // Vertex 1 occurs in this face alone, so it is left out along with the face; 0 and 4 stay
    // because the next face uses them. The remaining 0, 2, 3 and 4 are renumbered 0 to 3.
    removed.vertex_indices = {0, 1, 4};
    removed.removed = 1;
    mesh.add_face(std::move(removed));
    Face face;
    face.vertex_indices = {0, 2, 3, 4};
    mesh.add_face(std::move(face));

    // The name is given without an extension; the writer creates written.ply but prints the name
    // as given.
    PlyMeshFile file(&mesh, "written");
    file.ascii_output = true;
    testing::internal::CaptureStdout();
    file.save();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PlyMeshFile::save(written)\nwrote 1 faces, and 4 vertices\n");
    EXPECT_EQ(read_file("written.ply"),
              "ply\nformat ascii 1.0\n"
              "element vertex 4\nproperty float32 x\nproperty float32 y\nproperty float32 z\n"
              "element face 1\nproperty list uint8 int32 vertex_indices\nend_header\n"
              "0 0 0 \n1 0 0 \n0 1 0 \n0 0 1 \n"
              "4 0 1 2 3 \n");

    // Overwrites the ASCII file with a binary one, so the load below reads the binary form.
    file.ascii_output = false;
    testing::internal::CaptureStdout();
    file.save();
    testing::internal::GetCapturedStdout();
    Loaded back("written.ply");
    EXPECT_EQ(back.faces(), (Faces{{0, 1, 2, 3}}));
    EXPECT_EQ(back.mesh->vertices.position(3), Vector(0, 0, 1));
}

// A face of more than 255 vertices gets a count type that holds it.
TEST_F(PlyMeshFileTest, WriterCountTypeFitsTheLargestFace)
{
    // 255 is the largest count that fits uint8, 256 is the first to need uint16, and 70000 is
    // beyond the 65535 of uint16.
    for (int corners : {255, 256, 70000}) {
        SCOPED_TRACE(corners);
        Mesh mesh("m");
        Face face;
        for (int k = 0; k < corners; k++) {
            double angle = 2 * M_PI * k / corners;
            // Points on the unit circle give every corner a position of its own.
            mesh.add_vertex(Vertex(Vector(std::cos(angle), std::sin(angle), 0)));
            face.vertex_indices.push_back(k);
        }
        mesh.add_face(std::move(face));
        PlyMeshFile file(&mesh, "polygon");
        file.ascii_output = true;
        testing::internal::CaptureStdout();
        file.save();
        testing::internal::GetCapturedStdout();
        const char* count_type = corners <= 255 ? "uint8" : corners <= 65535 ? "uint16" : "int32";
        EXPECT_THAT(read_file("polygon.ply"),
                    HasSubstr(std::string("property list ") + count_type + " int32 vertex_indices\n"));
        // ASCII lines of the reader are bounded; a binary file holds any face.
        for (bool ascii : {corners < 1000, false}) {
            file.ascii_output = ascii;
            testing::internal::CaptureStdout();
            file.save();
            testing::internal::GetCapturedStdout();
            Loaded back("polygon.ply");
            // An ASSERT, because the next line reads the first face.
            ASSERT_EQ(back.faces().size(), 1u);
            EXPECT_EQ(back.faces()[0], mesh.faces[0].vertex_indices);
        }
    }
}

}  // namespace
