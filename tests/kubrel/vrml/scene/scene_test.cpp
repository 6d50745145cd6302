// Reading scenes: node bodies, the node factory, DEF/USE, ROUTE, Transform
// matrices, copies and events.

#include "vrml/nodes/DEFTable.h"
#include "vrml/nodes/GroupingNodes.h"
#include "vrml/fields/MFFields.h"
#include "vrml/nodes/Route.h"
#include "vrml/nodes/VrmlNode.h"
#include "vrml/nodes/parse_nodes.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Expected messages are compared as whole strings, so the two leading blanks, the line break and
// the four blanks after it all count.
const char kAt1[] = "  Error in text at line 1:\n    ";

// Fixture that reads a scene text to its end and keeps what was printed next to the nodes. The
// pointers from read() are not deleted by the tests, whereas results of create_copy() and
// create_builtin_node() are held in a unique_ptr.
class SceneTest : public VrmlTest
{
protected:
    // Every top-level node of the text; what was printed goes to out.
    std::vector<VrmlNode*> read(const std::string& text)
    {
        TextInput input(text);
        CapturedOutput output;
        std::vector<VrmlNode*> nodes;
        char token[Tokenfile::token_size];
        // The loop reads the first token of each statement and hands it to parse_node(), which
        // takes the rest from the same input. An empty token ends the loop as well as a failed
        // read.
        while (input.file().get_token(token, 0) && token[0]) {
            VrmlNode* node = parse_node(token, kAnyNodeType);
            // The state holds a single flag, so it is saved before the next statement can change
            // it. An entry is added even when no node came back, so indices here count statements,
            // not returned nodes.
            from_use.push_back(vrml_state().node_from_use);
            // Statements such as ROUTE, an unknown type or a failed USE give no node and leave no
            // gap in the result.
            if (node)
                nodes.push_back(node);
        }
        // Capturing has to end before the texts are taken over.
        output.finish();
        out = output.out;
        err = output.err;
        return nodes;
    }
    std::string out;
    std::string err;
    // Grows over several read() calls in one test, while out and err hold the text of the latest
    // call.
    std::vector<int> from_use;
};

TEST_F(SceneTest, BodyNamesExposedFieldsByTheirEventNames)
{
    std::vector<VrmlNode*> nodes = read(
        "Transform { rotation_changed 0 0 1 1 set_scale 2 3 4 set_translation_changed 5 6 7 }");
    // The prefix set_ and the suffix _changed are both removed before the lookup, even together:
    // set_translation_changed ends up in translation, field 9.
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->get_field(6)->text(), " 0 0 1 1 ");
    EXPECT_EQ(nodes[0]->get_field(7)->text(), " 2 3 4 ");
    EXPECT_EQ(nodes[0]->get_field(9)->text(), " 5 6 7 ");
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST_F(SceneTest, EmptyBodyKeepsDefaultsAndUnknownFieldsSkipTheBody)
{
    std::vector<VrmlNode*> nodes =
        read("Cone { } Box { size 1 1 1 bogus_changed 3 size 9 9 9 } Sphere { radius 4 }");
    // The Sphere after the broken Box is still read, which shows that skipping stops at the right
    // brace.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]->get_field(0)->text(), " 1 ");
    EXPECT_EQ(nodes[0]->get_field(3)->text(), " TRUE ");
    // The values read before the unknown name stay; the rest of the body is
    // skipped up to its '}'.
    EXPECT_EQ(nodes[1]->get_field(0)->text(), " 1 1 1 ");
    EXPECT_EQ(nodes[2]->get_field(0)->text(), " 4 ");
    // The message names bogus although the text says bogus_changed, because the suffix is gone
    // before the lookup fails.
    EXPECT_EQ(out, std::string("Parse error: ") + kAt1 + "Unknown field [bogus]\n");
}

TEST_F(SceneTest, DefInsideABodyEndsTheBody)
{
    // DEF stands where a field name is expected, so it is reported as an unknown field and the
    // rest of the Shape is skipped. Neither the Material nor the NULL after it is read as a node,
    // and Group is the second result.
    std::vector<VrmlNode*> nodes =
        read("Shape { geometry Box { } DEF A Material appearance NULL } Group { }");
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(out, std::string("Parse error: ") + kAt1 +
                       "Unknown field [DEF]\nWarning: cannot handle DEF (id [A]) of node fields yet\n");
    EXPECT_STREQ(nodes[1]->type_name, "Group");
    EXPECT_EQ(nodes[0]->field_at<SFNode>(0)->node, nullptr);
}

