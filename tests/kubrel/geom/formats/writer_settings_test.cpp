// The writers under the process-wide settings that other programs of the
// geometry library turn on: segments, materials, textures and part names.

#include "formats_test_support.h"

#include "geom/formats/MeshFileSettings.h"
#include "geom/formats/ObjMeshFile.h"
#include "geom/formats/PlyMeshFile.h"

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;

// Two triangles in segments "left" and "right", one material, one texture
// without a transform; vertex 4 is used by no face. Every setting is set
// back to 0 after each test.
class WriterSettingsTest : public InTempDir {
protected:
    Mesh mesh{"parts"};

    void SetUp() override
    {
        InTempDir::SetUp();
        // Building the mesh prints too (adding a texture file name reports itself), so that output
        // is captured here and dropped at the end of SetUp.
        testing::internal::CaptureStdout();
        for (const auto& p : {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(1, 1, 0),
                              Vector(9, 9, 9)})
            mesh.add_vertex(Vertex(p));
        mesh.add_triangle(0, 1, 2);
        mesh.add_triangle(1, 3, 2);
        // The group number becomes the segment id in the PLY output, while the first triangle is
        // written with segment id 0.
        mesh.faces[1].def_group = 1;
        for (const char* name : {"left", "right"}) {
            FaceGroup* group = new FaceGroup(&mesh);
            group->name = name;
            group->parent = -1;
            // The group count is read before the push, so it equals the new group's own index:
            // "left" receives face 0 and "right" receives face 1.
            group->faces = {static_cast<int>(mesh.face_groups.size())};
            mesh.face_groups.push_back(group);
        }
        mesh.add_material(new MeshMaterial());
        mesh.add_texture_filespec("tex.jpg");
        // A null transform is allowed next to a texture. The PLY test expects it written as the
        // sixteen numbers of the identity matrix.
        mesh.add_texture_transform(nullptr);
        testing::internal::GetCapturedStdout();
    }

    void TearDown() override
    {
        // The settings are globals shared by the whole test program. Left on, they would change
        // what later tests write.
        segment_mode = segment_separate_files = material_mode = ply_texture_mode = write_part_names = 0;
        InTempDir::TearDown();
    }

