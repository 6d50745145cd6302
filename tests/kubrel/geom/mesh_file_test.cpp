/*
 * Checks how a file name is turned into a mesh file object, and what the base class offers the
 * formats built on it. Names go through the create helper, which runs a fresh identifier, checks
 * the heading it prints and hands back the object, the extension index and the rest of the output.
 * For VRML names the first line of the file is examined before a reader is looked for, so those
 * tests write small files first. The remaining tests call the base class directly for loading,
 * saving, vertex renumbering, file creation and byte order.
 */
#include "InTempDir.h"
#include "geom/Mesh.h"
#include "geom/MeshFile.h"
#include "geom/MeshFileIdentifier.h"
#include "geom/formats/OffMeshFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

class MeshFileIdentifierTest : public InTempDir {};
class MeshFileTest : public InTempDir {};

void write_file(const std::string& name, const std::string& text)
{
    // Binary mode keeps carriage returns and control bytes as given. The temporary stream is
    // closed at the end of the statement, so the text is on disk before the caller opens the file.
    std::ofstream(name, std::ios::binary) << text;
}

// What create_mesh_file made of name, and what it printed after its heading.
struct Created {
    std::unique_ptr<MeshFile> file;
    // Copied out because the identifier that holds it is gone once create returns.
    int extension_index;
    std::string message;
};

// The returned file object points back at the mesh passed in, so that mesh has to outlive the
// result.
Created create(Mesh& mesh, const std::string& name, bool force_vrml2 = false)
{
    MeshFileIdentifier identifier(&mesh);
    testing::internal::CaptureStdout();
    std::unique_ptr<MeshFile> file(identifier.create_mesh_file(name, force_vrml2));
    std::string printed = testing::internal::GetCapturedStdout();
    std::string heading = "MeshFileIdentifier::*create_mesh_file(" + name + ")\n";
    EXPECT_EQ(printed.substr(0, heading.size()), heading);
    return Created{std::move(file), identifier.extension_index, printed.substr(heading.size())};
}

TEST_F(MeshFileIdentifierTest, IdentifyFoldsCaseOfTheCopyOnly)
{
    Mesh mesh("m");
    MeshFileIdentifier identifier(&mesh);
    std::string extension = "WrL";
    EXPECT_EQ(identifier.identify(extension), 11);
    EXPECT_EQ(extension, "WrL");
    EXPECT_EQ(identifier.identify("STL"), 24);
    EXPECT_EQ(identifier.extension_index, 24);
    EXPECT_EQ(identifier.identify("offf"), -1);
    EXPECT_EQ(identifier.identify(""), -1);
    // A failed lookup overwrites the index found before: 24 from "STL" does not survive the two
    // unknown extensions.
    EXPECT_EQ(identifier.extension_index, -1);
}

TEST_F(MeshFileIdentifierTest, ExtensionIsTextAfterTheLastDot)
{
    Mesh mesh("m");
    // No such file exists on disk. For this format the object is chosen from the name alone, and
    // "tar" plays no part.
    Created off = create(mesh, "scene.tar.off");
    EXPECT_NE(dynamic_cast<OffMeshFile*>(off.file.get()), nullptr);
    EXPECT_EQ(off.file->file_name, "scene.tar.off");
    EXPECT_EQ(off.file->mesh, &mesh);
    EXPECT_EQ(off.message, "");

    Created whole = create(mesh, "model");
    EXPECT_EQ(whole.file, nullptr);
    EXPECT_EQ(whole.extension_index, -1);
    EXPECT_EQ(whole.message, "error: cannot load this filetype\n");
}