TEST_F(SceneTest, BodyEndingWithTheFileIgnoresItsLastName)
{
    // The text ends between the field name and its value. The node is still returned with its
    // default radius, and nothing goes to the standard output.
    std::vector<VrmlNode*> nodes = read("Sphere { radius");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->get_field(0)->text(), " 1 ");
    EXPECT_EQ(out, "");
}

TEST_F(SceneTest, DefAndUseShareOneNode)
{
    // A second DEF of the same name does not replace the first entry. USE finds the later node,
    // while the lookup from node to name still answers for both.
    std::vector<VrmlNode*> nodes = read("DEF A Transform { } DEF A Group { } USE A");
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[2], nodes[1]);
    EXPECT_EQ(from_use, (std::vector<int>{0, 0, 1}));
    const DEFTable& table = vrml_state().def_table;
    EXPECT_EQ(table.find("A", kAnyNodeType), nodes[1]);
    EXPECT_STREQ(table.find_def_name(nodes[0]), "A");
    EXPECT_STREQ(table.find_def_name(nodes[1]), "A");
    std::ostringstream printed;
    printed << table;
    EXPECT_EQ(printed.str(), "#0 = A, Transform\n#1 = A, Group\n");
}

TEST_F(SceneTest, UseFailsInsideItsOwnDefAndForOtherTypes)
{
    std::vector<VrmlNode*> nodes = read(
        "DEF A Group { children [ USE A ] }\n"
        "DEF T ImageTexture { } Appearance { material USE T texture USE T }\n"
        "USE Missing");
    ASSERT_EQ(nodes.size(), 3u);
    // A DEF can be found once its node is complete, so USE A within A fails. T fails for material
    // because the field asks for another node type, then succeeds for texture. The message carries
    // the line of the USE: 1, 2 and 3.
    EXPECT_EQ(out,
              std::string(kAt1) + "  couldn't find DEF for this id: A\n" +
                  "  Error in text at line 2:\n    " + "  couldn't find DEF for this id: T\n" +
                  "  Error in text at line 3:\n    " + "  couldn't find DEF for this id: Missing\n");
    // The inner USE gave an element without a node.
    MFNode* children = nodes[0]->field_at<MFNode>(2);
    ASSERT_EQ(children->size(), 1);
    EXPECT_EQ(children->at(0)->node, nullptr);
    EXPECT_EQ(nodes[2]->field_at<SFNode>(0)->node, nullptr);
    EXPECT_EQ(nodes[2]->field_at<SFNode>(1)->node, nodes[1]);
    // The mark tells that the field refers to a node it does not own. A deep copy has 0 here
    // instead.
    EXPECT_EQ(nodes[2]->field_at<SFNode>(1)->shared, 1);
}

TEST_F(SceneTest, FactoryStatements)
{
    std::vector<VrmlNode*> nodes = read(
        "NULL\n"
        "CoKeyframeAnimation { a { b } \"}\" }\n"
        "ROUTE A.b TO C.d\n"
        "Foo { bar { } baz 1 }\n"
        "Appearance { material Box { } }\n"
        "TimeSensor { } TouchSensor { } TimeSensor { }\n");
    // Eight statements give six nodes: the ROUTE and Foo add none. The CoKeyframeAnimation body is
    // skipped with its braces counted, and the brace inside the quotes does not count, otherwise
    // the body would end too early.
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes[0]->type_code, kEmptyNodeType);
    EXPECT_STREQ(nodes[0]->type_name, "Empty");
    EXPECT_EQ(nodes[0]->field_count(), 0);
    EXPECT_STREQ(nodes[1]->type_name, "Group");
    EXPECT_EQ(nodes[1]->field_at<MFNode>(2)->size(), 0);
    // The unknown type is reported and its body skipped; a built-in node in
    // a filtered field is taken.
    EXPECT_EQ(out, "  Error in text at line 4:\n    Unknown node type [Foo]\n");
    EXPECT_STREQ(nodes[2]->field_at<SFNode>(0)->node->type_name, "Box");
    // Sensors are listed by kind in reading order, so the TouchSensor between the two TimeSensors
    // does not show up here.
    EXPECT_EQ(vrml_state().time_sensors, (std::vector<VrmlNode*>{nodes[3], nodes[5]}));
    EXPECT_EQ(vrml_state().touch_sensors, (std::vector<VrmlNode*>{nodes[4]}));
}

