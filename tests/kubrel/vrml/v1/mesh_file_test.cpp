// VRML 1.0 scenes into meshes through Vrml1MeshFile.

#include "InTempDir.h"
#include "geom/Face.h"
#include "geom/Mesh.h"
#include "geom/Vertex.h"
#include "test_files.h"
#include "process/work_meter.h"
#include "vrml/scene/Vrml1MeshFile.h"
#include "vrml/scene/VrmlMeshFile.h"
#include "vrml/scene/scene_limits.h"
#include "vrml/v1/VrmlFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

namespace {

const char kHeader[] = "#VRML V1.0 ascii\n";
const char kBanner[] = "---\nNOTE that VRML 1.0 support is still in alpha\n---\n";

// Runs each load in a temporary directory and keeps the mesh, the reader and the printed text for
// the checks. The mesh is shared by the loads of one test, which lets a test see what a later load
// does to an earlier result.
class Vrml1MeshFileTest : public InTempDir
{
protected:
    // Loads the text as scene.wrl into mesh; out holds what the load printed.
    int load(const std::string& text)
    {
        write_file("scene.wrl", text);
        // A new reader for each load, kept after it so that tests can ask for its node counts.
        file = std::make_unique<Vrml1MeshFile>(&mesh, "scene.wrl");
        testing::internal::CaptureStdout();
        int result = file->load();
        out = testing::internal::GetCapturedStdout();
        return result;
    }
    int load_scene(const std::string& scene) { return load(kHeader + scene); }
    // The conversion's own messages: between the summary line and the end.
    std::string messages() const
    {
        size_t at = out.find(" top level nodes\n");
        // 17 is the length of the summary text searched for, newline included. Without a summary
        // line, as after a load refused early, the search for the closing line covers the whole
        // output.
        std::string rest = at == std::string::npos ? out : out.substr(at + 17);
        return rest.substr(0, rest.find("freeing VRML memory\n"));
    }
    // The faces as vertex index lists, "|" between faces.
    std::string faces() const
    {
        // Two triangles over the same points give "0 1 2|0 1 2". A face without vertices adds no
        // digits, so a single empty face reads the same as no face at all.
        std::string text;
        for (size_t f = 0; f < mesh.faces.size(); f++) {
            text += f ? "|" : "";
            for (size_t i = 0; i < mesh.faces[f].vertex_indices.size(); i++)
                text += (i ? " " : "") + std::to_string(mesh.faces[f].vertex_indices[i]);
        }
        return text;
    }
    // Declared before file, so it is destroyed after the reader that was given its address.
    Mesh mesh{"m"};
    std::unique_ptr<Vrml1MeshFile> file;
    std::string out;
};

TEST_F(Vrml1MeshFileTest, OtherVersionsAreRefusedAfterTheBanner)
{
    // This vertex shows that a refusal at the header leaves the mesh as it was, while the refusals
    // later in this file leave an empty mesh.
    mesh.add_vertex(Vertex(1, 2, 3));
    for (const char* header : {"#VRML V2.0 utf8\n", "VRML V1.0 ascii\n"}) {
        EXPECT_EQ(load(std::string(header) + "Separator { Cube { } }"), 0);
        size_t banner = out.find(kBanner);
        ASSERT_NE(banner, std::string::npos) << out;
        // The search starts at the banner, so the order of the two texts is checked as well.
        EXPECT_NE(out.find("  Error in scene.wrl at line 2:\n    expected VRML version 1.0\n", banner),
                  std::string::npos)
            << out;
        EXPECT_EQ(mesh.vertices.size(), 1u);
        EXPECT_EQ(mesh.faces.size(), 0u);
    }
}

TEST_F(Vrml1MeshFileTest, SeparatorWithPointsAndFaceSet)
{
    ASSERT_EQ(load_scene("Separator {\n  Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                         "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n}\n"),
              1);
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the text.
    EXPECT_EQ(out.rfind("Vrml1MeshFile::load(scene.wrl)\n", 0), 0u) << out;
    EXPECT_NE(out.find(std::string("VRML version 1.0\n") + kBanner), std::string::npos) << out;
    // The header and the scene have five line ends between them, and the count reported is 6.
    EXPECT_NE(out.find("\r  6 lines read, and 1 top level nodes\n"), std::string::npos) << out;
    EXPECT_EQ(messages(), "");
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices.position(1).x, 1);
    EXPECT_EQ(faces(), "0 1 2");
    EXPECT_EQ(mesh.faces[0].material, 0);
    EXPECT_EQ(mesh.faces[0].top_node, 0);
    // The one Separator around the face set makes the depth 1. The scene has no material, yet the
    // face gets index 0 and the mesh one material.
    EXPECT_EQ(mesh.faces[0].depth, 1);
    EXPECT_EQ(mesh.materials.size(), 1u);
    EXPECT_EQ(file->get_nr_top_nodes(), 1);
    // The counts are indexed by type code; the three read here add up to the scene's three nodes,
    // one of each type.
    EXPECT_EQ(file->node_counts[24], 1);
    EXPECT_EQ(file->node_counts[8], 1);
    EXPECT_EQ(file->node_counts[4], 1);
}

