// Prototypes: scenes built from PROTO and EXTERNPROTO instances convert to
// the same mesh as the scene written out plainly; recursion, deep nesting,
// missing files and unknown instance fields end with their messages.

#include "geom/Face.h"
#include "geom/Mesh.h"
#include "geom/MeshMaterial.h"
#include "geom/Vertex.h"
#include "vrml/nodes/PROTOList.h"
#include "vrml/nodes/PROTONodes.h"
#include "vrml/scene/VrmlMeshFile.h"
#include "vrml/scene/read_scene.h"
#include "test_files.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <utility>

namespace {

const char kHeader[] = "#VRML V2.0 utf8\n";

// Turns a scene text into something comparable. geometry() does the whole round of write, load and
// print, and leaves mesh and out behind for the checks. Both belong to the latest call, so a test
// that loads several scenes has to look at them before the next load.
class PrototypeTest : public VrmlTest
{
protected:
    // Loads the scene into a fresh mesh; returns the vertices and faces as
    // text, out keeps what the load printed.
    std::string geometry(const std::string& scene)
    {
        // Many scenes are loaded in one process, and some use the same name for different things,
        // such as P or In, so each load begins by resetting what the reader keeps between scenes.
        reset_vrml_state();
        write_file("scene.wrl", kHeader + scene);
        mesh.reset(new Mesh("m"));
        VrmlMeshFile file(mesh.get(), "scene.wrl");
        CapturedOutput output;
        int loaded = file.load();
        output.finish();
        out = output.out;
        std::ostringstream text;
        // The result of load() is part of the text, so two scenes match only if it was the same
        // for both, even when both meshes are empty.
        text << "loaded " << loaded << "\n";
        // Vertices are written in mesh order with the stream's usual six digits, so a comparison
        // demands the same order but does not see differences beyond the sixth digit.
        for (auto v : std::as_const(mesh->vertices))
            text << v.position.x << " " << v.position.y << " " << v.position.z << "\n";
        for (const Face& f : mesh->faces) {
            for (int i : f.vertex_indices)
                text << i << " ";
            text << "\n";
        }
        return text.str();
    }
    // Needs an earlier geometry(), as mesh is null before the first load. One Box counts 12: six
    // sides of two triangles each.
    int faces() const { return static_cast<int>(mesh->faces.size()); }
    std::unique_ptr<Mesh> mesh;
    std::string out;
};

// The box prototype of the examples and its plain form.
const char kBoxPrototype[] =
    "PROTO Bx [ field SFVec3f s 1 1 1 ] { Shape { geometry Box { size IS s } } }\n";

struct SameMeshCase {
    const char* name;
    const char* prototypes;
    const char* plain;
};

// Each pair states one rule of the reader as an equality. An empty plain scene says that the
// prototype text builds nothing: an instance stands for the first node of its body, and a ROUTE in
// that place leaves it with none. With several instances their order matters too, since vertices
// are compared in order. Some later cases declare or define a name again between two instances of
// one prototype, so the body read for the first must not be reused for the second.
const SameMeshCase kSameMesh[] = {
    {"field IS", "PROTO Bx [ field SFVec3f s 1 1 1 ] { Shape { geometry Box { size IS s } } }\n"
                 "Bx { s 4 4 4 }",
     "Shape { geometry Box { size 4 4 4 } }"},
    {"default value", "PROTO Bx [ field SFVec3f s 1 2 3 ] { Shape { geometry Box { size IS s } } }\n"
                      "Bx { }",
     "Shape { geometry Box { size 1 2 3 } }"},
    {"nested instances",
     "PROTO In [ field SFVec3f s 1 1 1 ] { Box { size IS s } }\n"
     "PROTO Out [ field SFVec3f t 0 0 0  field SFVec3f s 1 1 1 ] {\n"
     "  Transform { translation IS t children Shape { geometry In { s IS s } } } }\n"
     "Out { t 5 0 0 s 2 2 2 }  Out { }",
     "Transform { translation 5 0 0 children Shape { geometry Box { size 2 2 2 } } }\n"
     "Transform { children Shape { geometry Box { size 1 1 1 } } }"},
    {"instance standing for an instance",
     "PROTO In [ field SFFloat r 1 ] { Shape { geometry Cylinder { radius IS r } } }\n"
     "PROTO Wrap [ field SFFloat r 1 ] { In { r IS r } }\n"
     "Group { children [ Wrap { r 3 } ] }",
     "Group { children [ Shape { geometry Cylinder { radius 3 } } ] }"},
    {"SFNode IS", "PROTO Hold [ field SFNode g NULL ] { Shape { geometry IS g } }\n"
                  "Hold { g Cone { height 4 } }",
     "Shape { geometry Cone { height 4 } }"},
    {"SFNode default", "PROTO Hold [ field SFNode g Box { size 2 2 2 } ] { Shape { geometry IS g } }\n"
                       "Hold { }  Hold { }",
     "Shape { geometry Box { size 2 2 2 } }  Shape { geometry Box { size 2 2 2 } }"},
    {"MFNode IS",
     "PROTO Row [ field MFNode kids [ ] ] { Transform { translation 1 0 0 children IS kids } }\n"
     "Row { kids [ Shape { geometry Box { } }\n"
     "             Transform { translation 0 3 0 children Shape { geometry Cone { } } } ] }",
     "Transform { translation 1 0 0 children [ Shape { geometry Box { } }\n"
     "  Transform { translation 0 3 0 children Shape { geometry Cone { } } } ] }"},
    {"MFNode IS of instances",
     "PROTO Bx [ field SFVec3f s 1 1 1 ] { Shape { geometry Box { size IS s } } }\n"
     "PROTO Row [ field MFNode kids [ ] ] { Transform { translation 1 0 0 children IS kids } }\n"
     "Row { kids [ Bx { s 2 2 2 } Bx { } ] }",
     "Transform { translation 1 0 0 children [ Shape { geometry Box { size 2 2 2 } }\n"
     "  Shape { geometry Box { size 1 1 1 } } ] }"},
    {"IS in node position", "PROTO G [ field SFNode n NULL ] { Group { children [ IS n ] } }\n"
                            "G { n Shape { geometry Box { } } }",
     "Group { children [ Shape { geometry Box { } } ] }"},
    {"USE in a value waits for the body",
     "PROTO Hold [ field SFNode g NULL ] { Shape { geometry IS g } }\n"
     "Shape { geometry DEF B Box { size 3 3 3 } }  Hold { g USE B }",
     "Shape { geometry DEF B Box { size 3 3 3 } }  Shape { geometry USE B }"},
    {"instance inside a value is built where IS uses it",
     "PROTO Bx [ field SFVec3f s 1 1 1 ] { Shape { geometry Box { size IS s } } }\n"
     "PROTO G [ field SFNode n NULL ] { Transform { translation 0 0 7 children [ IS n ] } }\n"
     "G { n Bx { s 2 2 2 } }",
     "Transform { translation 0 0 7 children Shape { geometry Box { size 2 2 2 } } }"},
    {"later definition wins", "PROTO P [ ] { Shape { geometry Box { } } }\n"
                              "PROTO P [ ] { Shape { geometry Cone { } } }  P { }",
     "Shape { geometry Cone { } }"},
    {"built-in name is never a prototype", "PROTO Box [ ] { Cone { } }  Shape { geometry Box { } }",
     "Shape { geometry Box { } }"},
    {"comment brace inside the body", "PROTO P [ ] { # not the end }\n Shape { geometry Box { } } }\n"
                                      "P { }",
     "Shape { geometry Box { } }"},
    {"ROUTE first in the body: no node", "PROTO P [ ] { ROUTE a.b TO c.d Shape { geometry Box { } } }\n"
                                         "P { }",
     ""},
    {"definition without instance", "PROTO P [ ] { Shape { geometry Box { } } }", ""},
    // Instances share a body read before only where it makes the same nodes.
    {"instances given other values",
     "PROTO Bx [ field SFVec3f s 1 1 1 ] { Shape { geometry Box { size IS s } } }\n"
     "Bx { s 2 2 2 } Bx { } Bx { s 2 2 2 } Bx { s 3 3 3 } Bx { }",
     "Shape { geometry Box { size 2 2 2 } } Shape { geometry Box { size 1 1 1 } }\n"
     "Shape { geometry Box { size 2 2 2 } } Shape { geometry Box { size 3 3 3 } }\n"
     "Shape { geometry Box { size 1 1 1 } }"},
    {"prototype in the body declared again",
     "PROTO In [ ] { Box { } }  PROTO P [ ] { Shape { geometry In { } } }\n"
     "P { }  PROTO In [ ] { Cone { } }  P { }",
     "Shape { geometry Box { } }  Shape { geometry Cone { } }"},
    {"USE in the body of a name defined again",
     "PROTO P [ ] { Shape { geometry USE X } }\n"
     "Shape { geometry DEF X Box { } }  P { }  Shape { geometry DEF X Cone { } }  P { }",
     "Shape { geometry DEF X Box { } }  Shape { geometry USE X }\n"
     "Shape { geometry DEF X Cone { } }  Shape { geometry USE X }"},
    {"IS in the body of an outer instance's field",
     "PROTO In [ ] { Box { size IS s } }\n"
     "PROTO Out [ field SFVec3f s 1 1 1 ] { Shape { geometry In { } } }  Out { s 2 2 2 }  Out { s 3 3 3 }",
     "Shape { geometry Box { size 2 2 2 } }  Shape { geometry Box { size 3 3 3 } }"},
};

TEST_F(PrototypeTest, InstancesConvertLikeThePlainScene)
{
    for (const SameMeshCase& c : kSameMesh) {
        // The plain scene goes first so that out holds the prototype scene's messages when the
        // checks below print and search it.
        std::string expected = geometry(c.plain);
        std::string actual = geometry(c.prototypes);
        EXPECT_EQ(actual, expected) << c.name << "\n" << out;
        // A scene can give the right mesh and still complain, so the output is searched as well.
        // Without its first letter the word is found as both Error and error.
        EXPECT_EQ(out.find("rror"), std::string::npos) << c.name << "\n" << out;
    }
}

TEST_F(PrototypeTest, BoxInstanceSpansItsSize)
{
    // A side of 4 centred on the origin puts each coordinate of each corner at 2 or -2; the
    // default side of 1 would give 0.5.
    geometry(std::string(kBoxPrototype) + "Bx { s 4 4 4 }");
    // An ASSERT, because the loop below would pass without checking anything on a mesh with no
    // vertices.
    ASSERT_EQ(faces(), 12);
    for (auto v : std::as_const(mesh->vertices))
        for (double c : {v.position.x, v.position.y, v.position.z})
            EXPECT_EQ(std::abs(c), 2) << out;
}

// An instance takes the place and depth of its first body node.
TEST_F(PrototypeTest, HierarchyShowsInstancesAsTheirBodyNode)
{
    // A static switch, not tied to one VrmlMeshFile. It is set back right after the load and
    // before the first ASSERT, which could leave the test and let the printing run on in others.
    VrmlMeshFile::print_hierarchy_on = 1;
    geometry("PROTO G [ ] { Group { children Shape { geometry Box { } } } }\n"
             "PROTO E [ ] { ROUTE a.b TO c.d Group { } }  G { }  E { }");
    VrmlMeshFile::print_hierarchy_on = 0;
    size_t begin = out.find("VRML hierarchy info begin\n");
    size_t end = out.find("VRML hierarchy info end\n");
    ASSERT_NE(end, std::string::npos) << out;
    // G's instance adds a line of its own but no level: its Group is at 0, like a Group written in
    // place, and the Shape at 1. E's body begins with a ROUTE, so its instance has no node to show
    // and prints the same line as a declaration, which is why "PROTO E def" comes twice.
    EXPECT_EQ(out.substr(begin, end - begin),
              "VRML hierarchy info begin\n"
              "0: PROTO G def\n"
              "0: PROTO E def\n"
              "0: PROTO G\n"
              "0: Group id 0 children 1\n"
              "  1: Shape id 0\n"
              "0: PROTO E def\n");
    ASSERT_EQ(faces(), 12);
    EXPECT_EQ(mesh->faces[0].depth, 1);
}

TEST_F(PrototypeTest, MaterialFromAnInstance)
{
    // The instance's colour differs from the default 1 0 0 in all three parts, so a default
    // slipping through would fail each check below.
    geometry("PROTO Red [ field SFColor c 1 0 0 ] { Material { diffuseColor IS c } }\n"
             "Shape { appearance Appearance { material Red { c 0 0.5 1 } } geometry Box { } }");
    // The mesh's default material, then the Shape's.
    ASSERT_EQ(mesh->materials.size(), 2u);
    const MeshMaterial* material = mesh->materials[1];
    EXPECT_FLOAT_EQ(material->diffuse[0], 0);
    EXPECT_FLOAT_EQ(material->diffuse[1], 0.5);
    EXPECT_FLOAT_EQ(material->diffuse[2], 1);
    EXPECT_NE(out.find("material node pointed to PROTO [Red]\n"), std::string::npos) << out;
}

TEST_F(PrototypeTest, ExternalPrototypes)
{
    write_file("box.wrl", std::string(kHeader) + kBoxPrototype);
    // The quoted PROTO in WorldInfo must be taken as a string, not as a declaration. Table, the
    // one the cases ask for, needs Leg, declared before it, so picking a PROTO by name has to keep
    // the file's earlier declarations as well. Lamp lies between them unused.
    write_file("lib.wrl", std::string(kHeader) +
                              "WorldInfo { info \"PROTO Decoy [ ] { Cone { } }\" }\n"
                              "PROTO Leg [ field SFFloat h 1 ] { Shape { geometry Cylinder { height IS h } } }\n"
                              "PROTO Lamp [ ] { Shape { geometry Sphere { } } }\n"
                              "PROTO Table [ field SFFloat h 2  field SFVec3f top 4 0.2 4 ] {\n"
                              "  Group { children [ Shape { geometry Box { size IS top } }\n"
                              "    Transform { translation 1 -1 1 children Leg { h IS h } } ] } }\n");
    // A url that exists but is no regular file; the last case below has to pass over it to reach
    // box.wrl.
    std::filesystem::create_directory("folder");
    // A named string and not a temporary, since two cases keep its c_str() until the loop has run.
    // The height 3 comes from the h 3 given to the instance and handed on through Leg, and the box
    // has the library's default for top, 4 0.2 4.
    const std::string plain_table =
        "Group { children [ Shape { geometry Box { size 4 0.2 4 } }\n"
        "  Transform { translation 1 -1 1 children Shape { geometry Cylinder { height 3 } } } ] }";
    const SameMeshCase cases[] = {
        {"file", "EXTERNPROTO Bx [ field SFVec3f s ] \"box.wrl\"  Bx { s 4 4 4 }",
         "Shape { geometry Box { size 4 4 4 } }"},
        {"fragment naming the file's PROTO",
         "EXTERNPROTO Bx [ field SFVec3f s ] \"box.wrl#Bx\"  Bx { s 4 4 4 }",
         "Shape { geometry Box { size 4 4 4 } }"},
        {"library file: one of many, using an earlier one",
         "EXTERNPROTO Table [ field SFFloat h field SFVec3f top ] \"lib.wrl#Table\"\n"
         "Table { h 3 }",
         plain_table.c_str()},
        {"another name for a library PROTO",
         "EXTERNPROTO Tbl [ field SFFloat h field SFVec3f top ] \"lib.wrl#Table\"  Tbl { h 3 }",
         plain_table.c_str()},
        {"urls tried in order",
         "EXTERNPROTO Bx [ field SFVec3f s ] [ \"missing.wrl\" \"folder\" \"box.wrl\" ]\n"
         "Bx { s 4 4 4 }",
         "Shape { geometry Box { size 4 4 4 } }"},
    };
    for (const SameMeshCase& c : cases) {
        std::string expected = geometry(c.plain);
        EXPECT_EQ(geometry(c.prototypes), expected) << c.name << "\n" << out;
    }
    // out still holds the load of the last case, the one with three urls, so that case has to stay
    // last. Each url tried leaves a line, in the order of the list, followed by an error for the
    // two that fail.
    EXPECT_NE(out.find("EXTERNPROTO in [missing.wrl]\n  Error in missing.wrl at line 1:\n"
                       "    could not open EXTERNPROTO file [missing.wrl]\n"
                       "EXTERNPROTO in [folder]\n  Error in folder at line 1:\n"
                       "    could not open EXTERNPROTO file [folder]\n"
                       "EXTERNPROTO in [box.wrl]\n"),
              std::string::npos)
        << out;
}

TEST_F(PrototypeTest, MissingExternalFileLosesOnlyItsGeometry)
{
    geometry("EXTERNPROTO Gone [ field SFVec3f s ] \"gone.wrl#Gone\"\n"
             "Gone { s 2 2 2 }  Shape { geometry Box { } }  Gone { }");
    EXPECT_EQ(faces(), 12);
    EXPECT_NE(out.find("EXTERNPROTO in [gone.wrl#Gone]\n  Error in gone.wrl at line 1:\n"
                       "    could not open EXTERNPROTO file [gone.wrl]\n"),
              std::string::npos)
        << out;
    // Expected once for each of the two instances of Gone, so the second search starts one
    // character after the first hit.
    const std::string no_definition = "    PROTO has no definition (maybe its file wasn't found)\n";
    size_t first = out.find(no_definition);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find(no_definition, first + 1), std::string::npos) << out;

