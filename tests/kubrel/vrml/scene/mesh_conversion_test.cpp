// VRML 2.0 scenes into meshes: loading, the traversal, geometry and
// appearance conversion, and the writer.

#include "geom/Face.h"
#include "geom/FaceGroup.h"
#include "geom/Mesh.h"
#include "geom/MeshMaterial.h"
#include "geom/Vertex.h"
#include "test_files.h"
#include "vrml/scene/VrmlMeshFile.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#include <utility>

namespace {

// Turns scene texts into meshes and compares faces, vertices, materials and printed messages with
// exact values. load() writes the text to scene.wrl and runs a fresh VrmlMeshFile on the fixture's
// one Mesh, and each load replaces what the mesh held, so a test can load many scenes in a row.
// Messages are cut out of the captured output between two fixed lines, so their wording and order
// count as well. The last tests go the other way and save a mesh, or switch on diagnostics through
// static flags that must be set back.
class MeshConversionTest : public VrmlTest
{
protected:
    // Loads the scene text (after a header) into mesh; out holds what the
    // load printed.
    int load(const std::string& scene, const char* header = "#VRML V2.0 utf8\n")
    {
        write_file("scene.wrl", header + scene);
        file.reset(new VrmlMeshFile(&mesh, "scene.wrl"));
        CapturedOutput output;
        int result = file->load();
        output.finish();
        out = output.out;
        return result;
    }
    // The printed lines between the summary line and the end (the
    // conversion's own messages).
    std::string conversion_messages() const
    {
        // 17 is the length of the marker text, line end included. Without the marker the whole
        // output is returned, so a failed load shows up in the comparison instead of giving an
        // empty string.
        size_t at = out.find(" top level nodes\n");
        std::string rest = at == std::string::npos ? out : out.substr(at + 17);
        size_t timer = rest.find("freeing VRML memory\n");
        return timer == std::string::npos ? rest : rest.substr(0, timer);
    }
    std::vector<int> indices(int face) const
    {
        const IndexList& l = mesh.faces[face].vertex_indices;
        return {l.begin(), l.end()};
    }
    // Declared before file, which holds a pointer to it: members are destroyed in reverse order,
    // so the mesh outlives its reader.
    Mesh mesh{"m"};
    std::unique_ptr<VrmlMeshFile> file;
    std::string out;
};

struct CountCase {
    const char* geometry;
    int faces;
    int vertices;
};

TEST_F(MeshConversionTest, PrimitivesGiveTheirTessellations)
{
    // The counts show which shapes share vertices. The Box has 12 triangles on 8 corners, while
    // the Cone has three vertices of its own for each of its 20 faces. The grid of 3 x 2 points
    // has 2 x 1 cells of two triangles, which makes 4 faces on 6 vertices.
    const CountCase kCases[] = {
        {"Box { }", 12, 8},
        {"Sphere { }", 1800, 3600},
        {"Cylinder { }", 40, 100},
        {"Cone { }", 20, 60},
        {"Extrusion { }", 14, 10},
        {"ElevationGrid { xDimension 3 zDimension 2 height [ 0 0 0 1 1 1 ] }", 4, 6},
    };
    for (const CountCase& c : kCases) {
        ASSERT_EQ(load(std::string("Shape { geometry ") + c.geometry + " }"), 1) << out;
        EXPECT_EQ(static_cast<int>(mesh.faces.size()), c.faces) << c.geometry;
        EXPECT_EQ(static_cast<int>(mesh.vertices.size()), c.vertices) << c.geometry;
        EXPECT_EQ(file->get_nr_top_nodes(), 1);
    }
}

TEST_F(MeshConversionTest, VerticesFollowNestedTransforms)
{
    ASSERT_EQ(load("Transform { translation 1 0 0 children Transform { scale 2 2 2 children [\n"
                   "  Shape { geometry IndexedFaceSet { coord Coordinate { point [ 1 0 0 ] } } } ] } }\n"
                   "Transform { translation 0 0 5 children Shape { geometry Box { } } }"),
              1);
    ASSERT_EQ(mesh.vertices.size(), 9u);
    // The inner transform applies first: 1 is scaled to 2 and then moved to 3. The other order
    // would give 4.
    EXPECT_EQ(mesh.vertices.position(0), Vector(3, 0, 0));
    // The box's corners moved by 5 along z.
    for (size_t i = 1; i < 9; i++) {
        // The default box is 2 wide, so its corners are at 1 and -1, and at 4 and 6 along z after
        // the move.
        const Vector& p = mesh.vertices[i].position;
        EXPECT_EQ(std::abs(p.x), 1);
        EXPECT_EQ(std::abs(p.y), 1);
        EXPECT_TRUE(p.z == 4 || p.z == 6) << p.z;
    }
}

struct FacesCase {
    const char* body;
    std::vector<std::vector<int>> faces;  // vertex indices, base 1 (one point before)
    const char* messages;
};

// Coordinates keep double precision: the decimal prefix of the number text
// (sign, digits, point, exponent) as the C library reads it.
TEST_F(MeshConversionTest, CoordinatesReadTheDecimalPrefixOfTheirText)
{
    // An incomplete exponent is dropped, so 1e is 1, and reading stops at the first character that
    // does not fit, so 0x10 is 0. A second sign leaves no number at all. 9007199254740993 lies
    // halfway between two doubles and rounds to the even one below, while a trace more behind the
    // point sends it up to the next.
    const struct {
        const char* text;
        double value;
    } kForms[] = {
        {"+2.5", 2.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"1E2", 100},
        {"1e", 1},
        {"1e+", 1},
        {"0x10", 0},
        {"--1", 0},
        {"+-1", 0},
        {"1.5abc", 1.5},
        {"0.1", 0.1},
        {"000.30000000000000004", 0.30000000000000004},
        // Ties and near-ties of the last bit.
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740993.0000000001", 9007199254740994.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"4.9e-324", 4.9e-324},
        {"1e-400", 0},
        // 63 characters are kept of a longer run: the exponent is dropped.
        {"0.1234567890123456789012345678901234567890123456789012345678901e5", 0.1234567890123456789},
    };
    for (const auto& c : kForms) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(load(std::string("Shape { geometry IndexedFaceSet { coord Coordinate { point [ ") + c.text +
                       " 0 0 ] } } }"),
                  1)
            << out;
        ASSERT_EQ(mesh.vertices.size(), 1u) << out;
        // Compared exactly and not within a tolerance, because the last bit is what the cases are
        // about.
        EXPECT_EQ(mesh.vertices.position(0).x, c.value);
        // 0.0 and -0.0 compare equal, so the sign needs its own check: a text such as --1 must
        // give a positive zero.
        EXPECT_EQ(std::signbit(mesh.vertices.position(0).x), std::signbit(c.value));
    }
}

