/*
 * Writes OFF texts to disk, loads them and compares faces, vertex counts and printed messages,
 * then saves meshes and compares the file text exactly. The local Loaded runs a whole load in its
 * constructor, so a test only inspects the outcome it keeps. save() does the same for writing and
 * hands back the file's text. Both capture stdout, and gtest allows one such capture at a time, so
 * a test must end its own capture before it calls either of them.
 */
#include "InTempDir.h"
#include "geom/Mesh.h"
#include "geom/MeshFileIdentifier.h"
#include "geom/formats/OffMeshFile.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

class OffMeshFileTest : public InTempDir {};
// gtest runs suites whose names end in DeathTest before the others, which is why the tests that
// end the program have a fixture of their own.
class OffMeshFileDeathTest : public InTempDir {};

using Indices = std::vector<int>;

void write_file(const std::string& name, const std::string& text)
{
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before a reader opens it. Binary mode keeps the newlines as given.
    std::ofstream(name, std::ios::binary) << text;
}

std::string read_file(const std::string& name)
{
    // A file that cannot be opened reads as an empty string, so save() can return normally after a
    // failed write.
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A mesh loaded from an OFF text through MeshFileIdentifier.
struct Loaded {
    Mesh mesh{"model"};
    // Stays -1 when no reader was created, which keeps that outcome apart from the 0 of a failed
    // load.
    int result = -1;
    std::string out, err;

    // The stdout capture starts before create_mesh_file() because the line that call prints is
    // part of the expected text; stderr is captured around load() alone.
    Loaded(const std::string& name, const std::string& text)
    {
        write_file(name, text);
        MeshFileIdentifier identifier(&mesh);
        testing::internal::CaptureStdout();
        std::unique_ptr<MeshFile> file(identifier.create_mesh_file(name, false));
        testing::internal::CaptureStderr();
        result = file ? file->load() : -1;
        err = testing::internal::GetCapturedStderr();
        out = testing::internal::GetCapturedStdout();
    }

    std::vector<Indices> faces() const
    {
        std::vector<Indices> list;
        for (const Face& f : mesh.faces)
            list.emplace_back(f.vertex_indices.begin(), f.vertex_indices.end());
        return list;
    }
};

const char kTriangleVertices[] = "0 0 0\n1 0 0\n0 1 0\n";

TEST_F(OffMeshFileTest, LoadsATriangle)
{
    Loaded off("triangle.off", std::string("OFF\n3 1 0\n") + kTriangleVertices + "3 0 1 2\n");
    EXPECT_EQ(off.result, 1);
    // The text has six lines; the count of 7 includes the one begun by the last newline.
    EXPECT_EQ(off.out,
              "MeshFileIdentifier::*create_mesh_file(triangle.off)\n"
              "OffMeshFile::load\n"
              "  read 3 vertices\n"
              "\r  7 lines read\n"
              "Read 1 faces, 3 vertices.\n");
    EXPECT_EQ(off.err, "");
    EXPECT_EQ(off.faces(), std::vector<Indices>{Indices({0, 1, 2})});
    ASSERT_EQ(off.mesh.vertices.size(), 3u);
    EXPECT_TRUE(off.mesh.vertices.position(1) == Vector(1, 0, 0));
    EXPECT_EQ(off.mesh.faces[0].material, 0);
}

struct LoadCase {
    const char* name;
    // A case without text stands for a file that does not exist and takes a separate path in the
    // test.
    std::string text;
    int result;
    // Checked for failed loads too, which may leave vertices in the mesh.
    size_t nr_vertices;
    std::vector<Indices> faces;
    const char* printed;  // a line the load must print, or ""
};

// An index of -1 is skipped and the face keeps its other corners, while -2 or an index past the
// end drops the whole face. Face numbers refer to the file's vertices, refused ones included: in
// infinite_vertex_refused vertex 1 is refused, so the face 0 1 2 is dropped and 0 2 3 becomes {0,
// 1, 2}. Announcing more faces than the file holds is no error, but running out of vertices
// returns 0. In vertices_cut_short two vertex lines leave 3 vertices in the mesh.
const LoadCase kLoadCases[] = {
    {"colour_dropped", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 255 0 0\n", 1, 3, {{0, 1, 2}}, ""},
    {"quad_and_segment", "OFF\n4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n2 3 0\n", 1, 4,
     {{0, 1, 2, 3}, {3, 0}}, "Read 2 faces, 4 vertices.\n"},
    {"minus_one_skipped", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n", 1, 3, {{0, 2}}, ""},
    {"comments_and_commas", "# made by hand\nOFF\n3, 1, 0\n0 0 0 # origin\n1,0,0\n0 1 0\n3 0 1 2\n", 1, 3,
     {{0, 1, 2}}, ""},
    {"fewer_faces_than_announced", "OFF\n3 10 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 2 1 0\n", 1, 3,
     {{0, 1, 2}, {2, 1, 0}}, "Read 2 faces, 3 vertices.\n"},
    {"no_faces_after_vertices", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n", 1, 3, {}, "Read 0 faces, 3 vertices.\n"},
    {"last_vertex_ends_file", "OFF\n3 0 0\n0 0 0\n1 0 0\n0 1 0", 0, 3, {}, "  error reading vertices\n"},
    {"vertices_cut_short", "OFF\n4 1 0\n0 0 0\n1 0 0\n", 0, 3, {}, "  error reading vertices\n"},
    {"index_beyond_vertices", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n3 0 1 2\n", 1, 3, {{0, 1, 2}},
     "  error: dropping face 0 with vertex index out of range [7]\n"},
    {"negative_index", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 0 -2 1\n", 1, 3, {{0, 1, 2}},
     "  error: dropping face 1 with vertex index out of range [-2]\n"},
    {"index_beyond_int", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 99999999999\n", 1, 3, {},
     "  error: dropping face 0 with vertex index out of range [2147483647]\n"},
    {"infinite_vertex_refused", "OFF\n4 2 0\n0 0 0\n1e999 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 0 2 3\n", 1, 3, {{0, 1, 2}},
     "  error: refusing vertex 1 with a coordinate that is not finite [inf, 0, 0]\n"},
    {"beyond_float_refused", "OFF\n3 1 0\n0 0 0\n1 -1e39 0\n0 1 0\n3 0 1 2\n", 1, 2, {},
     "  error: dropping face 0 with refused vertex [1]\n"},
    {"vertex_count_beyond_64_bits", "OFF\n99999999999999999999 1 0\n0 0 0\n", 0, 2, {},
     "  error reading vertices\n"},
    {"negative_counts", "OFF\n-3 -1 0\n", 1, 0, {}, "Read 0 faces, 0 vertices.\n"},
    {"missing_file_is_not_an_off", "", -1, 0, {}, ""},
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class OffLoadTest : public InTempDir, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(OffLoadTest, LoadsWhatTheFileHolds)
{
    const LoadCase& c = GetParam();
    std::string name = std::string(c.name) + ".off";
    if (c.text.empty()) {
        // The file is not there: the reader is made, but load fails.
        std::remove(name.c_str());
        Mesh mesh("m");
        // A vertex already in the mesh shows that a load which cannot open its file leaves the
        // mesh as it was.
        mesh.add_vertex(Vertex(1, 1, 1));
        OffMeshFile file(&mesh, name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(file.load(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "OffMeshFile::load\nError opening [" + name + "]\n");
        EXPECT_EQ(mesh.vertices.size(), 1u);
        // The result and counts in the table row are not compared on this path.
        return;
    }
    Loaded off(name, c.text);
    EXPECT_EQ(off.result, c.result);
    EXPECT_EQ(off.mesh.vertices.size(), c.nr_vertices);
    EXPECT_EQ(off.faces(), c.faces);
    EXPECT_NE(off.out.find(c.printed), std::string::npos) << off.out;
    // The load errors in this table are reported on stdout, so stderr stays empty even for the
    // failing cases.
    EXPECT_EQ(off.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, OffLoadTest, testing::ValuesIn(kLoadCases), CaseName());

TEST_F(OffMeshFileTest, RefusedVertexShiftsTheIndicesOfLaterOnes)
{
    // Vertex 1 is refused, so the file's vertices 0, 2 and 3 are stored as 0, 1 and 2, and the
    // face 3 0 2 becomes {2, 0, 1}.
    Loaded off("refused.off", "OFF\n4 1 0\n0 0 0\n1e999 0 0\n1 0 0\n0 1 0\n3 3 0 2\n");
    EXPECT_EQ(off.faces(), std::vector<Indices>{Indices({2, 0, 1})});
    EXPECT_TRUE(off.mesh.vertices.position(2) == Vector(0, 1, 0));
}

TEST_F(OffMeshFileTest, NonNumbersAreReportedAndReadAsZero)
{
    Loaded off("words.off", "OFX\n3 1 0\n0 0 0\n1 q 0\n0 1 0\n3 0 1 2\n");
    EXPECT_EQ(off.result, 1);
    // The messages themselves go to stderr, while the file name and line that locate them go to
    // stdout.
    EXPECT_EQ(off.err, "Expected [OFF], read [OFX]\nexpected number, but didn't find one\n");
    EXPECT_NE(off.out.find("  Error in words.off at line 1:\n    "), std::string::npos);
    EXPECT_TRUE(off.mesh.vertices.position(1) == Vector(1, 0, 0));
    EXPECT_EQ(off.faces(), std::vector<Indices>{Indices({0, 1, 2})});
}

TEST_F(OffMeshFileTest, ProgressEveryHundredLines)
{
    std::string text = "OFF\n200 0 0\n";
    for (int i = 0; i < 200; i++)
        text += "0 0 " + std::to_string(i) + "\n";
    text += "\n";
    Loaded off("long.off", text);
    EXPECT_EQ(off.result, 1);
    // Progress is printed with a carriage return and no newline, so the vertex count follows on
    // the same line of output.
    EXPECT_NE(off.out.find("\r  100 lines read\r  200 lines read  read 200 vertices\n"), std::string::npos)
        << off.out;
}

// Every prefix of a valid file is read without a fault: a result of 0 or 1
// and only valid indices.
TEST_F(OffMeshFileTest, EveryTruncationIsReadSafely)
{
    const std::string text = "OFF\n4 3 0\n0 0 0\n1.5 0 0\n1 1e-1 0\n0 1 0\n4 0 1 2 3 255 0 0\n3 0 2 3\n2 1 3\n";
    // The bound is inclusive, so the loop covers the empty text and the complete one. A cut inside
    // a number can leave a different but valid file, which is why both results are accepted.
    for (size_t length = 0; length <= text.size(); length++) {
        Loaded off("prefix.off", text.substr(0, length));
        EXPECT_TRUE(off.result == 0 || off.result == 1) << length;
        for (const Face& f : off.mesh.faces)
            for (int v : f.vertex_indices)
                EXPECT_TRUE(v >= 0 && v < static_cast<int>(off.mesh.vertices.size())) << length;
    }
}

TEST_F(OffMeshFileDeathTest, FaceOfMoreThanFourVerticesEndsTheProgram)
{
    write_file("pentagon.off", "OFF\n5 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 2 0\n5 0 1 2 3 4\n");
    Mesh mesh("m");
    OffMeshFile file(&mesh, "pentagon.off");
    // EXPECT_EXIT runs the statement in a child process and matches the pattern against its
    // stderr. The message goes to std::cout, so the child points that at the buffer of std::cerr;
    // the parent's streams are not touched.
    EXPECT_EXIT(
        {
            std::cout.rdbuf(std::cerr.rdbuf());
            file.load();
        },
        testing::ExitedWithCode(1), "Error: expecting 2-4 vertices per face, got 5\n");

    // One vertex lies just below the accepted range of 2 to 4. The mesh can be used again because
    // the earlier load filled only the child's copy.
    write_file("point.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n1 0\n");
    OffMeshFile point(&mesh, "point.off");
    EXPECT_EXIT(
        {
            std::cout.rdbuf(std::cerr.rdbuf());
            point.load();
        },
        testing::ExitedWithCode(1), "got 1\n");
}

// Four vertices, the second one unused: 0 (0,0,0), 1 (9,9,9), 2 (1,0,0), 3 (0,1,0).
void add_fixture_vertices(Mesh& mesh)
{
    mesh.add_vertex(Vertex(0, 0, 0));
    mesh.add_vertex(Vertex(9, 9, 9));
    mesh.add_vertex(Vertex(1, 0, 0));
    mesh.add_vertex(Vertex(0, 1, 0.5));
}

// Saves the mesh and returns the text of the file. The console output is captured in either case
// and handed over only when the caller passes a string for it.
std::string save(Mesh& mesh, const std::string& name, std::string* printed = nullptr)
{
    OffMeshFile file(&mesh, name);
    testing::internal::CaptureStdout();
    file.save();
    std::string text = testing::internal::GetCapturedStdout();
    if (printed)
        *printed = text;
    return read_file(name);
}

TEST_F(OffMeshFileTest, SaveWritesUsedVerticesWithNewNumbers)
{
    Mesh mesh("m");
    add_fixture_vertices(mesh);
    // Vertex 1 is unused, so 0, 2 and 3 are renumbered 0, 1 and 2 and the vertex count is 3.
    mesh.add_triangle(0, 2, 3);
    std::string printed;
    EXPECT_EQ(save(mesh, "saved.off", &printed),
              "OFF\n"
              "3 1 0\n"
              "0.000000 0.000000 0.000000\n"
              "1.000000 0.000000 0.000000\n"
              "0.000000 1.000000 0.500000\n"
              "3 0 1 2 \n");
    EXPECT_EQ(printed, "OffMeshFile::save\n  wrote 3 vertices\n  wrote 1 faces\n");
}

TEST_F(OffMeshFileTest, SaveSkipsRemovedAndEmptyFaces)
{
    Mesh mesh("m");
    add_fixture_vertices(mesh);
    mesh.add_triangle(1, 2, 3);
    mesh.faces[0].removed = 1;
    // New numbers follow the order of the vertices in the mesh, not in the face: 0, 2 and 3 become
    // 0, 1 and 2, so this face is written as 2 1 0.
    mesh.add_triangle(3, 2, 0);
    mesh.add_face(Face());
    mesh.faces[2].removed = 1;
    // Appears in the output only as the third number of the counts line.
    mesh.add_edge(new Edge(0, 2));
    EXPECT_EQ(save(mesh, "removed.off"),
              "OFF\n"
              "3 1 1\n"
              "0.000000 0.000000 0.000000\n"
              "1.000000 0.000000 0.000000\n"
              "0.000000 1.000000 0.500000\n"
              "3 2 1 0 \n");
}

TEST_F(OffMeshFileTest, SaveStopsWhenTheFileCannotBeCreated)
{
    Mesh mesh("m");
    add_fixture_vertices(mesh);
    std::string printed;
    save(mesh, "no/such/folder/x.off", &printed);
    EXPECT_EQ(printed, "OffMeshFile::save\n  could not create file\n");
}

TEST_F(OffMeshFileTest, LoadNormalizeAndSaveBack)
{
    Loaded off("box.off", "OFF\n3 1 0\n1 2 3\n3 3 4\n2 3 3\n3 0 1 2\n");
    ASSERT_EQ(off.result, 1);
    // Keeps the messages of the two calls out of the test log. It has to end before save() starts
    // its own capture.
    testing::internal::CaptureStdout();
    ASSERT_EQ(off.mesh.compute_bounding_box(0), 1);
    // The box runs from (1, 2, 3) to (3, 3, 4), so its longest side is 2 and the scale to size 1
    // is 0.5. The corner (3, 3, 4) becomes (2, 1, 1) * 0.5 = (1, 0.5, 0.5).
    EXPECT_EQ(off.mesh.normalize(0, 1.0), 0.5);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(save(off.mesh, "box_normalized.off"),
              "OFF\n"
              "3 1 0\n"
              "0.000000 0.000000 0.000000\n"
              "1.000000 0.500000 0.500000\n"
              "0.500000 0.500000 0.000000\n"
              "3 0 1 2 \n");
}

}  // namespace
