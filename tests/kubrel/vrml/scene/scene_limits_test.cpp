// VRML 2.0 scenes past the limits of the reader and the conversion: nested
// too deep for the stack, or multiplying through DEF/USE, prototypes and
// copied node values. Each is refused with one message and the load fails
// (kubrel then ends with status 1) instead of crashing or growing without
// end; scenes within the limits load as before.

#include "geom/Mesh.h"
#include "process/work_meter.h"
#include "test_files.h"
#include "vrml/scene/VrmlMeshFile.h"
#include "vrml/scene/read_scene.h"
#include "vrml/scene/scene_limits.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const char kNestingRefused[] = "Error: nodes nested more than 1000 deep, the scene is not loaded\n";

std::string repeat(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; i++)
        result += text;
    return result;
}

// count copies of text, each with its '#' replaced by its number from 1.
std::string numbered(const std::string& text, int count)
{
    std::string result;
    for (int i = 1; i <= count; i++) {
        std::string line = text;
        line.replace(line.find('#'), 1, std::to_string(i));
        result += line;
    }
    return result;
}

// levels Transforms, each on a line of its own, around a Shape with a Box:
// levels + 2 nodes inside each other.
std::string nested_transforms(int levels)
{
    return repeat("Transform { children [\n", levels) + "Shape { geometry Box { } }\n" +
           repeat("] }\n", levels);
}

// DEF L0 <leaf>, then levels Groups, each using the one before uses times.
std::string shared_levels(const std::string& leaf, int levels, int uses = 10)
{
    std::string text = "DEF L0 " + leaf + "\n";
    for (int i = 1; i <= levels; i++)
        text += "DEF L" + std::to_string(i) + " Group { children [ " +
                repeat("USE L" + std::to_string(i - 1) + " ", uses) + "] }\n";
    return text;
}

// A chain of Groups each holding the one before through USE: every Group is
// read at the top level, but converting or copying the last goes
// levels deep.
std::string use_chain(int levels)
{
    std::string text = "DEF A0 Group { }\n";
    for (int i = 1; i <= levels; i++)
        text += "DEF A" + std::to_string(i) + " Group { children USE A" + std::to_string(i - 1) + " }\n";
    return text;
}

class SceneLimitsTest : public VrmlTest
{
protected:
    static inline const std::string kHeader = "#VRML V2.0 utf8\n";
    // What the scene makes beyond its bytes is only free_triangles.
    static void allow_triangles(int64_t free)
    {
        SceneLimits::free_triangles = free;
        SceneLimits::triangles_per_byte = 0;
    }
    void TearDown() override
    {
        SceneLimits::max_nodes = kept_.max_nodes;
        SceneLimits::free_triangles = kept_.free_triangles;
        SceneLimits::triangles_per_byte = kept_.triangles_per_byte;
        SceneLimits::max_made_triangles = kept_.max_made_triangles;
        VrmlTest::TearDown();
    }
    // Loads the scene text (after a header) into mesh; out holds what the
    // load printed.
    int load(const std::string& scene)
    {
        write_file("scene.wrl", kHeader + scene);
        VrmlMeshFile file(&mesh, "scene.wrl");
        CapturedOutput output;
        int result = file.load();
        output.finish();
        out = output.out;
        return result;
    }
    // How often the text stands in out.
    int count(const std::string& text) const
    {
        int n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
            n++;
        return n;
    }
    Mesh mesh{"m"};
    std::string out;

private:
    struct {
        int64_t max_nodes = SceneLimits::max_nodes;
        int64_t free_triangles = SceneLimits::free_triangles;
        int64_t triangles_per_byte = SceneLimits::triangles_per_byte;
        int64_t max_made_triangles = SceneLimits::max_made_triangles;
    } kept_;
};