TEST_F(MeshConversionTest, IndexedFaceSetFacesFollowCoordIndex)
{
    // The single point of the first Shape takes vertex 0, so coordIndex 0 becomes vertex 1. With
    // ccw FALSE each face is reversed, 3 4 1 into 1 4 3. A last face without its -1 still counts.
    const FacesCase kCases[] = {
        {"coordIndex [ 0 1 2 -1 2 3 0 -1 ]", {{1, 2, 3}, {3, 4, 1}}, ""},
        {"ccw FALSE coordIndex [ 0 1 2 -1 2 3 0 -1 ]", {{3, 2, 1}, {1, 4, 3}}, ""},
        {"coordIndex [ 0 1 2 ]", {{1, 2, 3}}, ""},
        {"coordIndex [ 0 1 2 3 -1 ]", {{1, 2, 3, 4}}, ""},
        {"coordIndex [ 0 1 2 -1 -1 3 4 5 ]", {{1, 2, 3}, {4, 5, 6}}, "  warning: face with 0 vertices\n"},
        // Faces that name no point, or too few, never reach the mesh.
        {"coordIndex [ 0 1 2 -1 -1 ]", {{1, 2, 3}}, "  warning: face with 0 vertices\n"},
        {"coordIndex [ 0 7 2 -1 1 2 3 ]", {{2, 3, 4}}, "  warning: vertex index out of range: 7\n"},
        {"coordIndex [ 0 1 -1 1 2 3 -1 ]", {{2, 3, 4}}, "  warning: face with 2 vertices\n"},
    };
    for (const FacesCase& c : kCases) {
        ASSERT_EQ(load(std::string("Shape { geometry IndexedFaceSet { coord Coordinate { point [ 9 9 9 ] } } }\n"
                                   "Shape { geometry IndexedFaceSet { coord Coordinate { point [\n"
                                   "  0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1 ] } ") +
                           c.body + " } }"),
                  1);
        ASSERT_EQ(mesh.faces.size(), c.faces.size()) << c.body;
        for (size_t f = 0; f < c.faces.size(); f++) {
            EXPECT_EQ(indices(static_cast<int>(f)), c.faces[f]) << c.body;
            // Top nodes are numbered from 0, and the first Shape made no face, so every face
            // belongs to node 1. The depth is 0 because the Shape lies in no grouping node.
            EXPECT_EQ(mesh.faces[f].top_node, 1);
            EXPECT_EQ(mesh.faces[f].depth, 0);
        }
        EXPECT_EQ(conversion_messages(), c.messages) << c.body;
    }
}