// A top-level DEF of a USE names the shared node again; the node is owned
// once and freed once when the load's nodes go.
TEST_F(SceneTest, DefOfAUseSharesTheNode)
{
    std::vector<VrmlNode*> nodes = read("DEF B Box { } DEF A USE B");
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0], nodes[1]);
    // The flag of the inner USE survives the DEF around it, so a caller can tell that this is not
    // a new node.
    EXPECT_EQ(from_use.back(), 1);
    EXPECT_EQ(vrml_state().def_table.find("A", kAnyNodeType), nodes[0]);
}

TEST_F(SceneTest, RoutesResolveToFieldIndices)
{
    read("DEF A Transform { } DEF B Transform { } DEF C TimeSensor { }\n"
         "ROUTE A.translation_changed TO B.set_translation\n"
         "ROUTE C.fraction_changed TO B.scale\n"
         "ROUTE A.set_translation TO B.translation\n"
         "ROUTE A.translation TO B.translation_changed\n"
         "ROUTE A.rotation TO Later.rotation\n"
         "DEF Later Transform { }\n"
         "Group { ROUTE B.center TO A.center }");
    const auto& routes = vrml_state().routes;
    // Three of the six routes are kept. A set_ name cannot be a source, a _changed name cannot be
    // a target, and Later is not defined yet when its route is read. These are dropped without a
    // message on the standard output.
    ASSERT_EQ(routes.size(), 3u);
    const DEFTable& table = vrml_state().def_table;
    EXPECT_EQ(routes[0]->from_node, table.find("A", kAnyNodeType));
    EXPECT_EQ(routes[0]->to_node, table.find("B", kAnyNodeType));
    EXPECT_EQ(routes[0]->from_field, 9);
    EXPECT_EQ(routes[0]->to_field, 9);
    EXPECT_EQ(routes[1]->from_field, 6);
    EXPECT_EQ(routes[1]->to_field, 7);
    // Inside a body; the body goes on after it.
    EXPECT_EQ(routes[2]->from_field, 5);
    EXPECT_EQ(routes[2]->to_node, table.find("A", kAnyNodeType));
    EXPECT_EQ(out, "");
    // Making routes queues no event.
    EXPECT_EQ(process_pending_events(), 0);
}

TEST_F(SceneTest, RouteWithBadPunctuationIsReportedAndTakesItsTokens)
{
    // The comma counts as blank space, and a wrong token is used up instead of being put back. So
    // children is taken for the dot, TO for the field, A for TO, the dot for the second node name,
    // children for its dot, and Group for the last field.
    read("DEF A Group { } ROUTE A , children TO A . children Group { }");
    EXPECT_EQ(err, "Expected [.], read [children]\nExpected [TO], read [A]\n"
                   "Expected [.], read [children]\n");
    EXPECT_EQ(vrml_state().routes.size(), 0u);
}

// The body is put between the braces of a Transform, whose matrix must then map point to expected.
struct MatrixCase {
    const char* body;
    Vector point;
    Vector expected;
};

TEST_F(SceneTest, TransformMatrixMapsPoints)
{
    // Points are scaled, then rotated, then moved: in the combined case (1,0,0) becomes (2,0,0),
    // then (0,0,-2), then (1,0,-2). With center 1 0 0, a half turn takes the origin to 2 0 0.
    // Scaling along the 45 degree diagonal doubles (1,1,0) and leaves (1,-1,0). An axis of length
    // 5 acts like one of length 1, while a zero axis leaves just the cosine of the angle as a
    // factor.
    const MatrixCase kCases[] = {
        {"translation 1 2 3", Vector(0, 0, 0), Vector(1, 2, 3)},
        {"rotation 0 0 1 1.5708", Vector(1, 0, 0), Vector(0, 1, 0)},
        {"rotation 0 0 5 1.5708", Vector(1, 0, 0), Vector(0, 1, 0)},
        {"center 1 0 0 rotation 0 0 1 3.14159", Vector(0, 0, 0), Vector(2, 0, 0)},
        {"scale 2 1 1 scaleOrientation 0 0 1 0.785398", Vector(1, 1, 0), Vector(2, 2, 0)},
        {"scale 2 1 1 scaleOrientation 0 0 1 0.785398", Vector(1, -1, 0), Vector(1, -1, 0)},
        {"translation 1 0 0 rotation 0 1 0 1.5708 scale 2 2 2", Vector(1, 0, 0), Vector(1, 0, -2)},
        {"rotation 0 0 0 1", Vector(1, 2, 3), Vector(std::cos(1.0), 2 * std::cos(1.0), 3 * std::cos(1.0))},
    };
    for (const MatrixCase& c : kCases) {
        std::vector<VrmlNode*> nodes = read(std::string("Transform { ") + c.body + " }");
        ASSERT_EQ(nodes.size(), 1u);
        // The matrix is ready as soon as the body has been read. The cast holds for parsed nodes
        // but not for copies, which are no Transform objects.
        const Matrix& m = static_cast<Transform*>(nodes[0])->matrix;
        Vector p = m * c.point;
        // The angles are rounded: 1.5708 is about 4e-6 above a quarter turn, and a scale of 2
        // doubles that error, which still fits the tolerance.
        EXPECT_NEAR(p.x, c.expected.x, 1e-5) << c.body;
        EXPECT_NEAR(p.y, c.expected.y, 1e-5) << c.body;
        EXPECT_NEAR(p.z, c.expected.z, 1e-5) << c.body;
        EXPECT_EQ(m.m[12], 0);
        EXPECT_EQ(m.m[15], 1);
    }
    // The translation alone: last column 1 2 3 1, identity elsewhere.
    std::vector<VrmlNode*> nodes = read("Transform { translation 1 2 3 }");
    const Matrix& m = static_cast<Transform*>(nodes[0])->matrix;
    // The matrix is stored row by row, so the translation sits at indices 3, 7 and 11.
    const double expected[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m.m[i], expected[i]) << i;
}