TEST_F(SceneLimitsTest, NestingUpToTheLimitLoads)
{
    ASSERT_EQ(load(nested_transforms(998)), 1) << out.substr(0, 2000);
    EXPECT_EQ(mesh.faces.size(), 12u);

    EXPECT_EQ(load(nested_transforms(999)), 0);
    EXPECT_EQ(count(std::string("  Error in scene.wrl at line 1001:\n    ") + kNestingRefused), 1) << out;
    EXPECT_EQ(mesh.faces.size(), 0u);
}

struct NestingCase {
    const char* name;
    std::function<std::string()> scene;
    // The location line before the message; empty when the refusal comes
    // after the file was read.
    const char* location;
    const char* message;
};

const NestingCase kNestingCases[] = {
    {"Children", [] { return nested_transforms(20000); }, "  Error in scene.wrl at line 1002:\n",
     kNestingRefused},
    {"PrototypeBody",
     [] { return "PROTO Deep [ ] {\n" + nested_transforms(5000) + "}\nDeep { }\n"; },
     "  Error in PROTO Deep at line 1001:\n", kNestingRefused},
    {"InterfaceDefault",
     [] { return "PROTO Deep [ field SFNode n\n" + nested_transforms(5000) + "] { Group { } }\n"; },
     "  Error in scene.wrl at line 1002:\n", kNestingRefused},
    // A value standing for itself through IS.
    {"SelfReference",
     [] {
         return std::string("PROTO Q [ field SFNode n NULL ] { Shape { geometry IS n } }\n"
                            "PROTO P [ field SFNode m NULL ] { Q { n IS n } }\n"
                            "P { m Box { } }\n");
     },
     "  Error in PROTO Q at line 1:\n", kNestingRefused},
    // Read flat, walked deep by the conversion.
    {"ConvertedUseChain", [] { return use_chain(2000); }, "",
     "Error: nodes nested more than 1000 deep through USE, the scene is not loaded\n"},
    // Read flat, copied deep where IS hands the value to the body.
    {"CopiedUseChain",
     [] {
         return use_chain(2000) + "PROTO P [ field MFNode k [ ] ] { Group { children IS k } }\n" +
                "P { k USE A2000 }\n";
     },
     "  Error in PROTO P at line 1:\n", kNestingRefused},
};

class DeepSceneTest : public SceneLimitsTest, public ::testing::WithParamInterface<NestingCase>
{
};