TEST_F(MeshConversionTest, NormalsAndTextureCoordinatesAreCheckedAgainstTheFaces)
{
    // The first face set has four normals for three faces: the surplus brings a warning and the
    // first three are still used. Its texture indices name two points for a face of three and then
    // end, which gives one warning about the face and one about the indices.
    ASSERT_EQ(load("Shape { geometry IndexedFaceSet {\n"
                   "  coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                   "  coordIndex [ 0 1 2 -1 0 2 3 -1 1 2 3 -1 ]\n"
                   "  normalPerVertex FALSE normal Normal { vector [ 0 0 1, 0 1 0, 1 0 0, 0 0 -1 ] }\n"
                   "  texCoord TextureCoordinate { point [ 0 0, 1 0 ] } texCoordIndex [ 0 1 -1 ] } }\n"
                   "Shape { appearance Appearance { texture ImageTexture { url \"a.jpg\" } }\n"
                   "  geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] }\n"
                   "  coordIndex [ 0 1 2 ] normal Normal { vector [ 0 0 1 ] } normalIndex [ 0 0 5 -1 ] } }"),
              1);
    ASSERT_EQ(mesh.faces.size(), 4u);
    EXPECT_EQ(mesh.faces[0].normal, Vector(0, 0, 1));
    EXPECT_EQ(mesh.faces[2].normal, Vector(1, 0, 0));
    EXPECT_EQ(mesh.vertices[4].normal, Vector(0, 0, 1));
    // The first Shape's four points put the second one's at 4 to 6. The normal index 5 of the last
    // point lies outside the list of one normal, so vertex 6 keeps a zero normal.
    EXPECT_EQ(mesh.vertices[6].normal, Vector(0, 0, 0));
    EXPECT_EQ(conversion_messages(),
              "warning: too many normals, too few faces\n"
              "  warning: not enough texture coordinates for face 0\n"
              "  warning: not enough texture coordinate indices\n"
              "Image::load_jpg_file(a.jpg)\n"
              "Error: Image class was compiled with JPEG support disabled\n"
              // The normal indices run past coordIndex's last position.
              "  warning: face with 0 vertices\n");
}