    // A library without the PROTO named is reported the same way.
    write_file("lib.wrl", std::string(kHeader) + kBoxPrototype);
    geometry("EXTERNPROTO Cyl [ ] \"lib.wrl#Cyl\"  Cyl { }  Shape { geometry Box { } }");
    EXPECT_EQ(faces(), 12);
    EXPECT_NE(out.find("no PROTO [Cyl] in EXTERNPROTO file [lib.wrl]\n"), std::string::npos) << out;
}

TEST_F(PrototypeTest, ExternalInterfaceIsTheFiles)
{
    write_file("two.wrl", std::string(kHeader) +
                              "PROTO Two [ field SFVec3f s 3 3 3  field SFFloat unused 0 ] {\n"
                              "  Shape { geometry Box { size IS s } } }\n");
    std::string expected = geometry("Shape { geometry Box { size 3 3 3 } }");
    // Declared without defaults and with three fields: the file's two
    // fields and their defaults are used.
    EXPECT_EQ(geometry("EXTERNPROTO Two [ field SFVec3f s field SFFloat unused field SFInt32 extra ]\n"
                       "  \"two.wrl\"  Two { }"),
              expected);
    // 3/2 sets the three fields declared in the scene against the two in the file. The message
    // belongs to the load inside the EXPECT_EQ above, which was the latest.
    EXPECT_NE(out.find("Error: EXTERNPROTO/PROTO parameter mismatch: 3/2 parameters respectively\n"),
              std::string::npos)
        << out;
}

