/*
 * Checks how a file name turns into a mesh reader. The table-driven test writes a header line
 * where a case has one, asks MeshFileIdentifier for a reader, and compares the printed text, the
 * extension index and the reader's dynamic type, which kind_of() reduces to one enum value. Both
 * tests that use the identifier call register_vrml_mesh_files() before they ask for a reader. The
 * remaining tests build the two VRML readers directly, to load absent files and to read the top
 * node count through the base class.
 */
#include "InTempDir.h"
#include "geom/Mesh.h"
#include "geom/MeshFileIdentifier.h"
#include "geom/formats/DxfMeshFile.h"
#include "geom/formats/ObjMeshFile.h"
#include "geom/formats/OffMeshFile.h"
#include "geom/formats/PlyMeshFile.h"
#include "geom/formats/StlMeshFile.h"
#include "vrml/scene/Vrml1MeshFile.h"
#include "vrml/scene/VrmlMeshFile.h"
#include "vrml/register_vrml_mesh_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

class MeshFileIdentifierTableTest : public InTempDir {};

enum class Made { nothing, off, vrml1, vrml2, dxf, obj, ply, stl };

// The first cast that succeeds decides, so a class derived from another one in this list has to be
// tested before its base.
Made kind_of(const MeshFile* file)
{
    if (!file)
        return Made::nothing;
    if (dynamic_cast<const OffMeshFile*>(file))
        return Made::off;
    if (dynamic_cast<const DxfMeshFile*>(file))
        return Made::dxf;
    if (dynamic_cast<const ObjMeshFile*>(file))
        return Made::obj;
    if (dynamic_cast<const PlyMeshFile*>(file))
        return Made::ply;
    if (dynamic_cast<const StlMeshFile*>(file))
        return Made::stl;
    if (dynamic_cast<const Vrml1MeshFile*>(file))
        return Made::vrml1;
    if (dynamic_cast<const VrmlMeshFile*>(file))
        return Made::vrml2;
    // Without this failure an unlisted reader would come back as nothing and satisfy a row that
    // expects no reader.
    ADD_FAILURE() << "unknown MeshFile";
    return Made::nothing;
}

struct ExtensionCase {
    const char* file_name;
    const char* first_line;  // written to the file when not null
    // Expected extension_index; -1 when the name has no extension or one outside the table.
    int index;
    // A known extension can still have no reader: "model.raw" has index 2 and makes nothing.
    Made made;
};

constexpr const char* kNoReader = "error: cannot load this filetype\n";

// Every row of the extension table, and the names around it.
const ExtensionCase kExtensionCases[] = {
    {"model.ug", nullptr, 0, Made::nothing},
    {"model.off", nullptr, 1, Made::off},
    {"model.raw", nullptr, 2, Made::nothing},
    {"model.dxf", nullptr, 3, Made::dxf},
    {"model.xgl", nullptr, 4, Made::nothing},
    {"model.tri", nullptr, 5, Made::nothing},
    {"model.mesh", nullptr, 6, Made::nothing},
    {"model.info", nullptr, 7, Made::nothing},
    {"model.obj", nullptr, 8, Made::obj},
    {"model.pov", nullptr, 9, Made::nothing},
    {"model.vts", nullptr, 10, Made::nothing},
    {"model.wrl", "#VRML V2.0 utf8\n", 11, Made::vrml2},
    {"model.vrml", "#VRML V1.0 ascii\n", 12, Made::vrml1},
    {"model.brep", nullptr, 13, Made::nothing},
    {"model.ply", nullptr, 14, Made::ply},
    {"model.pts", nullptr, 15, Made::nothing},
    {"model.jot", nullptr, 16, Made::nothing},
    {"model.poly", nullptr, 17, Made::nothing},
    {"model.ray", nullptr, 18, Made::nothing},
    {"model.def", nullptr, 19, Made::nothing},
    {"model.tgl", nullptr, 20, Made::nothing},
    {"model.bpts", nullptr, 21, Made::nothing},
    {"model.gts", nullptr, 22, Made::nothing},
    {"model.vtk", nullptr, 23, Made::nothing},
    {"model.stl", nullptr, 24, Made::stl},
    {"Plane.WRL", "#VRML V2.0 utf8\n", 11, Made::vrml2},
    {"model.Vrml", "#VRML V2.0", 12, Made::vrml2},
    {"scene.wrl", "#VRML V1.0", 11, Made::vrml1},
    {"model.OFF", nullptr, 1, Made::off},
    {"model", nullptr, -1, Made::nothing},
    {"model.3ds", nullptr, -1, Made::nothing},
};