    // Saves with segments and, when asked, one file per segment (materials,
    // textures and part names follow segments); returns what it printed.
    static std::string save(MeshFile& file, int separate_files)
    {
        // The settings stay on after save returns, until TearDown. A test can therefore clear a
        // single one and save again with the others still active.
        segment_mode = material_mode = ply_texture_mode = write_part_names = 1;
        segment_separate_files = separate_files;
        testing::internal::CaptureStdout();
        file.save();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(WriterSettingsTest, PlyWithEverySettingReadsBack)
{
    PlyMeshFile file(&mesh, "parts.ply");
    file.ascii_output = true;
    std::string printed = save(file, 0);
    EXPECT_THAT(printed, HasSubstr("  writing part names to [parts.part_names]\n"));
    // Five vertices are in the mesh but four are written, because vertex 4 belongs to no face.
    EXPECT_THAT(printed, HasSubstr("wrote 2 faces, and 4 vertices\n"));
    EXPECT_EQ(read_file("parts.part_names"), "left\n");
    // A face row holds the index count, the indices, then segment, material and texture ids: "3 1
    // 3 2 1 -1 0" is triangle 1 3 2 in segment 1 without a material. A segment row holds the
    // parent, the name's length and its character codes, so "-1 4 108 101 102 116" is the root
    // segment "left".
    EXPECT_EQ(read_file("parts.ply"),
              "ply\nformat ascii 1.0\nobj_info tex.jpg\n"
              "element texture_transform 1\nproperty list int8 float32 elements\n"
              "element vertex 4\nproperty float32 x\nproperty float32 y\nproperty float32 z\n"
              "element material 1\nproperty list int8 float32 ambient\n"
              "property list int8 float32 diffuse\nproperty list int8 float32 emissive\n"
              "property float32 shininess\nproperty list int8 float32 specular\n"
              "property float32 transparency\n"
              "element face 2\nproperty list uint8 int32 vertex_indices\nproperty int32 segment_id\n"
              "property int32 material_id\nproperty int32 texture_id\n"
              "element segment 2\nproperty int32 parent_id\nproperty list uint8 uint8 name\n"
              "end_header\n"
              "16 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 \n"
              "0 0 0 \n1 0 0 \n0 1 0 \n1 1 0 \n"
              "4 0.2 0.2 0.2 1 4 0.8 0.8 0.8 1 4 0 0 0 1 0.2 4 0 0 0 1 0 \n"
              "3 0 1 2 0 -1 0 \n3 1 3 2 1 -1 0 \n"
              "-1 4 108 101 102 116 \n-1 5 114 105 103 104 116 \n");

    // The reader takes no "segment" element: one with a list ends the program.
    EXPECT_EXIT(
        {
            Mesh copy("copy");
            PlyMeshFile(&copy, "parts.ply").load();
        },
        ::testing::ExitedWithCode(1), "");

    // Only the segment setting is cleared, so the second save replaces parts.ply with a file that
    // has no segment element but still carries the material and the texture transform.
    segment_mode = 0;
    testing::internal::CaptureStdout();
    file.save();
    testing::internal::GetCapturedStdout();
    Loaded back("parts.ply");
    EXPECT_EQ(back.result, 1);
    EXPECT_EQ(back.mesh->materials.size(), 1u);
    EXPECT_EQ(back.mesh->texture_transforms.size(), 1u);
    // The faces were never given a material and are written with id -1. The reader reports that id
    // yet still finishes with result 1.
    EXPECT_THAT(back.out, HasSubstr("Error, material id for face 0 out of range: -1 (1 materials)\n"));
    EXPECT_THAT(back.out, HasSubstr("there is object info, interpreting as texture filenames\n"));
}

TEST_F(WriterSettingsTest, PlySegmentsInSeparateFiles)
{
    PlyMeshFile file(&mesh, "split.ply");
    std::string printed = save(file, 1);
    EXPECT_THAT(printed, HasSubstr("  saving segments into 2 separate file(s)\n"));
    // The vertex list is not cut down to the segment: the single face needs three vertices, but
    // the part holds all four used ones.
    EXPECT_THAT(printed, HasSubstr("wrote part 1 to [split_1.ply], wrote 1 faces, and 4 vertices\n"));
    // Saving in parts renames the file object, which ends up with the name of the last part.
    EXPECT_EQ(file.file_name, "split_1.ply");
    EXPECT_THAT(read_file("split_0.ply"), HasSubstr("element face 1\n"));
}

TEST_F(WriterSettingsTest, ObjSegmentsInOneFileRunTheVertexNumbersOn)
{
    ObjMeshFile file(&mesh, "segments.obj");
    std::string printed = save(file, 0);
    EXPECT_THAT(printed, HasSubstr("segment_separate_files = 0\n  saving segments in single file\n"
                                   "group 0 # faces: 1\n"));
    // OBJ numbers vertices from 1 across the whole file. The second group writes mesh vertices 1,
    // 2 and 3 again as numbers 4, 5 and 6, so its triangle 1 3 2 becomes "f 4 6 5".
    EXPECT_EQ(read_file("segments.obj"),
              "g group0\n"
              "v 0.000000 0.000000 0.000000\nv 1.000000 0.000000 0.000000\n"
              "v 0.000000 1.000000 0.000000\nf 1 2 3\n"
              "g group1\n"
              "v 1.000000 0.000000 0.000000\nv 0.000000 1.000000 0.000000\n"
              "v 1.000000 1.000000 0.000000\nf 4 6 5\n");
    // The removed flags stay as the last segment left them.
    EXPECT_EQ(mesh.faces[0].removed, 1);
    EXPECT_EQ(mesh.faces[1].removed, 0);
}

TEST_F(WriterSettingsTest, ObjSegmentsInSeparateFiles)
{
    ObjMeshFile file(&mesh, "seg.obj");
    std::string printed = save(file, 1);
    EXPECT_THAT(printed, HasSubstr("  writing to [seg_1.obj]\n"));
    // With a file of its own the segment needs no "g" line, and it lists just the three vertices
    // its face uses.
    EXPECT_EQ(read_file("seg_0.obj"),
              "v 0.000000 0.000000 0.000000\nv 1.000000 0.000000 0.000000\n"
              "v 0.000000 1.000000 0.000000\nf 1 2 3\n");
    EXPECT_EQ(file.file_name, "seg_1.obj");
}

}  // namespace