// Each scene would build instances without end; it ends with the message
// and keeps what was built before.
TEST_F(PrototypeTest, RecursionIsRefused)
{
    write_file("loop.wrl", std::string(kHeader) +
                               "PROTO Loop [ ] { Group { children [ Shape { geometry Box { } } Loop { } ] } }\n");
    struct Case {
        const char* name;
        const char* scene;
        const char* message;
        int faces;
    };
    // In the first four scenes one Box is built before the inner instance is refused, which makes
    // 12 faces. The last gives 24: the outer A builds a Box and goes on to H, whose value holds
    // another A. That one came from the scene and not from A's body, so it is built with a second
    // Box, and the refusal strikes its default for n, which names A once more.
    const Case cases[] = {
        {"body instantiates itself",
         "PROTO A [ ] { Group { children [ Shape { geometry Box { } } A { } ] } }  A { }",
         "PROTO [A] instantiates itself, not built", 12},
        {"through another prototype",
         "PROTO B [ ] { Group { children [ Shape { geometry Box { } } A { } ] } }\n"
         "PROTO A [ ] { Group { children [ B { } ] } }  A { }",
         "PROTO [A] instantiates itself, not built", 12},
        {"through an EXTERNPROTO", "EXTERNPROTO Loop [ ] \"loop.wrl\"  Loop { }",
         "PROTO [Loop] instantiates itself, not built", 12},
        {"default naming its own prototype",
         "PROTO A [ field SFNode n A { } ] { Group { children [ Shape { geometry Box { } } IS n ] } }\n"
         "A { }",
         "PROTO [A] instantiates itself, not built", 12},
        {"default through a value",
         "PROTO A [ field SFNode n A { } ] { Group { children [ Shape { geometry Box { } } IS n ] } }\n"
         "PROTO H [ field MFNode v [ ] ] { Group { children IS v } }\n"
         "A { n H { v A { } } }",
         "PROTO [A] instantiates itself, not built", 24},
    };
    for (const Case& c : cases) {
        geometry(c.scene);
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
        EXPECT_EQ(faces(), c.faces) << c.name << "\n" << out;
    }
}

