// Whole scenes from files, with Inline files, their name scopes and the
// guards against cycles, deep nesting and files that are not regular.

#include "vrml/nodes/GroupingNodes.h"
#include "vrml/fields/MFFields.h"
#include "vrml/nodes/Route.h"
#include "vrml/nodes/VrmlNode.h"
#include "vrml/scene/read_scene.h"
#include "test_files.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Writes small scene files, reads them with read_scene_file and checks the version it returns, the
// text it prints and the nodes it hands back. The contents of an Inline file hang below its Inline
// node as children, so the tests look there for what was read or refused. The DEF table, the
// routes and the current file live in the global vrml_state(), which is why a test that reads
// several unrelated scenes resets it in between.
class InlineTest : public VrmlTest
{
protected:
    int read(const std::string& name)
    {
        // Drops the pointers only; no node is deleted here.
        nodes.clear();
        CapturedOutput output;
        int version = read_scene_file(name, &nodes);
        // The capture is ended before its texts are taken. Both are overwritten by each read, so a
        // test sees the output of its last read alone.
        output.finish();
        out = output.out;
        err = output.err;
        return version;
    }
    std::vector<VrmlNode*> nodes;
    std::string out;
    std::string err;
};

const char kHeader[] = "#VRML V2.0 utf8\n";

// Every node reached from the nodes through node fields, counted by type
// name; shared nodes count once per place.
void count_nodes(const VrmlNode* node, std::map<std::string, int>* counts)
{
    // A node field set to NULL ends the recursion. Nothing records visited nodes, so the node
    // graph must be free of cycles.
    if (!node)
        return;
    (*counts)[node->type_name]++;
    for (int i = 0; i < node->field_count(); i++) {
        const Field* field = node->get_field(i);
        if (!field)
            continue;
        if (field->type_id() == kSFNode)
            count_nodes(static_cast<const SFNode*>(field)->node, counts);
        if (field->type_id() == kMFNode)
            for (const Field* element : static_cast<const MFNode*>(field)->elements)
                count_nodes(static_cast<const SFNode*>(element)->node, counts);
    }
}

TEST_F(InlineTest, RealSceneIsReadWhole)
{
    // The scene names its Inline file without a directory, so both files have to lie in the
    // working directory. copy_file throws if the target already exists.
    for (const char* name : {"scene.wrl", "part.wrl"})
        std::filesystem::copy_file(std::string(FIXTURE_DIR) + "/" + name, name);
    EXPECT_EQ(read("scene.wrl"), 2);
    EXPECT_EQ(out, "VRML version 2.0\nInline::parse, file [part.wrl]\n");
    EXPECT_EQ(err, "");

    std::map<std::string, int> counts;
    for (const VrmlNode* node : nodes)
        count_nodes(node, &counts);
    const std::map<std::string, int> expected = {
        {"Anchor", 1}, {"Appearance", 4}, {"AudioClip", 1}, {"Background", 1},
        {"Billboard", 1}, {"Box", 7}, {"Collision", 1}, {"Color", 1},
        {"ColorInterpolator", 1}, {"Cone", 1}, {"Coordinate", 3}, {"CoordinateInterpolator", 1},
        {"Cylinder", 1}, {"CylinderSensor", 1}, {"DirectionalLight", 1}, {"ElevationGrid", 1},
        {"Extrusion", 1}, {"Fog", 1}, {"FontStyle", 1}, {"Group", 3},
        {"ImageTexture", 1}, {"IndexedFaceSet", 1}, {"IndexedLineSet", 1}, {"Inline", 1},
        {"LOD", 1}, {"Material", 3}, {"MovieTexture", 1}, {"NavigationInfo", 1},
        {"Normal", 1}, {"NormalInterpolator", 1}, {"OrientationInterpolator", 1},
        {"PixelTexture", 1}, {"PlaneSensor", 1}, {"PointLight", 1}, {"PointSet", 1},
        {"PositionInterpolator", 1}, {"ProximitySensor", 1}, {"ScalarInterpolator", 1},
        {"Script", 1}, {"Shape", 15}, {"Sound", 1}, {"Sphere", 1}, {"SphereSensor", 1},
        {"SpotLight", 1}, {"Switch", 1}, {"Text", 1}, {"TextureCoordinate", 1},
        {"TextureTransform", 1}, {"TimeSensor", 1}, {"TouchSensor", 1}, {"Transform", 2},
        {"Viewpoint", 1}, {"VisibilitySensor", 1}, {"WorldInfo", 1},
    };
    // Comparing whole maps also fails on a type that is not listed, not just on a wrong count.
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(nodes.size(), 31u);

    // The Inline file's own route resolves in its scope, while it is read;
    // the scene's routes follow, and the one naming a node of the Inline
    // file is dropped.
    const auto& routes = vrml_state().routes;
    // Each pair is the source field and the target field of one route, in the order the routes
    // were made. The first is the Inline file's own, and it starts and ends at the same node.
    const int expected_fields[][2] = {{9, 5}, {6, 0}, {3, 6}, {6, 0}, {3, 9}, {4, 0}};
    ASSERT_EQ(routes.size(), 6u);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(routes[i]->from_field, expected_fields[i][0]) << i;
        EXPECT_EQ(routes[i]->to_field, expected_fields[i][1]) << i;
    }
    EXPECT_EQ(routes[0]->from_node, routes[0]->to_node);
    EXPECT_STREQ(routes[5]->to_node->type_name, "Script");
    // A name defined in the Inline file must not outlive the reading of that file.
    EXPECT_EQ(vrml_state().def_table.find("Inner", kAnyNodeType), nullptr);
    EXPECT_EQ(vrml_state().current_token_file, nullptr);
}