TEST_F(MeshConversionTest, DefNameGroupsAndTopNodes)
{
    ASSERT_EQ(load("Viewpoint { }\n"
                   "DEF A Group { children Shape { geometry Box { } } }\n"
                   "DEF B Group { }\n"
                   "DEF S Shape { geometry DEF F IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] }\n"
                   "  coordIndex [ 0 1 2 ] } }\n"
                   "USE A\n"
                   "Switch { whichChoice 1 choice [ Shape { geometry Box { } } Shape { geometry Cone { } } ]\n"
                   "  children Shape { geometry Box { } } }\n"
                   "Switch { whichChoice 2 choice [ Shape { geometry Box { } } ] }\n"
                   "LOD { level [ Shape { geometry Box { } } Shape { geometry Sphere { } } ] }\n"),
              1);
    // Viewpoint, USE and groups without content all count as top nodes, which makes eight.
    EXPECT_EQ(file->get_nr_top_nodes(), 8);
    ASSERT_EQ(mesh.def_name_groups.size(), 4u);
    // The first two numbers are the first and last face of the group. An empty group has its last
    // below its first, as B with 12 and 11. USE A adds a second entry for the faces made at that
    // place, and the name S of a Shape adds none.
    EXPECT_EQ(conversion_messages(),
              "Mesh::add_def_name_group(A, 0, 11, 0)\n"
              "Mesh::add_def_name_group(B, 12, 11, 0)\n"
              "Mesh::add_def_name_group(F, 12, 12, 0)\n"
              "Mesh::add_def_name_group(A, 13, 24, 0)\n");
    // Box, the triangle, the box again, the cone (20) and the LOD's box.
    ASSERT_EQ(mesh.faces.size(), 12u + 1 + 12 + 20 + 12);
    // The first Switch takes the entry at index 1, counted from 0, and ignores its children field.
    // The second one's choice 2 lies beyond its single entry, so top node 6 has no faces and the
    // LOD's box, from face 45, belongs to 7. The LOD converts its first level alone.
    EXPECT_EQ(mesh.faces[0].top_node, 1);
    EXPECT_EQ(mesh.faces[0].depth, 1);
    EXPECT_EQ(mesh.faces[12].top_node, 3);
    EXPECT_EQ(mesh.faces[13].top_node, 4);
    EXPECT_EQ(mesh.faces[25].top_node, 5);
    EXPECT_EQ(mesh.faces[45].top_node, 7);
}

TEST_F(MeshConversionTest, MaterialsAreClampedAndMergedByDiffuseColour)
{
    ASSERT_EQ(load("Shape { appearance Appearance { material Material { diffuseColor 1.5 0.5 -0.2\n"
                   "  ambientIntensity 0.5 shininess 0.7 transparency 0.25 } } geometry Box { } }\n"
                   "Shape { appearance Appearance { material Material { diffuseColor 1 0.5 0 shininess 0.1 } } }\n"
                   "Shape { geometry NULL }"),
              1);
    // The default one and the clamped one: the second Shape's equal diffuse
    // colour and the third Shape's default merge into them.
    ASSERT_EQ(mesh.materials.size(), 2u);
    const MeshMaterial* m = mesh.materials[1];
    EXPECT_FLOAT_EQ(m->diffuse[0], 1);
    EXPECT_FLOAT_EQ(m->diffuse[1], 0.5);
    EXPECT_FLOAT_EQ(m->diffuse[2], 0);
    EXPECT_FLOAT_EQ(m->diffuse[3], 1);
    // The ambient colour is the intensity times the clamped diffuse colour: 0.5 * 1, where the
    // unclamped 1.5 would give 0.75. The fourth component stays 1 and is not scaled.
    EXPECT_FLOAT_EQ(m->ambient[0], 0.5);
    EXPECT_FLOAT_EQ(m->ambient[3], 1);
    // The second Shape's shininess of 0.1 is lost in the merge, because the material that came
    // first keeps its values.
    EXPECT_FLOAT_EQ(m->shininess, 0.7f);
    EXPECT_FLOAT_EQ(m->transparency, 0.25f);
}

TEST_F(MeshConversionTest, TexturesAreNamedAndProbed)
{
    // The file lies in the working directory while the url puts it in Textures/, so it is found
    // only if the directory part is dropped. Its content is no image, so naming and probing run
    // but no texture is made.
    write_file("Wall.PNG", "not an image");
    ASSERT_EQ(load("Shape { appearance Appearance { texture ImageTexture { url \"Textures/Wall.PNG\" repeatS FALSE }\n"
                   "  textureTransform TextureTransform { translation 0.5 0 } } }\n"
                   "Shape { appearance Appearance { texture ImageTexture { url \"pic.bmpx\" } } }\n"
                   "Shape { appearance Appearance { texture ImageTexture { } } }\n"),
              1);
    EXPECT_EQ(conversion_messages(),
              " warning: repeat_s: 0, repeat_t: 1\n"
              "adding texture filespec [Wall.PNG]\n"
              "Image::load_jpg_file(Wall.PNG)\n"
              "Error: Image class was compiled with JPEG support disabled\n"
              "ImageTexture error: only support for tga, gif, bmp, rgb, png, tif, tiff\n"
              "Image::load_jpg_file(pic.bmpx)\n"
              "Error: Image class was compiled with JPEG support disabled\n"
              "ImageTexture error: no dot in filename\n"
              "Image::load_jpg_file((none))\n"
              "Error: Image class was compiled with JPEG support disabled\n");
    ASSERT_EQ(mesh.texture_transforms.size(), 1u);
    // The translation sits in the bottom row after the transpose.
    EXPECT_EQ(mesh.texture_transforms[0]->m[12], 0.5);
    EXPECT_EQ(mesh.textures.size(), 0u);
    // The list keeps the urls as written, directory included, and has an entry even for the
    // refused ending. The ImageTexture without a url adds none.
    EXPECT_EQ(file->file_names, (std::vector<std::string>{"Textures/Wall.PNG", "pic.bmpx"}));
}