TEST_F(PrototypeTest, NestingThroughValuesIsNoRecursion)
{
    // N's body has no N in it. The nested ones arrive through n, from the text of the instance, so
    // they end by themselves and must not be taken for the recursion refused above.
    const char kNest[] = "PROTO N [ field SFNode n NULL ] { Group { children [ IS n ] } }\n";
    std::string scene = std::string(kNest) + "PROTO W [ ] { N { n N { n N { n Shape { geometry Box { } } } } } }\n"
                        "N { n N { n W { } } }";
    geometry(scene);
    EXPECT_EQ(faces(), 12) << out;
    EXPECT_EQ(out.find("not built"), std::string::npos) << out;

    // Nesting too deep for the reader's recursion ends with a message.
    std::string deep = kNest;
    // Opens 100 instances, each inside the n of the one before; the 100 closing braces added after
    // the Shape match them. That is beyond the limit of 64 named in the message, and the Shape
    // sits innermost, so no face is made.
    for (int i = 0; i < 100; i++)
        deep += "N { n ";
    deep += "Shape { geometry Box { } }" + std::string(100, '}');
    geometry(deep);
    EXPECT_EQ(faces(), 0);
    EXPECT_NE(out.find("PROTO [N] nested more than 64 deep, not built\n"), std::string::npos) << out;
}