TEST_F(MeshFileIdentifierTableTest, EveryExtensionGivesItsReaderOrTheMessage)
{
    register_vrml_mesh_files();
    // The rows cover indices 0 to 24, so a 26th extension stops the build until the table here is
    // looked at again.
    static_assert(MeshFileIdentifier::kNrExtensions == 25);
    for (const ExtensionCase& c : kExtensionCases) {
        // The header decides between the VRML readers: "model.vrml" with V1.0 and "model.Vrml"
        // with V2.0 share index 12 but give vrml1 and vrml2. The temporary stream closes at the
        // end of the statement, so the text is on disk before the reader is chosen.
        if (c.first_line)
            std::ofstream(c.file_name) << c.first_line << "Shape {}\n";
        Mesh mesh("m");
        MeshFileIdentifier identifier(&mesh);
        testing::internal::CaptureStdout();
        // The caller owns the reader. It is declared after mesh and so destroyed before the mesh
        // it points to.
        std::unique_ptr<MeshFile> file(identifier.create_mesh_file(c.file_name, false));
        std::string printed = testing::internal::GetCapturedStdout();

        std::string heading = std::string("MeshFileIdentifier::*create_mesh_file(") + c.file_name + ")\n";
        // The heading is printed in either case, and the error line follows it when no reader is
        // made. Comparing the whole text makes stray output fail too.
        EXPECT_EQ(printed, c.made == Made::nothing ? heading + kNoReader : heading) << c.file_name;
        EXPECT_EQ(identifier.extension_index, c.index) << c.file_name;
        EXPECT_EQ(kind_of(file.get()), c.made) << c.file_name;
        if (file) {
            EXPECT_EQ(file->file_name, c.file_name);
            EXPECT_EQ(file->mesh, &mesh);
        }
    }
}

// Nothing creates "absent.vrml", so the VRML 2 reader can come from the true argument alone. The
// index is still found from the extension.
TEST(VrmlMeshFileTest, ForcedVrml2DoesNotOpenTheFile)
{
    register_vrml_mesh_files();
    Mesh mesh("m");
    MeshFileIdentifier identifier(&mesh);
    testing::internal::CaptureStdout();
    std::unique_ptr<MeshFile> file(identifier.create_mesh_file("absent.vrml", true));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(kind_of(file.get()), Made::vrml2);
    EXPECT_EQ(identifier.extension_index, 12);
}

// A VRML file that cannot be opened leaves the mesh alone.
TEST(VrmlMeshFileTest, MissingFilesFailWithoutTouchingTheMesh)
{
    Mesh mesh("m");
    // One vertex makes a change visible: a load that cleared the mesh or added to it would alter
    // the count checked at the end.
    mesh.add_vertex(Vertex(1, 2, 3));
    VrmlMeshFile vrml2(&mesh, "absent-scene.wrl");
    Vrml1MeshFile vrml1(&mesh, "absent-old.wrl");
    MeshFile* files[] = {&vrml2, &vrml1};
    testing::internal::CaptureStdout();
    for (MeshFile* file : files) {
        // A result of 0 means failure. The order of the array also fixes the order of the messages
        // compared below.
        EXPECT_EQ(file->load(), 0);
        EXPECT_EQ(file->get_nr_top_nodes(), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "VrmlMeshFile::load(absent-scene.wrl)\n  error opening file [absent-scene.wrl]\n"
              "Vrml1MeshFile::load(absent-old.wrl)\n  error opening file [absent-old.wrl]\n");
    EXPECT_EQ(mesh.vertices.size(), 1u);
}

TEST(VrmlMeshFileTest, TopNodeCountIsReadThroughMeshFile)
{
    Mesh mesh("m");
    VrmlMeshFile vrml2(&mesh, "scene.wrl");
    // The counts differ, 3 and 2, and are set by hand, so no file has to be loaded.
    vrml2.nr_top_nodes = 3;
    Vrml1MeshFile vrml1(&mesh, "old.wrl");
    vrml1.nr_top_nodes = 2;
    const MeshFile& as_file2 = vrml2;
    const MeshFile& as_file1 = vrml1;
    EXPECT_EQ(as_file2.get_nr_top_nodes(), 3);
    EXPECT_EQ(as_file1.get_nr_top_nodes(), 2);
}

}  // namespace