TEST_F(MeshConversionTest, LoadMessagesAndFailures)
{
    // Only a header: no node, the default material, success.
    EXPECT_EQ(load(""), 1);
    EXPECT_EQ(mesh.materials.size(), 1u);
    // The header's line end already starts a second line, hence 2 lines for a file with one line
    // of text.
    EXPECT_NE(out.find("\r  2 lines read, and 0 top level nodes\n"), std::string::npos) << out;
    // rfind with position 0 can match only at the very start, so this tests how the output begins.
    EXPECT_EQ(out.rfind("VrmlMeshFile::load(scene.wrl)\nTimer [load_vrml] started\nVRML version 2.0\n", 0), 0u)
        << out;

    EXPECT_EQ(load("Separator { }", "#VRML V1.0 ascii\n"), 0);
    EXPECT_NE(out.find("VRML version 1.0\n  Error in scene.wrl at line 2:\n    expected VRML version 2.0\n"),
              std::string::npos)
        << out;
    // A refused file must not stay behind as the current one, or later reads would start from it.
    EXPECT_EQ(vrml_state().current_token_file, nullptr);

    // Text that starts no statement fails the load instead of cutting the
    // scene short.
    EXPECT_EQ(load("Shape { geometry Box { } }\n@ Shape { geometry Box { } }"), 0);
    EXPECT_NE(out.find("  Error in scene.wrl at line 3:\n    Error: no statement starts with [@], the scene "
                       "is not loaded\n"),
              std::string::npos)
        << out;
    // A byte that is no text reaches the terminal escaped.
    EXPECT_EQ(load("Shape { geometry Box { } }\n\x1b Shape { geometry Box { } }"), 0);
    EXPECT_NE(out.find("    Error: no statement starts with [\\x1b], the scene is not loaded\n"),
              std::string::npos)
        << out;

    // A file of 250 lines prints the progress line at lines 100 and 200.
    std::string lines;
    // The header, these 248 lines and the last Group make 250 lines and 249 nodes.
    for (int i = 0; i < 248; i++)
        lines += "Group { }\n";
    EXPECT_EQ(load(lines + "Group { }"), 1);
    EXPECT_NE(out.find("\r  100 lines read of main VRML file / \r  200 lines read of main VRML file / "
                       "\r  250 lines read, and 249 top level nodes\n"),
              std::string::npos);
}

TEST_F(MeshConversionTest, TransformsThatAreNotFiniteConvertNothing)
{
    // 1e400 is beyond the range of a double and reads as infinity. Only this Transform's children
    // are left out, so the 12 faces come from the second Shape.
    ASSERT_EQ(load("Transform { scale 1e400 1 1 children Shape { geometry Box { } } }\n"
                   "Shape { geometry Box { } }"),
              1);
    EXPECT_EQ(mesh.faces.size(), 12u);
    for (auto v : std::as_const(mesh.vertices))
        EXPECT_TRUE(std::isfinite(v.position.x));
    EXPECT_EQ(conversion_messages(),
              "  warning: Transform with a matrix that is not finite, its children are not converted\n");
}

TEST_F(MeshConversionTest, PointSetsAddVerticesOnly)
{
    ASSERT_EQ(load("Shape { geometry PointSet { coord Coordinate { point [ 0 0 0, 1 1 1, 2 2 2, 3 3 3, 4 4 4 ] } } }"),
              1);
    EXPECT_EQ(mesh.vertices.size(), 5u);
    EXPECT_EQ(mesh.faces.size(), 0u);
    EXPECT_EQ(conversion_messages(), "  found PointSet with 5 points\n");
}