// A value recorded inside a recorded value (the PROTO's default) must not
// turn the Inline switch back on for the rest of the outer recording.
TEST_F(PrototypeTest, InlinesInRecordedValuesAreReadOnlyWhenBuilt)
{
    write_file("part.wrl", std::string(kHeader) + "Shape { geometry Box { } }\n");
    geometry("PROTO Hold [ field SFNode g NULL ] { Group { children [ IS g ] } }\n"
             "Hold { g Group { children [\n"
             "  PROTO Q [ field SFNode d Cone { } ] { Cone { } }\n"
             "  Inline { url \"part.wrl\" } ] } }");
    EXPECT_EQ(faces(), 12) << out;
    // The file must be read once: reading it while the value is recorded and again when it is
    // built would print the line twice, which the second search would find.
    size_t first = out.find("Inline::parse, file [part.wrl]");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("Inline::parse, file [part.wrl]", first + 1), std::string::npos) << out;

    // A value no IS uses is built after the body all the same.
    geometry("PROTO U [ field SFNode n NULL ] { Group { } }  U { n Inline { url \"part.wrl\" } }");
    // The Inline is read, as its message shows, but with no IS to place it its Box does not enter
    // the mesh.
    EXPECT_EQ(faces(), 0);
    EXPECT_NE(out.find("Inline::parse, file [part.wrl]"), std::string::npos) << out;
}