TEST_F(InlineTest, UrlFormsName)
{
    write_file("sub.wrl", std::string(kHeader) + "Box { } Sphere { }");
    const struct {
        const char* url;
        const char* file_name;
        int children;
    } kCases[] = {
        {"file://sub.wrl", "sub.wrl", 2},
        {"file:sub.wrl", "sub.wrl", 2},
        {"//sub.wrl", "sub.wrl", 2},
        {"sub.wrl", "sub.wrl", 2},
        {"http://host/sub.wrl", "http://host/sub.wrl", 0},
    };
    for (const auto& c : kCases) {
        reset_vrml_state();
        write_file("main.wrl", std::string(kHeader) + "Inline { url \"" + c.url + "\" }");
        EXPECT_EQ(read("main.wrl"), 2);
        ASSERT_EQ(nodes.size(), 1u);
        Inline* node = static_cast<Inline*>(nodes[0]);
        EXPECT_EQ(node->file_name, c.file_name);
        EXPECT_EQ(node->children()->size(), c.children) << c.url;
    }
    // Only the last case is left in out, the one that could not be opened.
    EXPECT_EQ(out, "VRML version 2.0\nInline::parse, file [http://host/sub.wrl]\n"
                   "  error opening file [http://host/sub.wrl]\n");
}

TEST_F(InlineTest, NamesAreScopedPerFile)
{
    // A is defined two files further out and C only here. Names pass neither inwards nor outwards,
    // so USE A fails in both included files, USE C in the middle one and USE B at the top.
    write_file("inner.wrl", "#VRML V2.0 utf8\nDEF C Box { } USE A\n");
    write_file("middle.wrl",
               "#VRML V2.0 utf8\nDEF B Box { }\nUSE A\nInline { url \"inner.wrl\" }\nUSE C\nUSE B\n");
    write_file("main.wrl",
               "#VRML V2.0 utf8\nDEF A Box { }\nInline { url \"middle.wrl\" }\nUSE B\nUSE A\n");
    EXPECT_EQ(read("main.wrl"), 2);
    EXPECT_EQ(out, "VRML version 2.0\n"
                   "Inline::parse, file [middle.wrl]\n"
                   "  Error in middle.wrl at line 3:\n      couldn't find DEF for this id: A\n"
                   "Inline::parse, file [inner.wrl]\n"
                   "  Error in inner.wrl at line 2:\n      couldn't find DEF for this id: A\n"
                   "  Error in middle.wrl at line 5:\n      couldn't find DEF for this id: C\n"
                   "  Error in main.wrl at line 4:\n      couldn't find DEF for this id: B\n");
    // A, the Inline and USE A at the top; B, the inner Inline and USE B in
    // the middle file.
    ASSERT_EQ(nodes.size(), 3u);
    // USE yields the very node of the DEF, not a copy, so the pointers are equal.
    EXPECT_EQ(nodes[2], nodes[0]);
    MFNode* middle = static_cast<Inline*>(nodes[1])->children();
    ASSERT_EQ(middle->size(), 3);
    EXPECT_EQ(middle->at(2)->node, middle->at(0)->node);
    // The shared mark is on the place that uses the node, while the place that defined it stays
    // unmarked. That tells apart two fields holding the same pointer.
    EXPECT_EQ(middle->at(2)->shared, 1);
    EXPECT_EQ(middle->at(0)->shared, 0);
}

TEST_F(InlineTest, CyclesAreReportedAndNotFollowed)
{
    write_file("self.wrl", "#VRML V2.0 utf8\nBox { }\nInline { url \"self.wrl\" }\n");
    EXPECT_EQ(read("self.wrl"), 2);
    EXPECT_EQ(out, "VRML version 2.0\nInline::parse, file [self.wrl]\n"
                   "  error: Inline file [self.wrl] includes itself, not read\n");
    // The refused Inline remains in the scene as a node, next to the Box.
    EXPECT_EQ(nodes.size(), 2u);

    reset_vrml_state();
    write_file("a.wrl", "#VRML V2.0 utf8\nInline { url \"b.wrl\" }\n");
    // The cycle is closed under another spelling, ./a.wrl for a.wrl, so comparing the names as
    // plain text would miss it. The Cone behind the refused Inline must still be read.
    write_file("b.wrl", "#VRML V2.0 utf8\nInline { url \"./a.wrl\" } Cone { }\n");
    EXPECT_EQ(read("a.wrl"), 2);
    EXPECT_EQ(out, "VRML version 2.0\nInline::parse, file [b.wrl]\nInline::parse, file [./a.wrl]\n"
                   "  error: Inline file [./a.wrl] includes itself, not read\n");
    MFNode* b = static_cast<Inline*>(nodes[0])->children();
    ASSERT_EQ(b->size(), 2);
    EXPECT_EQ(static_cast<Inline*>(b->at(0)->node)->children()->size(), 0);
}