// The conversion frees a face set's lists after their last use: every use
// of a shared face set or point list still sees all of it.
TEST_F(MeshConversionTest, SharedFaceSetsAndPointsConvertAtEveryUse)
{
    // Five uses of four points give 20 vertices in the order of the scene: 0 to 3, 4 to 7 under
    // the Transform, 8 to 11, the PointSet's 12 to 15, and 16 to 19. Each use gets its own
    // vertices even where the points are shared.
    ASSERT_EQ(load("Shape { geometry DEF F IndexedFaceSet {\n"
                   "  coord DEF C Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } }\n"
                   "Transform { translation 5 0 0 children Shape { geometry USE F } }\n"
                   "Shape { geometry IndexedFaceSet { coord USE C coordIndex [ 0 2 3 -1 ] } }\n"
                   "Shape { geometry PointSet { coord USE C } }\n"
                   "Shape { geometry USE F }\n"),
              1);
    ASSERT_EQ(mesh.vertices.size(), 20u);
    ASSERT_EQ(mesh.faces.size(), 4u);
    EXPECT_EQ(indices(1), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(indices(2), (std::vector<int>{8, 10, 11}));
    EXPECT_EQ(indices(3), (std::vector<int>{16, 17, 18}));
    // Point 1 of the second use: 1 0 0 moved by 5 along x.
    EXPECT_EQ(mesh.vertices.position(5), Vector(6, 0, 0));
    EXPECT_EQ(mesh.vertices.position(15), Vector(0, 1, 0));
    EXPECT_EQ(mesh.vertices.position(18), Vector(1, 1, 0));
    EXPECT_EQ(conversion_messages(),
              "Mesh::add_def_name_group(F, 0, 0, 0)\n"
              "Mesh::add_def_name_group(F, 1, 1, 1)\n"
              "  found PointSet with 4 points\n"
              "Mesh::add_def_name_group(F, 3, 3, 0)\n");
}

// An index list of over a million entries gives its memory back as its last
// conversion reads it: every use before that and a normal pass that walks
// it again must still read it whole.
TEST_F(MeshConversionTest, LongIndexListsConvertWholeAtEveryUse)
{
    // Four entries per triangle make 1.2 million. Offsets 0, 1 and 3 stay different modulo 7, so
    // each triangle names three different points and none is dropped.
    constexpr int kPoints = 7, kTriangles = 300000;
    std::string points, index_list;
    for (int i = 0; i < kPoints; i++)
        points += std::to_string(i) + " 0 0, ";
    for (int t = 0; t < kTriangles; t++)
        index_list += std::to_string(t % kPoints) + " " + std::to_string((t + 1) % kPoints) + " " +
                      std::to_string((t + 3) % kPoints) + " -1\n";
    const std::string face_set = "IndexedFaceSet { coord Coordinate { point [ " + points + "] } coordIndex [\n" +
                                 index_list + "] ";
    // The same numbers serve as points and as normals, so vertex v must end up with the normal (v,
    // 0, 0). The normals are kept as given and not scaled to length one.
    const std::string normals = "normal Normal { vector [ " + points + "] } ";
    struct Case {
        const char* name;
        std::string scene;
        int uses;
        bool normals;
    };
    const Case kCases[] = {
        {"used once", "Shape { geometry " + face_set + "} }", 1, false},
        {"used twice", "Shape { geometry DEF F " + face_set + "} }\nShape { geometry USE F }", 2, false},
        {"normals per vertex", "Shape { geometry " + face_set + normals + "} }", 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load(c.scene), 1);
        ASSERT_EQ(mesh.faces.size(), size_t(c.uses) * kTriangles);
        for (int use = 0; use < c.uses; use++)
            for (int t = 0; t < kTriangles; t++) {
                // The second use brings its own seven vertices, so its indices start at 7.
                const int base = use * kPoints;
                const std::vector<int> expected{base + t % kPoints, base + (t + 1) % kPoints,
                                                base + (t + 3) % kPoints};
                // Stops at the first wrong triangle, where an EXPECT could print several hundred
                // thousand failures.
                ASSERT_EQ(indices(use * kTriangles + t), expected) << "use " << use << " triangle " << t;
            }
        if (c.normals) {
            for (int v = 0; v < kPoints; v++)
                EXPECT_EQ(mesh.vertices[v].normal, Vector(v, 0, 0)) << "vertex " << v;
        }
    }
}

TEST_F(MeshConversionTest, ElevationGridCountsAreReported)
{
    // The first grid needs 3 * 2 = 6 heights and has 5. The second has 3 * 2 = 6 cells, and with
    // colorPerVertex FALSE its six colours go to the cells and become six materials.
    ASSERT_EQ(load("Shape { geometry ElevationGrid { xDimension 3 zDimension 2 height [ 0 0 0 0 0 ] } }\n"
                   "Shape { geometry ElevationGrid { xDimension 4 zDimension 3 colorPerVertex FALSE\n"
                   "  height [ 0 0 0 0 0 0 0 0 0 0 0 0 ] color Color { color [ 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 ] } } }"),
              1);
    std::string messages = conversion_messages();
    EXPECT_EQ(messages.rfind("  warning: ElevationGrid is [3 x 2] but has 5 height values\n", 0), 0u)
        << messages;
    EXPECT_NE(messages.find("ElevationGrid has a Color node, and color_per_vertex = 0\n  added 6 materials\n"),
              std::string::npos)
        << messages;
}

// Writer: the used vertices in lines of ten, faces renumbered over them.
TEST_F(MeshConversionTest, SaveWritesOneIndexedFaceSet)
{
    Mesh saved("s");
    // No face uses the fourth vertex, (5, 5, 5). The writer leaves it out, so three points are
    // written and three come back.
    for (const Vector& p : {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(5, 5, 5)})
        saved.add_vertex(Vertex(p));
    Face face;
    face.vertex_indices = {0, 1, 2};
    saved.add_face(std::move(face));
    VrmlMeshFile writer(&saved, "out.wrl");
    CapturedOutput output;
    writer.save();
    output.finish();
    EXPECT_EQ(read_file("out.wrl"),
              "#VRML V2.0 utf8\n"
              "Group {\n  children [\n    Shape {\n"
              "      appearance Appearance {\n        material Material {\n"
              "          diffuseColor 0.975 0.486 0.975\n          specularColor 0.7 0.7 1.0\n"
              "        }\n      }\n      geometry IndexedFaceSet {\n        solid FALSE\n"
              "        coord Coordinate {\n          point [\n"
              "0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \n"
              "          ]\n        }\n"
              "        coordIndex [\n0 1 2 -1 \n        ]\n      }\n    }\n  ]\n}\n");
    EXPECT_EQ(output.out.rfind("VrmlMeshFile::save(out.wrl)\n  saving VRML version V2.0\n", 0), 0u);

    // Loading it back keeps the counts.
    Mesh loaded("l");
    VrmlMeshFile reader(&loaded, "out.wrl");
    CapturedOutput again;
    ASSERT_EQ(reader.load(), 1);
    again.finish();
    EXPECT_EQ(loaded.faces.size(), 1u);
    EXPECT_EQ(loaded.vertices.size(), 3u);
}

TEST_F(MeshConversionTest, SaveVersionOneBreaksFaceLines)
{
    Mesh saved("s");
    for (int i = 0; i < 25; i++)
        saved.add_vertex(Vertex(Vector(i, 0, 0)));
    for (int f = 0; f < 6; f++) {
        Face face;
        // The last face is 5, 6 and 24. Vertices 7 to 23 are used by no face, so 24 is written as
        // index 7.
        face.vertex_indices = {f, f + 1, f + 2 + (f == 5 ? 17 : 0)};
        saved.add_face(std::move(face));
    }
    VrmlMeshFile writer(&saved, "one.wrl");
    // save_version is static and holds for every writer, so it is set back to 2 below; otherwise
    // later saves in the same run would write version 1.
    VrmlMeshFile::save_version = 1;
    CapturedOutput output;
    writer.save();
    output.finish();
    VrmlMeshFile::save_version = 2;
    std::string text = read_file("one.wrl");
    // The line breaks come after faces 0 and 4, with the last face on a line of its own.
    EXPECT_NE(text.find("        coordIndex [\n0 1 2 -1 \n1 2 3 -1 2 3 4 -1 3 4 5 -1 4 5 6 -1 \n"
                        "5 6 7 -1 \n        ]\n  }\n}\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.rfind("#VRML V1.0 ascii\nSeparator {\n  Coordinate3 {\n", 0), 0u);
}

}  // namespace

namespace {

// The diagnostics the build leaves off: the scene tree, node counts, the
// names met, and segments per grouping node.
class MeshDiagnosticsTest : public MeshConversionTest
{
protected:
    // The flags are static and would change the output of any test that runs afterwards. They are
    // cleared here because this also runs after a failed ASSERT has left the test body early.
    void TearDown() override
    {
        VrmlMeshFile::print_hierarchy_on = 0;
        VrmlMeshFile::print_node_counts = 0;
        VrmlMeshFile::write_file_names = 0;
        VrmlMeshFile::use_segments = 0;
        MeshConversionTest::TearDown();
    }
};

TEST_F(MeshDiagnosticsTest, HierarchyCountsAndNames)
{
    VrmlMeshFile::print_hierarchy_on = 1;
    VrmlMeshFile::print_node_counts = 1;
    VrmlMeshFile::write_file_names = 1;
    write_file("in.wrl", "#VRML V2.0 utf8\nShape { geometry Box { } }\n");
    ASSERT_EQ(load("DEF G Group { children [ DEF S Shape { geometry Box { } } Shape { } ] }\n"
                   "LOD { level [ Group { } ] }\nInline { url \"in.wrl\" }\n"
                   "Shape { appearance Appearance { texture ImageTexture { url \"a\\b.png\" } } }\n"),
              1);
    // If the marker is missing, find gives npos and substr throws, so the test fails here and not
    // in the comparison.
    std::string hierarchy = out.substr(out.find("VRML hierarchy info begin"));
    // Shapes have their own running id, 0 to 3, and the grouping nodes share another across their
    // types: Group 0, LOD 1, Group 2, Inline 3. The Shape read from in.wrl is numbered in place,
    // before the scene's last one.
    EXPECT_EQ(hierarchy.substr(0, hierarchy.find("freeing")),
              "VRML hierarchy info begin\n"
              "0: Group DEF [G] id 0 children 2\n"
              "  1: Shape DEF [S] id 0\n"
              "  1: Shape id 1\n"
              "0: LOD id 1 children 1\n"
              "  1: Group id 2 children 0\n"
              "0: Inline id 3 children 1\n"
              "  1: Shape id 2\n"
              "0: Shape id 3\n"
              "VRML hierarchy info end\n"
              "0: [in.wrl]\n"
              "1: [a/b.png]\n");
    // The names of Inline files and textures share one list in the order met, and the backslash is
    // turned into a slash.
    EXPECT_EQ(read_file("vrml_filenames.dat"), "in.wrl\na/b.png\n");
    // One Box is in the scene and the other in in.wrl, so nodes from Inline files are counted too.
    // Types that do not occur are listed with 0.
    EXPECT_NE(out.find("node [Box]: 2 nodes\nnode [Cone]: 0 nodes\n"), std::string::npos) << out;
    EXPECT_NE(out.find("node [ImageTexture]: 1 nodes\nnode [MovieTexture]: 0 nodes\n"
                       "node [PixelTexture]: 0 nodes\n"),
              std::string::npos)
        << out;
}

TEST_F(MeshDiagnosticsTest, SegmentsPerGroupingNode)
{
    VrmlMeshFile::use_segments = 1;
    ASSERT_EQ(load("DEF A Group { children [ Transform { children Shape { geometry Box { } } } ] }\n"
                   "Group { }\n"),
              1);
    // Each grouping node makes a segment, named or not, and parent_map holds the index of the one
    // around it: the Transform is segment 1 inside segment 0, and -1 marks the top level.
    EXPECT_EQ(mesh.def_names, (std::vector<std::string>{"A", "no_name", "no_name"}));
    EXPECT_EQ(mesh.parent_map, (std::vector<int>{-1, 0, -1}));
    ASSERT_EQ(mesh.faces.size(), 12u);
    // The faces belong to the innermost segment, the Transform, and not to the named Group. The
    // depth of 2 counts both.
    EXPECT_EQ(mesh.faces[0].def_group, 1);
    EXPECT_EQ(mesh.faces[0].depth, 2);
}

}  // namespace