TEST_F(PrototypeTest, NotRegularExternalFileIsNotOpened)
{
    // Opening a named pipe for reading normally waits for a writer, and none comes here, so a
    // reader that tried it would hang the test instead of failing it.
    ASSERT_EQ(mkfifo("pipe.wrl", 0600), 0);
    geometry("EXTERNPROTO P [ ] \"pipe.wrl\"  P { }  Shape { geometry Box { } }");
    EXPECT_EQ(faces(), 12);
    EXPECT_NE(out.find("could not open EXTERNPROTO file [pipe.wrl]"), std::string::npos) << out;
}

TEST_F(PrototypeTest, DeclarationsAndInstancesAsNodes)
{
    std::vector<VrmlNode*> nodes;
    CapturedOutput output;
    read_scene_text("PROTO P [ exposedField SFFloat f 2  field MFNode m [ Box { } ] ] {\n"
                    "  Group { } WorldInfo { info \"{\" } } Transform { } }\n"
                    "P { f 5 }",
                    &nodes);
    output.finish();
    ASSERT_EQ(nodes.size(), 2u);
    PROTO* definition = dynamic_cast<PROTO*>(nodes[0]);
    PROTO* instance = dynamic_cast<PROTO*>(nodes[1]);
    ASSERT_TRUE(definition && instance);
    // A quoted brace counts: the body runs on to the next unmatched "}".
    EXPECT_EQ(definition->body, "{\n  Group { } WorldInfo { info \"{\" } } Transform { } }");
    EXPECT_TRUE(definition->body_nodes.empty());
    EXPECT_EQ(instance->type_code, 56);
    EXPECT_STREQ(instance->type_name, "P");
    // The instance has a field object of its own; giving it 5 leaves the declaration's default of
    // 2 for later ones.
    EXPECT_EQ(instance->field_at<SFFloat>(0)->value, 5);
    EXPECT_EQ(definition->field_at<SFFloat>(0)->value, 2);
    // When the body is recorded, the quoted brace raises the depth to 3, so the two braces after
    // it bring it back to 1 and Transform still belongs to the text. When that text is read as
    // nodes, the quoted brace is part of a string, the second of those braces closes the body, and
    // Transform is not reached: two nodes.
    ASSERT_EQ(instance->body_nodes.size(), 2u);
    EXPECT_STREQ(instance->body_nodes[0]->type_name, "Group");
    EXPECT_STREQ(instance->body_nodes[1]->type_name, "WorldInfo");
    EXPECT_EQ(prototype_target(instance), instance->body_nodes[0]);

    // Copies share the body nodes.
    std::unique_ptr<VrmlNode> copy(instance->create_copy());
    EXPECT_EQ(static_cast<PROTO*>(copy.get())->body_nodes, instance->body_nodes);
}