// Face indices count from the first point of the whole scene.
TEST_F(Vrml1MeshFileTest, IndicesDoNotRestartAtEachPointList)
{
    std::string part = "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                       "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n";
    ASSERT_EQ(load_scene(part + part), 1);
    EXPECT_EQ(mesh.vertices.size(), 6u);
    // The second list's points are vertices 3 to 5, but its face still names 0, 1 and 2 and so
    // lies on the first list's points. Only top_node tells the two faces apart.
    EXPECT_EQ(faces(), "0 1 2|0 1 2");
    EXPECT_EQ(mesh.faces[1].top_node, 1);
}

struct FaceCase {
    const char* name;
    const char* coord_index;
    const char* faces;
    const char* messages;
};

// The scene has five points, so 0 to 4 are valid. In IndexOutOfRange 9 and -5 are dropped with a
// warning each and the face keeps 0 and 1; -5 does not end the polygon, as only -1 does that. In
// EmptyPolygonBetween the second -1 closes a polygon without vertices, which gives a warning and
// no face. NoFinalEnd shows that the end of the list closes the last polygon.
const FaceCase kFaceCases[] = {
    {"NoFinalEnd", "[ 0 1 2 ]", "0 1 2", ""},
    {"EmptyPolygonBetween", "[ 0 1 -1 -1 2 3 4 ]", "0 1|2 3 4", "  warning: face with 0 vertices\n"},
    {"IndexOutOfRange", "[ 0 9 1 -5 -1 ]", "0 1",
     "  warning: vertex index out of range: 9, index_delta = 0\n"
     "  warning: vertex index out of range: -5, index_delta = 0\n"},
    {"EmptyList", "[ ]", "", ""},
    {"OnlyEnd", "[ -1 ]", "", ""},
};

void PrintTo(const FaceCase& c, std::ostream* out)
{
    *out << c.name;
}