TEST_P(DeepSceneTest, IsRefusedWithOneMessage)
{
    const NestingCase& c = GetParam();
    EXPECT_EQ(load(c.scene()), 0);
    EXPECT_EQ(count("Error:"), 1) << out.substr(0, 3000);
    EXPECT_EQ(count(std::string(c.location) + (c.location[0] ? "    " : "") + c.message), 1) << out;
    EXPECT_EQ(mesh.faces.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenes, DeepSceneTest, ::testing::ValuesIn(kNestingCases),
                         [](const ::testing::TestParamInfo<NestingCase>& info) { return info.param.name; });

TEST_F(SceneLimitsTest, ChainedDefNamesNameOneNode)
{
    // Names are no nesting: any number of them before one node.
    ASSERT_EQ(load(repeat("DEF a ", 200000) + "DEF b Shape { geometry Box { } }\nUSE a\n"), 1);
    EXPECT_EQ(mesh.faces.size(), 24u);
}

TEST_F(SceneLimitsTest, SharedNodesAreConvertedAtEveryUseWithinTheLimits)
{
    // Each level converted at the top and in the next: 1111 uses of one Box,
    // 13332 triangles, exactly what the plan foresees.
    const std::string scene = shared_levels("Shape { geometry Box { } }", 3);
    allow_triangles(13332);
    ASSERT_EQ(load(scene), 1) << out.substr(0, 2000);
    EXPECT_EQ(mesh.faces.size(), 13332u);
    EXPECT_EQ(count("Mesh::add_def_name_group(L0, "), 1111);

    allow_triangles(13331);
    EXPECT_EQ(load(scene), 0);
    EXPECT_EQ(count("Error: more than 13331 triangles to convert from " + std::to_string(kHeader.size() + scene.size()) +
                    " bytes of scene files, the scene is not loaded\n"),
              1)
        << out;
    EXPECT_EQ(mesh.faces.size(), 0u);
}

TEST_F(SceneLimitsTest, SharedGroupsMultiplyingPastTheLimitAreRefusedBeforeConverting)
{
    // 950 bytes, a thousand million Boxes.
    EXPECT_EQ(load(shared_levels("Shape { geometry Box { } }", 9)), 0);
    EXPECT_EQ(count("  12 lines read, and 10 top level nodes\n"
                    "Error: more than 10000000 nodes to convert, a shared node at every use, the "
                    "scene is not loaded\n"),
              1)
        << out;
    EXPECT_EQ(count("Mesh::add_def_name_group"), 0);
    EXPECT_EQ(mesh.faces.size(), 0u);
}

TEST_F(SceneLimitsTest, SharedGeometryPastTheLimitIsRefusedBeforeItsFirstConversion)
{
    // Few nodes, but 100000 Spheres of 1800 triangles.
    const std::string scene = shared_levels("Shape { geometry Sphere { } }", 5);
    EXPECT_EQ(load(scene), 0);
    EXPECT_EQ(count("Error: more than " +
                    std::to_string(SceneLimits::free_triangles +
                                   SceneLimits::triangles_per_byte * int64_t(kHeader.size() + scene.size())) +
                    " triangles to convert"),
              1)
        << out;
    EXPECT_EQ(count("Mesh::add_def_name_group"), 0);
    EXPECT_EQ(mesh.faces.size(), 0u);
}

// Prototypes P1 to P<levels>, each making the one before twice, then one
// instance of the last: 1.3 KB for 22 levels, 2^22 leaves. The body of
// P<i> is made from the names of the two before it.
std::string doubling_prototypes(const std::string& leaf, int levels,
                                const std::function<std::string(const std::string&, const std::string&)>& body)
{
    std::string text = "PROTO P0 [ ] { " + leaf + " }\n";
    for (int i = 1; i <= levels; i++)
        text += "PROTO P" + std::to_string(i) + " " + body(std::to_string(i), "P" + std::to_string(i - 1)) + "\n";
    return text + "P" + std::to_string(levels) + " { }\n";
}

std::string doubling_in_body(const std::string& leaf, int levels)
{
    return doubling_prototypes(leaf, levels, [](const std::string&, const std::string& before) {
        return "[ ] { Group { children [ " + before + " { } " + before + " { } ] } }";
    });
}

const char kTriangle[] = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
                         " coordIndex [ 0 1 2 -1 ] } }";

struct MultiplyingCase {
    const char* name;
    std::function<std::string()> scene;
};

const MultiplyingCase kMultiplyingCases[] = {
    {"PrototypeBodies", [] { return doubling_in_body("Group { }", 22); }},
    {"PrototypeBodiesOfATriangle", [] { return doubling_in_body(kTriangle, 22); }},
    // What the body hands on by IS is made wherever it lands.
    {"InterfaceDefaults",
     [] {
         return doubling_prototypes("Group { }", 22, [](const std::string&, const std::string& before) {
             return "[ field MFNode c [ " + before + " { } " + before + " { } ] ] { Group { children IS c } }";
         });
     }},
    {"ValuesGiven",
     [] {
         return "PROTO H [ field MFNode c [ ] ] { Group { children IS c } }\n" +
                doubling_prototypes("Group { }", 22, [](const std::string&, const std::string& before) {
                    return "[ ] { H { c [ " + before + " { } " + before + " { } ] } }";
                });
     }},
    {"DeclaredInTheBody",
     [] {
         return doubling_prototypes("Group { }", 22, [](const std::string& i, const std::string& before) {
             return "[ ] { PROTO Q" + i + " [ ] { Group { children [ " + before + " { } " + before +
                    " { } ] } } Q" + i + " { } }";
         });
     }},
    // Shared Groups are cheap to read, but IS copies the value it hands on,
    // a shared node at every use.
    {"CopiedSharedGroups",
     [] {
         return shared_levels("Group { }", 9) +
                "PROTO C [ field MFNode k [ ] ] { Group { children IS k } }\nC { k USE L9 }\n";
     }},
};

class MultiplyingSceneTest : public SceneLimitsTest, public ::testing::WithParamInterface<MultiplyingCase>
{
};

TEST_P(MultiplyingSceneTest, IsRefusedBeforeItsNodesAreMade)
{
    // Read without the load, which frees the nodes: what was made at the
    // refusal stays to be counted.
    std::vector<VrmlNode*> top_nodes;
    CapturedOutput output;
    EXPECT_THROW(read_scene_text(GetParam().scene().c_str(), &top_nodes), SceneRefused);
    output.finish();
    // Far below the limit: only what stays within it was made (a
    // declaration builds its default values once).
    EXPECT_LT(vrml_state().nodes.size(), 10000u);
    EXPECT_NE(output.out.find("    Error: more than 500000 nodes made, prototype instances included, the scene "
                              "is not loaded\n"),
              std::string::npos)
        << output.out.substr(0, 3000);
}

INSTANTIATE_TEST_SUITE_P(Scenes, MultiplyingSceneTest, ::testing::ValuesIn(kMultiplyingCases),
                         [](const ::testing::TestParamInfo<MultiplyingCase>& info) { return info.param.name; });

TEST_F(SceneLimitsTest, PrototypesMakingExactlyTheNodeLimitLoad)
{
    // What an instance will make is foreseen exactly, not overestimated:
    // 11 declarations and, the instances apart, 6 * 2^10 - 2 nodes, of which
    // the body read once for all instances of a level makes a few.
    const std::string scene = doubling_in_body(kTriangle, 10);
    std::vector<VrmlNode*> top_nodes;
    read_scene_text(scene.c_str(), &top_nodes);
    EXPECT_LT(vrml_state().nodes.size(), 60u);
    const int64_t made = 11 + 6 * 1024 - 2;

    SceneLimits::max_nodes = made;
    ASSERT_EQ(load(scene), 1) << out.substr(0, 2000);
    EXPECT_EQ(mesh.faces.size(), 1024u);

    SceneLimits::max_nodes = made - 1;
    EXPECT_EQ(load(scene), 0);
    EXPECT_EQ(count("  Error in scene.wrl at line 13:\n    Error: more than " + std::to_string(made - 1) +
                    " nodes made, prototype instances included, the scene is not loaded\n"),
              1)
        << out.substr(0, 3000);
}

TEST_F(SceneLimitsTest, PrototypesAndCopiesMultiplyingPastTheNodeLimitAreRefused)
{
    SceneLimits::max_nodes = 5000;
    const std::string refused = "    Error: more than 5000 nodes made, prototype instances included, the "
                                "scene is not loaded\n";

    // About 1 KB: each prototype's body holds ten instances of the one before.
    std::string prototypes = "PROTO P0 [ ] { Shape { geometry Box { } } }\n";
    for (int i = 1; i <= 9; i++)
        prototypes += "PROTO P" + std::to_string(i) + " [ ] { Group { children [ " +
                      repeat("P" + std::to_string(i - 1) + " { } ", 10) + "] } }\n";
    EXPECT_EQ(load(prototypes + "P9 { }\n"), 0);
    EXPECT_EQ(count("Error:"), 1) << out.substr(0, 3000);
    EXPECT_EQ(count(refused), 1) << out.substr(0, 3000);

    // Shared Groups are cheap to read, but IS copies the value it hands on.
    EXPECT_EQ(load(shared_levels("Group { }", 9) +
                   "PROTO C [ field MFNode k [ ] ] { Group { children IS k } }\nC { k USE L9 }\n"),
              0);
    EXPECT_EQ(count("  Error in PROTO C at line 1:\n" + refused), 1) << out.substr(0, 3000);
}

}  // namespace