TEST_F(MeshFileIdentifierTest, VrmlFirstLineIsCheckedBeforeAnyReader)
{
    Mesh mesh("m");
    write_file("v3.wrl", "#VRML V3.0 utf8\nShape {}\n");
    Created v3 = create(mesh, "v3.wrl");
    EXPECT_EQ(v3.file, nullptr);
    // The index still says which extension was recognised although no object came back, so a
    // caller has to test the pointer and not the index.
    EXPECT_EQ(v3.extension_index, 11);
    // The line end is read as part of the line, which is why the closing bracket lands on the next
    // output line.
    EXPECT_EQ(v3.message, "error: unrecognized first line in VRML file [#VRML V3.0 utf8\n]\n");

    write_file("empty.vrml", "");
    EXPECT_EQ(create(mesh, "empty.vrml").message, "error: unrecognized first line in VRML file []\n");

    EXPECT_EQ(create(mesh, "missing.wrl").message, "error: cannot open VRML file [missing.wrl]\n");

    // A first line longer than the 127 characters read is cut there.
    std::string long_line = "#VRML V4.0 " + std::string(200, 'x');
    write_file("long.wrl", long_line + "\n");
    // The prefix "#VRML V4.0 " takes 11 of the 127 characters, leaving 116 of the 200 x's. The
    // line end lies beyond the cut, so none is printed before the bracket.
    EXPECT_EQ(create(mesh, "long.wrl").message,
              "error: unrecognized first line in VRML file [" + long_line.substr(0, 127) + "]\n");

    // Bytes that would drive the terminal are printed escaped; the line end
    // read with the line stays one.
    write_file("garbage.wrl", std::string("\x1b[2J\\x\x07\xff\x7f\t\r\n#VRML V2.0\n"));
    // The backslash and x that stand in the input as plain characters come out unchanged, and the
    // valid-looking second line is not considered.
    EXPECT_EQ(create(mesh, "garbage.wrl").message,
              "error: unrecognized first line in VRML file [\\x1b[2J\\x\\x07\\xff\\x7f\\x09\\x0d\n]\n");
}

TEST_F(MeshFileIdentifierTest, VrmlWithoutRegisteredReadersCannotBeLoaded)
{
    Mesh mesh("m");
    write_file("v2.wrl", "#VRML V2.0 utf8\n");
    Created v2 = create(mesh, "v2.wrl");
    EXPECT_EQ(v2.file, nullptr);
    EXPECT_EQ(v2.message, "error: cannot load this filetype\n");
    // Forcing VRML 2 skips the look at the first line: the missing file gives the message about
    // the file type instead of the one about opening.
    EXPECT_EQ(create(mesh, "missing.wrl", true).message, "error: cannot load this filetype\n");
}

// The base MeshFile reads and writes nothing: its load fails and leaves the
// mesh, its save makes no file.
TEST_F(MeshFileTest, BaseReadsAndWritesNothing)
{
    Mesh mesh("m");
    mesh.add_vertex(Vertex(Vector(1, 2, 3)));
    MeshFile file(&mesh, "base_only.off");
    EXPECT_EQ(file.load(), 0);
    EXPECT_EQ(mesh.vertices.size(), 1u);
    file.save();
    EXPECT_FALSE(std::ifstream("base_only.off").good());
    EXPECT_EQ(file.get_nr_top_nodes(), 0);
}

TEST_F(MeshFileTest, UsedVerticesAndTheirNewNumbers)
{
    Mesh mesh("m");
    for (int i = 0; i < 4; i++)
        mesh.add_vertex(Vertex(i, 0, 0));
    mesh.add_triangle(0, 2, 3);
    mesh.add_triangle(0, 1, 3);
    // Vertex 1 is used by this face alone, so removing the face makes the vertex unused.
    mesh.faces[1].removed = 1;
    MeshFile file(&mesh, "x");
    std::vector<int> used = file.find_used_vertices(-1);
    EXPECT_EQ(used, (std::vector<int>{1, 0, 1, 1}));

    // Starts at a value no count can have, so the check below shows that the call really stored
    // one.
    int count = -1;
    // Used vertices are numbered in order and unused ones get -1: the flags 1 0 1 1 give 0, -1, 1,
    // 2 and a count of 3.
    EXPECT_EQ(file.make_vertex_index_map(used, &count), (std::vector<int>{0, -1, 1, 2}));
    EXPECT_EQ(count, 3);
}

TEST_F(MeshFileTest, CreateFileTruncatesOrReports)
{
    write_file("created.txt", "old text");
    {
        // The inner block destroys the stream, which flushes and closes it before the file is read
        // back. Without truncation the longer old text would leave its tail behind "new".
        std::unique_ptr<std::ofstream> out = MeshFile::create_file("created.txt");
        ASSERT_NE(out, nullptr);
        *out << "new";
    }
    std::ifstream in("created.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "new");

    testing::internal::CaptureStdout();
    EXPECT_EQ(MeshFile::create_file("no/such/folder/x.off"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  could not create file\n");
}

TEST_F(MeshFileTest, FloatFromBigEndian)
{
    // 1.0f is 3F 80 00 00 in big-endian order.
    const unsigned char big_endian[4] = {0x3F, 0x80, 0x00, 0x00};
    int32_t bits;
    // Copying the raw bytes keeps their file order whatever the host is. A little-endian machine
    // then holds 0x0000803F in bits, and the conversion has to reverse it.
    std::memcpy(&bits, big_endian, 4);
    EXPECT_EQ(float_from_big_endian(bits), 1.0f);
}

}  // namespace