TEST_F(PrototypeTest, ListScopes)
{
    PROTOList list;
    // On the stack, and destroyed before list, so the list cannot be their owner. a and c both get
    // the name A to tell the scopes apart.
    PROTO a, b, c;
    std::strcpy(a.type_name, "A");
    std::strcpy(b.type_name, "B");
    std::strcpy(c.type_name, "A");
    list.add(&a);
    list.add(&b);
    // Opens an empty scope: the names added before it are hidden, not removed, until
    // restore_state() brings them back and drops what was added since, here c.
    list.store_state();
    EXPECT_EQ(list.find("A"), nullptr);
    list.add(&c);
    EXPECT_EQ(list.find("A"), &c);
    EXPECT_EQ(list.find("B"), nullptr);
    list.restore_state();
    EXPECT_EQ(list.find("A"), &a);
    EXPECT_EQ(list.find("B"), &b);

    CapturedOutput output;
    // One restore too many: the list says so and leaves its two declarations as they are.
    list.restore_state();
    output.finish();
    EXPECT_EQ(output.out, "Error: PROTOList::restore_state called before store_state\n");
    EXPECT_EQ(list.declarations.size(), 2u);

    b.body = "{ Box { } }";
    b.add_field(new VsVariableNode("f", new SFFloat(2), kPlainField));
    CapturedOutput printed;
    list.print();
    printed.finish();
    EXPECT_EQ(printed.out, "PROTOList::print(), 2 PROTOs\n"
                           "0: PROTO A [\n\n]\n{\n\n}\n-----\n"
                           "1: PROTO B [\n0: SFFloat f [ 2 ]\n\n]\n{\n{ Box { } }\n}\n-----\n");
}

// The message goes to standard output, then the program stops with status
// 1; the child sends standard output to standard error for the check.
TEST(PrototypeDeathTest, UnknownInstanceFieldEndsTheProgram)
{
    reset_vrml_state();
    EXPECT_EXIT(
        {
            std::cout.rdbuf(std::cerr.rdbuf());
            std::vector<VrmlNode*> nodes;
            read_scene_text(kBoxPrototype, &nodes);
            read_scene_text("\nBx { s 1 1 1 size 2 2 2 }", &nodes);
        },
        testing::ExitedWithCode(1), "  Error in  at line 2:\n    Unknown field \\[size\\], in PROTO, aborting");
}

}  // namespace