TEST_F(InlineTest, DeepNestingStopsAtTheBound)
{
    // The chain is longer than the bound, so that the bound stops it and not a file that does not
    // exist. With n0 as level 1, the file n(kMaxInlineDepth - 1) is the last one read and the next
    // is refused.
    const int files = kMaxInlineDepth + 4;
    for (int i = 0; i < files; i++)
        write_file("n" + std::to_string(i) + ".wrl",
                   "#VRML V2.0 utf8\nInline { url \"n" + std::to_string(i + 1) + ".wrl\" }\n");
    EXPECT_EQ(read("n0.wrl"), 2);
    std::string refused = "  error: Inline file [n" + std::to_string(kMaxInlineDepth) +
                          ".wrl] nested more than " + std::to_string(kMaxInlineDepth) +
                          " deep, not read\n";
    EXPECT_NE(out.find(refused), std::string::npos) << out;
    // The scene file counts as the first level.
    EXPECT_EQ(out.find("Inline::parse, file [n" + std::to_string(kMaxInlineDepth + 1)),
              std::string::npos);
}

TEST_F(InlineTest, OnlyRegularFilesAreOpened)
{
    // Opening a pipe for reading normally waits for a writer, so a reader that did not check the
    // file type first would hang here.
    ASSERT_EQ(mkfifo("pipe.wrl", 0600), 0);
    std::filesystem::create_directory("folder.wrl");
    // An Inline without a url prints nothing and tries to open nothing, but still counts among the
    // four nodes.
    write_file("main.wrl", "#VRML V2.0 utf8\nInline { url [ \"pipe.wrl\" ] }\n"
                           "Inline { url \"folder.wrl\" }\nInline { url \"missing.wrl\" }\n"
                           "Inline { }\n");
    EXPECT_EQ(read("main.wrl"), 2);
    EXPECT_EQ(out, "VRML version 2.0\n"
                   "Inline::parse, file [pipe.wrl]\n  error opening file [pipe.wrl]\n"
                   "Inline::parse, file [folder.wrl]\n  error opening file [folder.wrl]\n"
                   "Inline::parse, file [missing.wrl]\n  error opening file [missing.wrl]\n");
    EXPECT_EQ(nodes.size(), 4u);
    // The scene file itself is held to the same check and gives -1.
    EXPECT_EQ(read("pipe.wrl"), -1);
}

TEST_F(InlineTest, ProgressIsCheckedAfterEachTopLevelToken)
{
    std::string body = "#VRML V2.0 utf8\nGroup {\n" + std::string(247, '\n') + "}";
    write_file("long.wrl", body);
    write_file("main.wrl", "#VRML V2.0 utf8\nInline { url \"long.wrl\" }\n");
    EXPECT_EQ(read("main.wrl"), 2);
    EXPECT_EQ(out, "VRML version 2.0\nInline::parse, file [long.wrl]\n"
                   "\r  250 lines read of Inline file / \r  250 lines read of Inline file / ");
}

TEST_F(InlineTest, RecordedValuesDoNotReadTheirInlines)
{
    write_file("sub.wrl", "#VRML V2.0 utf8\nBox { }\n");
    TextInput input("Inline { url \"sub.wrl\" } rest");
    SFNode value;
    CapturedOutput output;
    // The value is given no input: it reads from the TextInput made above. Each recorded token
    // gets a space in front, hence the leading one in the expected text.
    value.record_text();
    output.finish();
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(value.node_text, " Inline { url \"sub.wrl\" }");
    // Reading of Inline files is off only while the text is recorded and has to be on again
    // afterwards. The recording also stops right behind the closing brace, which leaves the next
    // token to the caller.
    EXPECT_EQ(input.file().load_inlines, 1);
    EXPECT_EQ(input.next_token(), "rest");
}

TEST_F(InlineTest, HeadersThatAreNotVrmlReadNothing)
{
    write_file("plain.wrl", "Shape { geometry Box { } }\n");
    // 0 stands for a file that opened but has no VRML header, unlike the -1 of a file that could
    // not be opened.
    EXPECT_EQ(read("plain.wrl"), 0);
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(vrml_state().current_token_file, nullptr);
}

}  // namespace