TEST_F(SceneTest, CopiesArePlainNodesWithCopiedFields)
{
    std::vector<VrmlNode*> nodes = read(
        "DEF Shared Box { size 1 2 3 }\n"
        "Transform { translation 1 2 3 children [ Shape { geometry USE Shared } ] }\n"
        "IndexedFaceSet { coordIndex [ 0 1 2 -1 ] }");
    ASSERT_EQ(nodes.size(), 3u);
    std::unique_ptr<VrmlNode> transform(nodes[1]->create_copy());
    EXPECT_EQ(transform->type_code, 4);
    EXPECT_STREQ(transform->type_name, "Transform");
    EXPECT_EQ(transform->category(), 5);
    // A copy keeps type code, name and category but is a plain VrmlNode. Code that casts by type
    // code alone would go wrong on it.
    EXPECT_EQ(dynamic_cast<Transform*>(transform.get()), nullptr);
    EXPECT_EQ(transform->get_field(9)->text(), " 1 2 3 ");
    EXPECT_NE(transform->get_field(9), nodes[1]->get_field(9));
    // Node values are copied deeply: the USE'd box becomes an owned copy.
    MFNode* children = transform->field_at<MFNode>(2);
    VrmlNode* shape = children->at(0)->node;
    ASSERT_TRUE(shape);
    EXPECT_NE(shape, nodes[1]->field_at<MFNode>(2)->at(0)->node);
    SFNode* geometry = shape->field_at<SFNode>(1);
    EXPECT_NE(geometry->node, nodes[0]);
    // The copied box belongs to the copied Shape, so the mark is cleared although the original
    // field shares its node.
    EXPECT_EQ(geometry->shared, 0);
    EXPECT_EQ(geometry->node->get_field(0)->text(), " 1 2 3 ");

    std::unique_ptr<VrmlNode> faces(nodes[2]->create_copy());
    EXPECT_EQ(faces->type_code, 29);
    EXPECT_EQ(faces->get_field(12)->text(), " [  0  1  2  -1  ] ");

    VrmlNode empty;
    empty.add_field(new VsVariableNode("x", new SFFloat(1), kPlainField));
    std::unique_ptr<VrmlNode> empty_copy(empty.create_copy());
    // Field x, added by hand to a node without a built-in type, is not carried over.
    EXPECT_EQ(empty_copy->field_count(), 0);
}

TEST_F(SceneTest, GroupingNodeTest)
{
    const struct {
        const char* name;
        int grouping;
    } kCases[] = {{"Anchor", 1}, {"Inline", 1}, {"LOD", 1}, {"Switch", 1}, {"PointLight", 0},
                  {"Shape", 0}};
    for (const auto& c : kCases) {
        std::unique_ptr<VrmlNode> node(create_builtin_node(c.name));
        EXPECT_EQ(node->is_grouping_node(), c.grouping) << c.name;
    }
}