namespace {

// count indices of a polygon over the three points of kPoints.
std::string polygon(int count)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += std::to_string(i % 3) + " ";
    return text;
}

const char kPoints[] = "coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }";

std::string points_along(int count, const char* axis_format)
{
    std::string text;
    for (int i = 0; i < count; i++) {
        char point[64];
        std::snprintf(point, sizeof point, axis_format, i);
        text += point;
    }
    return text;
}

struct WeighedCase {
    const char* name;
    std::function<std::string()> scene;
    // Further files the scene reads, by name.
    std::function<std::vector<std::pair<std::string, std::string>>()> files;
};

std::vector<std::pair<std::string, std::string>> no_files()
{
    return {};
}

// Each makes more than 1000 triangles from a few hundred bytes, each by
// one path; without that path's weight it would load.
const WeighedCase kWeighedCases[] = {
    {"Extrusion",  // 30 x 30: 1740 triangles
     [] {
         return "Shape { geometry Extrusion { spine [ " + points_along(30, "0 %d 0, ") + "] crossSection [ " +
                points_along(30, "%d 1, ") + "] } }\n";
     },
     no_files},
    {"ElevationGrid",  // 30 x 30: 1682 triangles
     [] { return std::string("Shape { geometry ElevationGrid { xDimension 30 zDimension 30 } }\n"); }, no_files},
    {"UsedPolygon",  // one polygon of 120 corners, 10 times: 1180 triangles
     [] {
         return "DEF F Shape { geometry IndexedFaceSet { " + std::string(kPoints) + " coordIndex [ " +
                polygon(120) + "] } }\n" + repeat("USE F\n", 9);
     },
     no_files},
    {"DoubledBoxes",  // 255 Boxes: 3060 triangles
     [] {
         std::string text = "DEF B0 Shape { geometry Box { } }\n";
         for (int i = 1; i <= 7; i++)
             text += "DEF B" + std::to_string(i) + " Group { children [ USE B" + std::to_string(i - 1) + " USE B" +
                     std::to_string(i - 1) + " ] }\n";
         return text;
     },
     no_files},
    {"Sphere", [] { return std::string("Shape { geometry Sphere { } }\n"); }, no_files},
    {"Cylinders",  // 40 triangles each
     [] { return "DEF C Shape { geometry Cylinder { } }\n" + repeat("USE C\n", 29); }, no_files},
    {"Cones",  // 20 triangles each
     [] { return "DEF C Shape { geometry Cone { } }\n" + repeat("USE C\n", 59); }, no_files},
    {"PrototypeDefaults",  // 20 instances of a default polygon of 60 corners: 1160 triangles
     [] {
         return "PROTO P [ field MFInt32 idx [ " + polygon(60) + "] ] { Shape { geometry IndexedFaceSet { " +
                kPoints + " coordIndex IS idx } } }\n" + repeat("P { }\n", 20);
     },
     no_files},
    {"ExternPrototypeDefaults",
     [] { return "EXTERNPROTO P [ field MFInt32 idx ] \"lib.wrl\"\n" + repeat("P { }\n", 20); },
     [] {
         return std::vector<std::pair<std::string, std::string>>{
             {"lib.wrl", "#VRML V2.0 utf8\nPROTO P [ field MFInt32 idx [ " + polygon(60) +
                             "] ] { Shape { geometry IndexedFaceSet { " + kPoints + " coordIndex IS idx } } }\n"}};
     }},
    {"InlineFanOut",  // 5 x 4 Inlines of a polygon of 60 corners: 1160 triangles
     [] { return repeat("Inline { url \"b.wrl\" }\n", 5); },
     [] {
         return std::vector<std::pair<std::string, std::string>>{
             {"b.wrl", "#VRML V2.0 utf8\n" + repeat("Inline { url \"c.wrl\" }\n", 4)},
             {"c.wrl", "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { " + std::string(kPoints) +
                           " coordIndex [ " + polygon(60) + "] } }\n"}};
     }},
};