// The base fixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second test base.
class Vrml1FaceTest : public Vrml1MeshFileTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(Vrml1FaceTest, CoordIndexSplitsAtMinusOne)
{
    const FaceCase& c = GetParam();
    ASSERT_EQ(load_scene(std::string("Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, 2 2 0 ] }\n"
                                     "IndexedFaceSet { coordIndex ") +
                         c.coord_index + " }\n"),
              1);
    EXPECT_EQ(faces(), c.faces);
    EXPECT_EQ(messages(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(Faces, Vrml1FaceTest, ::testing::ValuesIn(kFaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Vrml1MeshFileTest, OnlyEndGivesOneFaceWithoutVertices)
{
    ASSERT_EQ(load_scene("IndexedFaceSet { coordIndex [ -1 ] }"), 1);
    // The face table can't show this, because its text is empty for no face and for one empty face
    // alike. A list holding just -1 does make a face, without the warning an empty polygon gets
    // between others.
    ASSERT_EQ(mesh.faces.size(), 1u);
    EXPECT_EQ(mesh.faces[0].vertex_indices.size(), 0u);
}

struct SceneCase {
    const char* name;
    const char* scene;
    size_t faces;
    const char* messages;
};

// A Cube gives 12 faces, two triangles for each of its six sides. A Switch without whichChoice
// converts nothing, and neither does index 2 with only the choices 0 and 1. An unsupported
// MatrixTransform takes its child with it, hence 0 faces, while an unsupported Material or
// PointLight is only reported and the Cube after it is converted.
const SceneCase kSceneCases[] = {
    {"Cube", "Cube { }", 12, ""},
    {"SwitchWithoutChoice", "Switch { choice [ Cube { } Sphere { } ] }", 0, ""},
    {"SwitchBeyondItsChoices", "Switch { whichChoice 2 choice [ Cube { } Sphere { } ] }", 0, ""},
    {"LodFirstLevel", "LOD { range [ 10 ] level [ Cube { } Sphere { } ] }", 12, ""},
    {"MatrixTransform", "MatrixTransform { Cube { } }", 0,
     "Vrml1MeshFile::traverse_vrml_node, node [MatrixTransform] not supported\n"},
    {"Appearance", "Separator { Material { } Texture2 { } Cube { } }", 12,
     "Vrml1MeshFile::traverse_vrml_node, node [Material] not supported\n"
     "Vrml1MeshFile::traverse_vrml_node, node [Texture2] not supported\n"},
    {"NullChild", "Separator { NULL }", 0,
     "Vrml1MeshFile::traverse_vrml_node, node [Empty] not supported\n"},
    {"LightInSeparator", "Separator { PointLight { } Cube { } }", 12,
     "Vrml1MeshFile::traverse_vrml_node, node [PointLight] not supported\n"},
};

void PrintTo(const SceneCase& c, std::ostream* out)
{
    *out << c.name;
}

class Vrml1SceneTest : public Vrml1MeshFileTest, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(Vrml1SceneTest, ConvertsTheSupportedNodes)
{
    const SceneCase& c = GetParam();
    ASSERT_EQ(load_scene(c.scene), 1);
    EXPECT_EQ(mesh.faces.size(), c.faces);
    EXPECT_EQ(messages(), c.messages);
    // The Material that was reported as unsupported must not shift the index either.
    for (const Face& face : mesh.faces)
        EXPECT_EQ(face.material, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, Vrml1SceneTest, ::testing::ValuesIn(kSceneCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A VRML 1.0 Cone or Cylinder converts to the mesh of the VRML 2.0 shape of
// the same sizes and parts: the same faces over the same box, whose height
// is the height given.
struct ShapeCase {
    const char* name;
    const char* vrml1;
    const char* vrml2;  // the geometry of a VRML 2.0 Shape
    // Half the height, because the shapes are centred on the origin: height 1.5 reaches from -0.75
    // to 0.75.
    double half_height;
};

// CylinderWithoutCaps gives no height, so its half height of 1 checks the default height of 2.
const ShapeCase kShapeCases[] = {
    {"Cone", "Cone { bottomRadius 0.7 height 1.5 }", "Cone { bottomRadius 0.7 height 1.5 }", 0.75},
    {"ConeSideOnly", "Cone { side TRUE bottom FALSE height 3 }", "Cone { bottom FALSE height 3 }", 1.5},
    {"Cylinder", "Cylinder { radius 0.4 height 2.5 }", "Cylinder { radius 0.4 height 2.5 }", 1.25},
    {"CylinderWithoutCaps", "Cylinder { top FALSE bottom FALSE }", "Cylinder { top FALSE bottom FALSE }", 1},
};

void PrintTo(const ShapeCase& c, std::ostream* out)
{
    *out << c.name;
}

class Vrml1ShapeTest : public Vrml1MeshFileTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(Vrml1ShapeTest, MatchesTheVrml2ShapeOfTheSameSizes)
{
    const ShapeCase& c = GetParam();
    ASSERT_EQ(load_scene(c.vrml1), 1);
    Mesh shape2("m2");
    // A second file name keeps scene.wrl, which the first load has just read, apart from the VRML
    // 2.0 scene.
    write_file("shape2.wrl", std::string("#VRML V2.0 utf8\nShape { geometry ") + c.vrml2 + " }\n");
    VrmlMeshFile file2(&shape2, "shape2.wrl");
    testing::internal::CaptureStdout();
    ASSERT_EQ(file2.load(), 1);
    testing::internal::GetCapturedStdout();

    // Two empty meshes would pass the comparisons of faces and boxes, so an empty result is ruled
    // out first.
    ASSERT_GT(mesh.faces.size(), 0u);
    EXPECT_EQ(mesh.faces.size(), shape2.faces.size());
    Vector min1(0, 0, 0), max1(0, 0, 0), min2(0, 0, 0), max2(0, 0, 0);
    mesh.compute_bounding_box(0);
    mesh.get_bounding_box(min1, max1);
    shape2.compute_bounding_box(0);
    shape2.get_bounding_box(min2, max2);
    auto text = [](const Vector& v) {
        // to_string keeps six decimals, so differences in the last bits of the coordinates do not
        // fail the comparison.
        return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
    };
    EXPECT_EQ(text(min1), text(min2));
    EXPECT_EQ(text(max1), text(max2));
    // Checked against the number in the table, since the two loaders could agree with each other
    // on a wrong height.
    EXPECT_DOUBLE_EQ(min1.y, -c.half_height);
    EXPECT_DOUBLE_EQ(max1.y, c.half_height);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Vrml1ShapeTest, ::testing::ValuesIn(kShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Vrml1MeshFileTest, SwitchConvertsOnlyTheChosenSphere)
{
    ASSERT_EQ(load_scene("Switch { whichChoice 1 choice [ Cube { } Sphere { } ] }"), 1);
    // The number of faces to expect is taken from a scene with the Sphere alone, so a change in
    // how finely spheres are divided does not break this test.
    Mesh sphere_only("s");
    Vrml1MeshFile sphere(&sphere_only, "sphere.wrl");
    write_file("sphere.wrl", std::string(kHeader) + "Sphere { }");
    testing::internal::CaptureStdout();
    ASSERT_EQ(sphere.load(), 1);
    testing::internal::GetCapturedStdout();
    // More than 12 faces rules out that the Cube was converted.
    EXPECT_GT(mesh.faces.size(), 12u);
    EXPECT_EQ(mesh.faces.size(), sphere_only.faces.size());
    // The Switch counts as one level, like a Separator.
    EXPECT_EQ(mesh.faces[0].depth, 1);
}

std::string repeat(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; i++)
        result += text;
    return result;
}

// Nodes nested deeper than the reader, the walk and the destructors can
// take are refused with one message; the load fails, so kubrel ends with
// status 1. 999 Separators around a Cube are the deepest loaded.
TEST_F(Vrml1MeshFileTest, NestingPastTheLimitIsRefused)
{
    // 999 Separators and the Cube make 1000 levels, the last number allowed. This load also fills
    // the mesh with 12 faces, which the refused loads below must not leave behind.
    ASSERT_EQ(load_scene(repeat("Separator {\n", 999) + "Cube { }\n" + repeat("}\n", 999)), 1);
    EXPECT_EQ(mesh.faces.size(), 12u);

    const char kRefused[] = "    Error: nodes nested more than 1000 deep, the scene is not loaded\n";
    // The first scene nests through child lists, the second through a choice written without
    // brackets, so the depth has to be counted on both ways of reading a node.
    const std::string scenes[] = {
        repeat("Separator {\n", 50000) + "Cube { }\n" + repeat("}\n", 50000),
        repeat("Switch { whichChoice 0 choice\n", 50000) + "Cube { }\n" + repeat("}\n", 50000),
    };
    for (const std::string& scene : scenes) {
        EXPECT_EQ(load_scene(scene), 0);
        EXPECT_NE(out.find(std::string("  Error in scene.wrl at line 1002:\n") + kRefused + "Timer"),
                  std::string::npos)
            << out.substr(0, 2000);
        // sizeof counts the closing zero as well, so the search begins one character past the
        // message, and a second "Error" anywhere after it fails the test.
        EXPECT_EQ(out.find("Error", out.find(kRefused) + sizeof kRefused), std::string::npos);
        EXPECT_EQ(mesh.faces.size(), 0u);
    }
}

// There is no DEF or USE in VRML 1.0: the words are passed over, and a
// scene that would name a node a thousand million times holds one Cube.
TEST_F(Vrml1MeshFileTest, DefAndUseDoNotMultiplyNodes)
{
    std::string scene = "DEF L0 Cube { }\n";
    // Each level names the one below ten times, so nine levels would come to ten to the power nine
    // Cubes if names were followed.
    for (int i = 1; i <= 9; i++)
        scene += "DEF L" + std::to_string(i) + " Separator { " + repeat("USE L" + std::to_string(i - 1) + " ", 10) +
                 "}\n";
    ASSERT_EQ(load_scene(scene), 1);
    EXPECT_EQ(mesh.faces.size(), 12u);
}

// Characters that make no token (a minus sign, '@') are passed over: the
// rest of the scene is still read.
TEST_F(Vrml1MeshFileTest, StrayCharactersDoNotEndTheScene)
{
    ASSERT_EQ(load_scene("Foo { offset -1 } @ Cube { }\n- Separator { Cube { } }\n"), 1);
    // Foo is not a known node and is not counted, so the Cube is top node 0 and the Separator top
    // node 1. Each brings 12 faces, which makes face 12 the first one of the second Cube.
    EXPECT_EQ(file->get_nr_top_nodes(), 2);
    EXPECT_EQ(mesh.faces.size(), 24u);
    EXPECT_EQ(mesh.faces[12].top_node, 1);
}

// The reader's current token file is the caller's again after every load,
// whichever way it ends.
TEST_F(Vrml1MeshFileTest, CurrentTokenFileIsRestored)
{
    // Declared before the guard and so destroyed after it: the global pointer is put back while
    // this object still exists.
    vrml1::VrmlFile callers;
    vrml1::CurrentTokenFileGuard guard;
    vrml1::current_token_file = &callers;
    // One scene loads and one is refused at its header; the missing file further down is the third
    // way a load can end.
    const std::string scenes[] = {std::string(kHeader) + "Cube { }", "#VRML V2.0 utf8\nShape { }"};
    for (const std::string& scene : scenes) {
        load(scene);
        EXPECT_EQ(vrml1::current_token_file, &callers);
    }
    Vrml1MeshFile absent(&mesh, "absent.wrl");
    testing::internal::CaptureStdout();
    EXPECT_EQ(absent.load(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(vrml1::current_token_file, &callers);
}

// WWWInline opens nothing: neither the scene itself (a cycle) nor a FIFO (a
// read that would block) is read, and the load ends.
TEST_F(Vrml1MeshFileTest, InlineOpensNoFile)
{
    // Opening a FIFO for reading waits for a writer, and there is none, so a load that opened this
    // one would hang instead of failing.
    ASSERT_EQ(mkfifo("pipe.wrl", 0600), 0);
    // scene.wrl is the name under which load writes this very text, which makes the first node
    // point at its own file.
    ASSERT_EQ(load_scene("WWWInline { url \"scene.wrl\" }\n"
                         "Separator { WWWInline { url [ \"pipe.wrl\" ] } Cube { } }\n"),
              1);
    EXPECT_EQ(mesh.faces.size(), 12u);
    EXPECT_EQ(messages(), "Vrml1MeshFile::traverse_vrml_node, node [WWWInline] not supported\n"
                          "Vrml1MeshFile::traverse_vrml_node, node [WWWInline] not supported\n");
}

TEST_F(Vrml1MeshFileTest, HierarchyAndCountListings)
{
    VrmlMeshFile::print_hierarchy_on = 1;
    VrmlMeshFile::print_node_counts = 1;
    int loaded = load_scene("Separator { Cube { } Foo } LOD { level [ Sphere { } Cube { } ] }");
    // Both switches are static and shared by later tests, so they are turned off before the first
    // assertion that could leave this test early.
    VrmlMeshFile::print_hierarchy_on = 0;
    VrmlMeshFile::print_node_counts = 0;
    ASSERT_EQ(loaded, 1);
    // The leading number is the depth. Foo is no known node, but it keeps its place among the
    // children as a missing node, so the Separator still lists two.
    EXPECT_NE(out.find("VRML hierarchy info begin\n"
                       "0: Separator id 0 children 2\n"
                       "  1: Cube\n"
                       "  1: ERROR: missing node\n"
                       "0: LOD id 1 children 2\n"
                       "  1: Sphere\n"
                       "  1: Cube\n"
                       "VRML hierarchy info end\n"),
              std::string::npos)
        << out;
    // The hierarchy lists two Cubes but the count is 1: only the first level of a LOD is
    // converted, here the Sphere, and the Cube in its second level is not counted.
    EXPECT_NE(out.find("node [Cube]: 1 nodes\nnode [Cone]: 0 nodes\n"), std::string::npos) << out;
    EXPECT_NE(out.find("node [Sphere]: 1 nodes\n"), std::string::npos) << out;
}

TEST_F(Vrml1MeshFileTest, SaveWritesVrml2WithItsOwnLogLines)
{
    ASSERT_EQ(load_scene("Cube { }"), 1);
    // Saving goes through another reader object on the same mesh, so what is written comes from
    // the mesh and not from the nodes that were loaded. The file is VRML 2.0 although this class
    // loads VRML 1.0.
    Vrml1MeshFile writer(&mesh, "out.wrl");
    testing::internal::CaptureStdout();
    writer.save();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.rfind("Vrml1MeshFile::save(out.wrl)\n  saving VRML version V2.0\n", 0), 0u) << log;
    EXPECT_NE(log.find("Vrml1MeshFile::write_vrml_vertices\n"), std::string::npos) << log;
    EXPECT_EQ(read_file("out.wrl").rfind("#VRML V2.0 utf8\n", 0), 0u);
}

}  // namespace

namespace {

// What the scene makes is weighed before the first face: past the triangles
// its bytes allow, the load fails with one message and an empty mesh.
TEST_F(Vrml1MeshFileTest, ScenesMakingMuchMoreThanTheyWriteAreRefused)
{
    // The limits are static, so their values are stored when kept is made and put back by its
    // destructor, also when an assertion ends the test early. It has to be declared before the
    // limits are changed.
    struct Kept {
        int64_t free = SceneLimits::free_triangles;
        int64_t per_byte = SceneLimits::triangles_per_byte;
        ~Kept()
        {
            SceneLimits::free_triangles = free;
            SceneLimits::triangles_per_byte = per_byte;
        }
    } kept;
    SceneLimits::free_triangles = 1000;
    // With nothing allowed per byte the length of a scene no longer matters, and the bound is
    // exactly 1000 triangles.
    SceneLimits::triangles_per_byte = 0;
    const std::string faces = "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } IndexedFaceSet { coordIndex [ " +
                              repeat("0 1 2 ", 400) + "] }\n";
    // A Cylinder counts as 40 triangles, a Cone as 20 and a Cube as 12, so the repeats pass 1000
    // by a small margin. The polygon has 1200 corners and so 1198 triangles, but its indices stand
    // in the file and it is let through. The Switch loads because only its chosen Cube is weighed;
    // the Sphere's 1800 would be too many.
    const struct {
        std::string scene;
        int refused;
    } cases[] = {
        {"Sphere { }\n", 1},                              // 1800 triangles
        {repeat("Cylinder { }\n", 30), 1},                // 1200
        {repeat("Cone { }\n", 60), 1},                    // 1200
        {repeat("Cube { }\n", 90), 1},                    // 1080
        {faces, 0},  // one polygon of 1198 triangles, written out
        {"Switch { whichChoice 0 choice [ Cube { } Sphere { } ] }\n", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load_scene(c.scene), c.refused ? 0 : 1) << c.scene.substr(0, 200);
        if (c.refused) {
            // The failed load must say why and leave no faces, even though earlier cases in the
            // loop use the same mesh.
            EXPECT_NE(messages().find("Error: more than 1000 triangles to convert from "), std::string::npos) << out;
            EXPECT_EQ(mesh.faces.size(), 0u);
        }
    }
}

}  // namespace

namespace {

// The conversion draws from the run's work meter before its first node:
// past the budget, the load fails with one message, nothing converted and
// nothing printed about the nodes.
TEST_F(Vrml1MeshFileTest, ConversionPastTheWorkBudgetIsRefusedBeforeItStarts)
{
    struct Kept {
        int64_t free = WorkBudget::free_units;
        int64_t per_byte = WorkBudget::units_per_byte;
        ~Kept()
        {
            WorkBudget::free_units = free;
            WorkBudget::units_per_byte = per_byte;
            // The meter goes on counting from load to load, so the units spent here are cleared
            // together with the budget.
            reset_work_meter();
        }
    } kept;
    // Each scene is costly in another way. Ten Spheres make 18000 triangles. The face set has
    // 24000 indices and no points, so every index is out of range and would print a warning. The
    // 1500 Material nodes are unsupported and would print a line each.
    const struct {
        const char* name;
        std::string scene;
    } cases[] = {
        {"triangles made", repeat("Sphere { }\n", 10)},
        {"indices walked, a warning each", "IndexedFaceSet { coordIndex [ " + repeat("0, 1, 2, ", 8000) + "] }\n"},
        {"nodes visited, a line each", "Separator { " + repeat("Material { } ", 1500) + "}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_work_meter();
        // First a budget large enough for each scene, to show that it loads and that the refusal
        // below comes from the budget alone.
        WorkBudget::free_units = 100000000;
        WorkBudget::units_per_byte = 0;
        EXPECT_EQ(load_scene(c.scene), 1) << out.substr(0, 2000);

        // Without this reset the work of the first load would count against the smaller budget.
        reset_work_meter();
        WorkBudget::free_units = 300000;
        EXPECT_EQ(load_scene(c.scene), 0);
        // The message has to be the first thing after the summary line, so no warning or line
        // about a node was printed before the refusal.
        EXPECT_EQ(messages().rfind("Error: more work (scene conversion) than 300000 units for ", 0), 0u)
            << out.substr(0, 2000);
        // The newline is character 25 of the closing words, counted from 0. The first newline of
        // the messages being that one means the whole refusal is a single line.
        EXPECT_EQ(messages().find("\n"), messages().find(", the scene is not loaded\n") + 25);
        // Looks for another "Error" from just after the first one, in the whole output and not
        // only in the conversion's messages.
        EXPECT_EQ(out.find("Error", out.find("Error") + 1), std::string::npos);
        // The load before this one filled the same mesh in the first case, so this also shows that
        // a refused load does not keep older faces.
        EXPECT_EQ(mesh.faces.size(), 0u);
    }
}

}  // namespace