TEST_F(SceneTest, EventsAssignAndLightsReportIndicesOutsideTheirRange)
{
    std::vector<VrmlNode*> nodes = read("SpotLight { } DirectionalLight { } Transform { }");
    SFBool off(0);
    SFFloat level(0.5);
    SFVec3f place(1, 2, 3);
    CapturedOutput output;
    // The report does not stop the assignment: index 13 is named in the message, and the field
    // still reads FALSE afterwards.
    nodes[0]->event_in(13, &off);
    nodes[0]->event_in(11, &level);
    nodes[1]->event_in(5, &level);
    nodes[1]->event_in(8, &level);
    // If this event rebuilt the matrix, index 3 would become 1, the x of place.
    nodes[2]->event_in(9, &place);
    output.finish();
    EXPECT_EQ(output.out, "Event error: unknown field id 13 in node SpotLight\n"
                          "Event error: unknown field id 5 in node DirectionalLight\n");
    EXPECT_EQ(nodes[0]->get_field(13)->text(), " FALSE ");
    EXPECT_EQ(nodes[0]->get_field(11)->text(), " 0.5 ");
    EXPECT_EQ(nodes[1]->get_field(5)->text(), " 0.5 ");
    EXPECT_EQ(nodes[2]->get_field(9)->text(), " 1 2 3 ");
    // Events change fields only: the matrix stays.
    EXPECT_EQ(static_cast<Transform*>(nodes[2])->matrix.m[3], 0);
}

TEST_F(SceneTest, ScriptBodiesAreSkippedWhole)
{
    // The braces inside the quoted script must not end the body. USE X and IS are not evaluated,
    // so the undefined X causes no message, and url keeps its empty default instead of the given
    // text.
    std::vector<VrmlNode*> nodes = read(
        "Script { url \"vrmlscript: function f(v) { if (v) { x = '}'; } }\"\n"
        "  eventIn SFFloat f  field SFNode n USE X  eventOut SFBool x IS y } Box { }");
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->field_count(), 3);
    EXPECT_EQ(nodes[0]->get_field(0)->text(), " [  ] ");
    EXPECT_STREQ(nodes[1]->type_name, "Box");
    EXPECT_EQ(out, "");
}

TEST_F(SceneTest, DefTableScopes)
{
    DEFTable& table = vrml_state().def_table;
    CapturedOutput output;
    table.restore_state();
    output.finish();
    EXPECT_EQ(output.out, "Error: DEFTable::restore_state called before store_state\n");
    std::vector<VrmlNode*> nodes = read("DEF A Box { }");
    table.store_state();
    // A new scope hides outer names from find(), while the lookup from node to name still reaches
    // them.
    EXPECT_EQ(table.find("A", kAnyNodeType), nullptr);
    EXPECT_STREQ(table.find_def_name(nodes[0]), "A");
    std::vector<VrmlNode*> inner = read("DEF B Cone { }");
    EXPECT_EQ(table.find("B", 25), inner[0]);
    // The type code has to match the node: 25 fits the Cone, 24 is the code of Box.
    EXPECT_EQ(table.find("B", 24), nullptr);
    table.restore_state();
    EXPECT_EQ(table.find("A", 24), nodes[0]);
    // Leaving the scope removes its entries, which is why C gets number 1 below, the place B had.
    EXPECT_EQ(table.find_def_name(inner[0]), nullptr);
    // A DEF whose node failed stays without a node and is never found.
    read("DEF C Foo { }");
    EXPECT_EQ(table.find("C", kAnyNodeType), nullptr);
    std::ostringstream printed;
    printed << table;
    EXPECT_EQ(printed.str(), "#0 = A, Box\n#1 = C, (not closed yet)\n");
}

// Reading a recorded node value through a text in memory leaves the file's
// line count where it was.
TEST_F(SceneTest, LineNumbersSurviveADetourThroughText)
{
    TextInput input("\n\n  Box");
    SFNode value;
    value.node_text = " Group {\n\n\n }";
    // Set by hand because nothing has been read from the input yet. The node text holds three line
    // breaks, which would raise the count to 6 if they were added here.
    input.file().line_number = 3;
    CapturedOutput output;
    EXPECT_EQ(value.instantiate(), 1);
    EXPECT_EQ(input.file().line_number, 3);
    output.finish();
    ASSERT_TRUE(value.node);
    EXPECT_STREQ(value.node->type_name, "Group");
    // Text of blanks only gives an empty node; no text, no node.
    SFNode blank;
    blank.node_text = "   ";
    EXPECT_EQ(blank.instantiate(), 1);
    EXPECT_EQ(blank.node->type_code, kEmptyNodeType);
    SFNode none;
    // The result tells the two cases apart: blanks count as text and give 1, no text gives 0.
    EXPECT_EQ(none.instantiate(), 0);
    // The outer input is current again and still stands before its first token.
    EXPECT_EQ(input.next_token(), "Box");
}

}  // namespace