class WeighedSceneTest : public SceneLimitsTest, public ::testing::WithParamInterface<WeighedCase>
{
};

TEST_P(WeighedSceneTest, IsRefusedBeforeItsGeometryIsMade)
{
    allow_triangles(1000);
    for (const auto& [name, text] : GetParam().files())
        write_file(name, text);
    EXPECT_EQ(load(GetParam().scene()), 0);
    EXPECT_EQ(count("Error:"), 1) << out.substr(0, 3000);
    // The message follows the reading at once: nothing was converted.
    EXPECT_EQ(count(" top level nodes\nError: more than 1000 triangles to convert from "), 1) << out.substr(0, 3000);
    EXPECT_EQ(mesh.faces.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenes, WeighedSceneTest, ::testing::ValuesIn(kWeighedCases),
                         [](const ::testing::TestParamInfo<WeighedCase>& info) { return info.param.name; });

TEST_F(SceneLimitsTest, WhatAFileWritesOutLoadsWhateverTheLimit)
{
    // 400 triangles written out, nothing allowed beyond the bytes.
    allow_triangles(0);
    std::string faces;
    for (int i = 0; i < 400; i++)
        faces += "0 1 2 -1 ";
    ASSERT_EQ(load("Shape { geometry IndexedFaceSet { " + std::string(kPoints) + " coordIndex [ " + faces +
                   "] } }\n"),
              1)
        << out.substr(0, 2000);
    EXPECT_EQ(mesh.faces.size(), 400u);

    // Ten of them by USE are made, not written.
    EXPECT_EQ(load("DEF F Shape { geometry IndexedFaceSet { " + std::string(kPoints) + " coordIndex [ " + faces +
                   "] } }\n" + repeat("USE F\n", 9)),
              0);
    EXPECT_EQ(count("Error: more than "), 1) << out.substr(0, 2000);
}

TEST_F(SceneLimitsTest, InlinesOfOneFileShareItsNodes)
{
    // Ten Inlines of ten Inlines of one Shape: three files read once each,
    // a hundred Shapes converted.
    write_file("b.wrl", "#VRML V2.0 utf8\n" + repeat("Inline { url \"c.wrl\" }\n", 10));
    write_file("c.wrl", "#VRML V2.0 utf8\nShape { geometry Box { } }\n");
    std::vector<VrmlNode*> top_nodes;
    CapturedOutput output;
    read_scene_text(repeat("Inline { url \"b.wrl\" }\n", 10).c_str(), &top_nodes);
    output.finish();
    EXPECT_EQ(vrml_state().nodes.size(), 10u + 10u + 2u);

    ASSERT_EQ(load(repeat("Inline { url \"b.wrl\" }\n", 10)), 1) << out.substr(0, 2000);
    EXPECT_EQ(mesh.faces.size(), 1200u);

    // Inside prototype instances given other values too: a declaration, and
    // an instance, a Transform and an Inline each, share one file's Shape and Box.
    const std::string instances = "PROTO P [ field SFVec3f t 0 0 0 ] { Transform { translation IS t children "
                                  "Inline { url \"c.wrl\" } } }\n" +
                                  numbered("P { t # 0 0 }\n", 10);
    reset_vrml_state();
    CapturedOutput again;
    read_scene_text(instances.c_str(), &top_nodes);
    again.finish();
    EXPECT_EQ(vrml_state().nodes.size(), 1u + 10u * 3u + 2u);
    ASSERT_EQ(load(instances), 1) << out.substr(0, 2000);
    EXPECT_EQ(mesh.faces.size(), 120u);
}

struct WorkCase {
    const char* name;
    std::string scene;
    const char* kind = "scene conversion";
};

// Scenes whose conversion makes little or no geometry but walks, visits or
// prints in proportion to a count the file multiplies: each is refused from
// the run's work meter before its conversion starts, with one message, and
// loads under an ample budget.
class WorkMeterTest : public SceneLimitsTest
{
protected:
    void SetUp() override
    {
        SceneLimitsTest::SetUp();
        reset_work_meter();
    }
    void TearDown() override
    {
        WorkBudget::free_units = kept_.free_units;
        WorkBudget::units_per_byte = kept_.units_per_byte;
        reset_work_meter();
        SceneLimitsTest::TearDown();
    }

private:
    struct {
        int64_t free_units = WorkBudget::free_units;
        int64_t units_per_byte = WorkBudget::units_per_byte;
    } kept_;
};

TEST_F(WorkMeterTest, ConversionPastTheBudgetIsRefusedBeforeItStarts)
{
    const std::string normals = repeat("0 0 1, ", 400);
    const std::string heights = repeat("0 ", 400);
    const WorkCase kCases[] = {
        {"empty groups visited", shared_levels("Group { }", 5, 4)},
        {"unused normals walked at every use",
         shared_levels("Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] }"
                       " coordIndex [0 1 2] normal Normal { vector [" + normals + "] } } }",
                       3, 4)},
        {"indices without coordinates, a warning each",
         shared_levels("Shape { geometry IndexedFaceSet { coordIndex [" + repeat("0 1 2 -1 ", 100) + "] } }",
                       3, 4)},
        {"heights of an empty ElevationGrid",
         shared_levels("Shape { geometry ElevationGrid { height [" + heights + "] } }", 3, 4)},
        {"scales of an Extrusion without a cross-section",
         shared_levels("Shape { geometry Extrusion { crossSection [] scale [" + repeat("1 1, ", 300) + "] } }", 3, 4)},
        {"triangles made", shared_levels("Shape { geometry Box { } }", 5, 4)},
        {"prototype bodies read for instances given other values",
         "PROTO Heights [ field SFFloat x 1 ] { ElevationGrid { xSpacing IS x height [" + heights + "] } }\n" +
             numbered("Shape { geometry Heights { x #.5 } }\n", 300),
         "prototype bodies read"},
    };
    for (const WorkCase& c : kCases) {
        SCOPED_TRACE(c.name);
        reset_work_meter();
        WorkBudget::free_units = 100000000;
        ASSERT_EQ(load(c.scene), 1) << out.substr(0, 2000);

        reset_work_meter();
        WorkBudget::free_units = 300000;
        WorkBudget::units_per_byte = 0;
        EXPECT_EQ(load(c.scene), 0);
        EXPECT_NE(out.find(std::string("Error: more work (") + c.kind + ") than 300000 units for "),
                  std::string::npos)
            << out.substr(0, 2000);
        EXPECT_EQ(out.find("warning"), std::string::npos) << "converted before the refusal";
        EXPECT_EQ(mesh.faces.size(), 0u);
        WorkBudget::units_per_byte = 1000;
    }
}

// What instances of a prototype have alike is not done again for each: the
// body is read once for instances given the same values, and list defaults
// are shared, not copied value by value. Each scene is refused where it is.
TEST_F(WorkMeterTest, InstancesShareWhatTheyHaveAlike)
{
    const WorkCase kCases[] = {
        {"body read once",
         "PROTO P [ ] { Group { children [ Shape { geometry Box { } } WorldInfo { info [" + repeat("\"a\" ", 800) +
             "] } ] } }\n" + repeat("P { }\n", 30)},
        {"strings", "PROTO S [ field MFString v [" + repeat("\"a\" ", 400) + "] ] { Shape { geometry Box { } } }\n" +
                        repeat("S { }\n", 300)},
        {"rotations", "PROTO S [ field MFRotation v [" + repeat("0 0 1 0, ", 400) +
                          "] ] { Shape { geometry Box { } } }\n" + repeat("S { }\n", 300)},
        {"colors", "PROTO S [ field MFColor v [" + repeat("1 0 0, ", 400) + "] ] { Shape { geometry Box { } } }\n" +
                       repeat("S { }\n", 300)},
    };
    for (const WorkCase& c : kCases) {
        SCOPED_TRACE(c.name);
        reset_work_meter();
        WorkBudget::free_units = 1000000;
        WorkBudget::units_per_byte = 0;
        EXPECT_EQ(load(c.scene), 1) << out.substr(0, 2000);
        EXPECT_EQ(out.find("Error"), std::string::npos) << out.substr(0, 2000);
    }
    // Given other values, each instance reads its body again.
    reset_work_meter();
    EXPECT_EQ(load("PROTO P [ field SFFloat x 0 ] { Group { children [ Shape { geometry Box { } } WorldInfo { "
                   "info [" + repeat("\"a\" ", 800) + "] } ] } }\n" + numbered("P { x # }\n", 30)),
              0);
    EXPECT_EQ(count("Error: more work (prototype bodies read) than 1000000 units"), 1) << out.substr(0, 2000);
}

// Strings and node texts copied into every instance of nested prototypes:
// given a node value, no instance shares its body, so each of the 1000
// leaves copies its interface and what IS hands on. Reading the bodies
// costs some 2 M units, the copies near 40 M: refused under 10 M as copies,
// loaded under an ample budget.
TEST_F(WorkMeterTest, CopiedStringsAndNodeTextsAreCharged)
{
    const std::string text = "\"" + std::string(10000, 'a') + "\"";
    // P1 to P3 each declare `fields` and hold ten instances of the one
    // below, each given a node and `given`.
    auto nested = [](const std::string& leaf, const std::string& fields = "", const std::string& given = "") {
        std::string scene = leaf + "\n";
        for (int i = 1; i <= 3; i++)
            scene += "PROTO P" + std::to_string(i) + " [ field SFNode n NULL " + fields + " ] { Group { children [ " +
                     repeat("P" + std::to_string(i - 1) + " { n Group { } " + given + " } ", 10) + "] } }\n";
        return scene + "P3 { }\n";
    };
    const WorkCase kCases[] = {
        {"string default", nested("PROTO P0 [ field SFNode n NULL field SFString s " + text + " ] { Group { } }")},
        {"string handed on by IS",
         nested("PROTO P0 [ field SFNode n NULL field SFString s \"\" ] { WorldInfo { title IS s } }",
                "field SFString s " + text, "s IS s")},
        {"node text default",
         nested("PROTO P0 [ field SFNode n NULL field SFNode t WorldInfo { title " + text + " } ] { Group { } }")},
        {"node texts in a list default",
         nested("PROTO P0 [ field SFNode n NULL field MFNode t [ WorldInfo { title " + text + " } ] ] { Group { } }")},
    };
    for (const WorkCase& c : kCases) {
        SCOPED_TRACE(c.name);
        reset_work_meter();
        WorkBudget::free_units = 1000000000;
        WorkBudget::units_per_byte = 0;
        EXPECT_EQ(load(c.scene), 1) << out.substr(0, 2000);

        reset_work_meter();
        WorkBudget::free_units = 10000000;
        EXPECT_EQ(load(c.scene), 0);
        EXPECT_EQ(count("Error: more work (prototype values copied) than 10000000 units"), 1) << out.substr(0, 2000);
    }
}

// The budget grows with the bytes of text read, up to a 0 byte that ends the
// text, not with the file's size on disk.
TEST_F(WorkMeterTest, BudgetGrowsWithTheTextRead)
{
    WorkBudget::free_units = 0;
    WorkBudget::units_per_byte = 1000;
    const std::string scene = shared_levels("Group { }", 5, 4);
    ASSERT_EQ(load(scene + "\n" + repeat(" ", 4000)), 1) << out.substr(0, 2000);

    reset_work_meter();
    EXPECT_EQ(load(scene + std::string(1, '\0') + repeat(" ", 4000)), 0);
    EXPECT_NE(out.find("Error: more work (scene conversion)"), std::string::npos) << out.substr(0, 2000);
}

}  // namespace
