/*
 * Reads VRML 1.0 node text through parse_node and checks the node built, the values in its fields,
 * what was printed and which tokens were left unread. Nearly every test goes through read_node,
 * which parses one node and then drains the input, so a test can see exactly where the parser
 * stopped. Fields are reached by their index in the node. Two tables drive the parameterized
 * tests, one for child lists and one for field slots, and the single tests cover defaults, errors
 * and matrix composition.
 */
#include "vrml1_text.h"

#include "vrml/v1/GeometryNodes.h"
#include "vrml/v1/GroupingNodes.h"
#include "vrml/v1/MFFields.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vrml1;

// The node read from the text, the output of the read, and what is left.
struct Read {
    // Owned here because the text it was parsed from is gone once read_node returns; null when the
    // type name is unknown.
    std::unique_ptr<VrmlNode> node;
    std::string out;
    std::string rest;  // the remaining tokens, blank-separated
};

// The type name is taken from the input first, as parse_node gets it as an argument and goes on
// with the token after it.
Read read_node(const std::string& scene)
{
    // Must stay alive until the last token is drained: it is the current token file that the
    // parser reads from.
    Vrml1Text text(scene);
    Read result;
    // The capture spans the parse alone. It has to be ended before another one starts, as gtest
    // allows one stdout capture at a time.
    testing::internal::CaptureStdout();
    std::string type = text.next_token();
    result.node.reset(parse_node(type.c_str(), kAnyNodeType));
    result.out = testing::internal::GetCapturedStdout();
    // An empty token means the end of the input, so it ends the loop.
    for (std::string token = text.next_token(); !token.empty(); token = text.next_token())
        result.rest += (result.rest.empty() ? "" : " ") + token;
    return result;
}

// A node's children (level for LOD) as type names, "null" for no node.
std::string children_of(const VrmlNode* node, int field = 0)
{
    // Field 0 holds the children of the grouping nodes tested here; Switch and LOD pass the index
    // of their own list.
    const MFNode* list = node->field_at<MFNode>(field);
    std::string names;
    for (int i = 0; i < list->size(); i++) {
        // An entry can exist without a node. Writing "null" for it keeps the count and the
        // positions visible.
        const VrmlNode* child = list->at(i)->node;
        names += (i ? " " : "") + std::string(child ? child->type_name : "null");
    }
    return names;
}

struct NestingCase {
    // Becomes part of the gtest name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* text;
    const char* children;  // of the node read
    const char* rest;      // tokens left after it
};

// A word that makes no node still takes a place in the list: DEF and a give two nulls before Cube.
// In UnknownNodeBody the four tokens Foo, {, bar and 1 give four nulls, then the first '}' closes
// the Separator and the rest stays unread.
const NestingCase kNestingCases[] = {
    {"TwoShapes", "Separator { Cube { } Sphere { radius 2 } }", "Cube Sphere", ""},
    {"Nested", "Separator { Separator { Cube { } } Cone { } }", "Separator Cone", ""},
    {"DefWordsAreNullChildren", "Separator { DEF a Cube { } }", "null null Cube", ""},
    {"UseGivesNoNode", "Separator { USE a }", "null null", ""},
    {"NullIsAnEmptyNode", "Separator { NULL }", "Empty", ""},
    {"SkippedAnimation", "Separator { CoKeyframeAnimation { a { b } c } Cube { } }",
     "Separator Cube", ""},
    // The unknown node's tokens become children and its '}' ends the list.
    {"UnknownNodeBody", "Separator { Foo { bar 1 } Cube { } } x",
     "null null null null", "Cube { } } x"},
    {"MatrixTransformHoldsNodes", "MatrixTransform { Cube { } }", "Cube", ""},
    {"EndOfInput", "Separator { Cube { }", "Cube", ""},
};

// gtest finds this by the argument's namespace and uses it in failure messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const NestingCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each table has its own fixture type, since a TEST_P runs for the parameters instantiated for its
// fixture.
class NestingTest : public ::testing::TestWithParam<NestingCase> {};

TEST_P(NestingTest, ChildListsHoldNodesOnly)
{
    const NestingCase& c = GetParam();
    Read r = read_node(c.text);
    // Fatal, because children_of dereferences the node.
    ASSERT_TRUE(r.node);
    EXPECT_EQ(children_of(r.node.get()), c.children);
    EXPECT_EQ(r.rest, c.rest);
    // Unknown words in a child list are passed over silently, unlike an unknown field name in a
    // node such as Cube, which prints an error.
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Groups, NestingTest, ::testing::ValuesIn(kNestingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Vrml1ReaderTest, FieldValuesAndDefaults)
{
    Read separator = read_node("Separator { Cube { } Sphere { radius 2 } }");
    const MFNode* children = separator.node->field_at<MFNode>(0);
    // Cube's body is empty, so this is the default size. The text form has a blank on both sides,
    // which the comparison includes.
    EXPECT_EQ(children->at(0)->node->field_at<SFVec3f>(0)->text(), " 2 2 2 ");
    EXPECT_EQ(children->at(1)->node->field_at<SFFloat>(0)->value, 2);

    Read material = read_node("Material { }");
    EXPECT_EQ(material.node->type_code, 11);
    // The default of this list field is one colour rather than an empty list.
    EXPECT_EQ(material.node->field_at<MFColor>(0)->text(), " [  0 0 0  ] ");
    EXPECT_EQ(material.node->field_at<MFColor>(1)->text(), " [  0.8 0.8 0.8  ] ");
    EXPECT_EQ(material.node->field_at<MFFloat>(4)->size(), 1);

    Read font = read_node("FontStyle { }");
    EXPECT_EQ(font.node->field_at<SFString>(0)->value, "SERIF");
    EXPECT_EQ(font.node->field_at<SFFloat>(1)->value, 10);
    EXPECT_EQ(font.node->field_at<SFLong>(2)->value, 0);

    Read light = read_node("PointLight { location 0 0 1 }");
    EXPECT_EQ(light.node->type_code, 31);
    // The body names only the location, so slot 7 changes and slot 9 below still has its default.
    EXPECT_EQ(light.node->field_at<SFVec3f>(7)->text(), " 0 0 1 ");
    EXPECT_EQ(light.node->field_at<SFFloat>(9)->value, 100);

    // Entries of every kind can be set from a body.
    Read camera = read_node("PerspectiveCamera { position 0 0 5 set_bind TRUE }");
    EXPECT_EQ(camera.node->field_at<SFVec3f>(4)->text(), " 0 0 5 ");
    EXPECT_EQ(camera.node->field_at<SFBool>(0)->value, 1);
    EXPECT_EQ(camera.node->field_at<SFString>(5)->value, "(no name)");
}

TEST(Vrml1ReaderTest, UnknownFieldSkipsTheRestOfTheBody)
{
    Read cube = read_node("Cube { width 4 size 1 1 1 } x");
    ASSERT_TRUE(cube.node);
    // The message goes to standard output, and the node is still returned.
    EXPECT_EQ(cube.out, "Parse error:   Error in text at line 1:\n    Unknown field [width]\n");
    // The size 1 1 1 stands after the unknown name, so it is skipped too and the default remains.
    // Skipping takes in the closing '}', which leaves just x.
    EXPECT_EQ(cube.node->field_at<SFVec3f>(0)->text(), " 2 2 2 ");
    EXPECT_EQ(cube.rest, "x");

    // A DEF name that is a type name makes that node, which then misses its '{'.
    Read def = read_node("Cube Sphere { radius 3 }");
    // 2 is the code of Cube in kTableCases and 7 that of Sphere, so the first word decided the
    // type.
    EXPECT_EQ(def.node->type_code, 2);
}

TEST(Vrml1ReaderTest, UnknownTypeMakesNoNodeAndReadsNothing)
{
    Read unknown = read_node("Foo { a 1 }");
    EXPECT_EQ(unknown.node, nullptr);
    EXPECT_EQ(unknown.out, "");
    // The '{' is still unread. Inside a group, this is why the body of an unknown node turns up as
    // entries of the surrounding list.
    EXPECT_EQ(unknown.rest, "{ a 1 }");
}

TEST(Vrml1ReaderTest, SwitchLodAndInlineStoreTheirFields)
{
    Read which = read_node("Switch { choice [ Cube { } Cone { } ] whichChoice 1 }");
    EXPECT_EQ(children_of(which.node.get(), Switch::kChoice), "Cube Cone");
    EXPECT_EQ(which.node->field_at<SFLong>(Switch::kWhichChoice)->value, 1);
    Read plain = read_node("Switch { }");
    // Without whichChoice the field holds -1, which is the index of no child.
    EXPECT_EQ(plain.node->field_at<SFLong>(Switch::kWhichChoice)->value, -1);

    Read lod = read_node("LOD { range [ 10 ] level [ Cube { } Cone { } ] }");
    EXPECT_EQ(children_of(lod.node.get(), LOD::kLevel), "Cube Cone");
    EXPECT_EQ(lod.node->field_at<MFFloat>(2)->size(), 1);

    // The url is only stored: nothing is opened, not even this same text.
    Read inline_node = read_node("WWWInline { url \"text\" }");
    EXPECT_EQ(inline_node.node->field_at<MFString>(3)->text(), " [  \"text\"  ] ");
    // Vrml1Text names its own source "text" as well, so loading the url would show up here as
    // children.
    EXPECT_EQ(children_of(inline_node.node.get()), "");
    EXPECT_EQ(inline_node.out, "");
}

// The geometry and appearance tables: each name reaches its own slot, and
// the slots it does not set keep their defaults.
struct TableCase {
    const char* name;
    const char* text;
    int type_code;
    int field_count;
    // Entries left out of an initializer are zeroed, so their text is null and the test passes
    // over them; PointSet checks no slot at all.
    struct Slot {
        int index;
        const char* text;  // of the field, as to_string writes it
    } slots[3];
};

// The names in a body often come in another order than the slots. For IndexedFaceSet,
// textureCoordIndex comes first but lands in slot 3, coordIndex lands in slot 0, and the unnamed
// slot 1 stays an empty list. Commas separate values just as blanks do.
const TableCase kTableCases[] = {
    {"AsciiText", "AsciiText { maxExtent 3 string \"Hi\" }", 0, 4,
     {{0, " [  \"Hi\"  ] "}, {3, " 3 "}, {2, " [  ] "}}},
    {"Cone", "Cone { height 1.5 bottomRadius 0.7 side FALSE }", 1, 4,
     {{0, " 0.7 "}, {1, " 1.5 "}, {2, " FALSE "}}},
    {"ConeDefaults", "Cone { }", 1, 4, {{0, " 1 "}, {1, " 2 "}, {3, " TRUE "}}},
    {"Cube", "Cube { size 1 2 3 }", 2, 1, {{0, " 1 2 3 "}}},
    {"Cylinder", "Cylinder { top FALSE radius 0.4 }", 3, 5,
     {{4, " FALSE "}, {2, " 0.4 "}, {1, " 2 "}}},
    {"IndexedFaceSet", "IndexedFaceSet { textureCoordIndex [ 3 ] coordIndex [ 0, 1, 2, -1 ] }", 4, 4,
     {{0, " [  0  1  2  -1  ] "}, {3, " [  3  ] "}, {1, " [  ] "}}},
    {"IndexedLineSet", "IndexedLineSet { colorPerVertex FALSE coordIndex [ 0 1 -1 ] }", 5, 7,
     {{6, " [  0  1  -1  ] "}, {5, " FALSE "}, {4, " [  ] "}}},
    {"PointSet", "PointSet { }", 6, 2, {}},
    {"Sphere", "Sphere { radius 0.8 }", 7, 1, {{0, " 0.8 "}}},
    {"Coordinate3", "Coordinate3 { point [ 0 0 0, 1 2 3 ] }", 8, 1, {{0, " [  0 0 0  1 2 3  ] "}}},
    {"MaterialBinding", "MaterialBinding { value \"PER_FACE\" }", 12, 1, {{0, " \"PER_FACE\" "}}},
    {"Normal", "Normal { vector [ 0 0 1 ] }", 13, 1, {{0, " [  0 0 1  ] "}}},
    {"Texture2", "Texture2 { url \"t.png\" repeatT FALSE }", 15, 3,
     {{2, " [  \"t.png\"  ] "}, {1, " FALSE "}, {0, " TRUE "}}},
    {"Texture2Transform", "Texture2Transform { scale 2 3 rotation 0.5 }", 16, 4,
     {{2, " 2 3 "}, {1, " 0.5 "}, {3, " 0 0 "}}},
    {"TextureCoordinate2", "TextureCoordinate2 { point [ 0 0, 1 0.5 ] }", 17, 1,
     {{0, " [  0 0  1 0.5  ] "}}},
};

void PrintTo(const TableCase& c, std::ostream* out)
{
    *out << c.name;
}

class NodeTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(NodeTableTest, NamesReachTheirSlotsAndTheRestKeepDefaults)
{
    const TableCase& c = GetParam();
    Read r = read_node(c.text);
    ASSERT_TRUE(r.node);
    EXPECT_EQ(r.out, "");
    // Nothing left over shows that the parse also consumed the closing '}'.
    EXPECT_EQ(r.rest, "");
    EXPECT_EQ(r.node->type_code, c.type_code);
    EXPECT_EQ(r.node->field_count(), c.field_count);
    for (const TableCase::Slot& slot : c.slots) {
        if (slot.text) {
            EXPECT_EQ(r.node->get_field(slot.index)->text(), slot.text) << "slot " << slot.index;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, NodeTableTest, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Vrml1ReaderTest, MatrixTransformBodyParseComposesItsMatrix)
{
    // Starts at the '{' because parse() is called on an existing node and reads only the body;
    // read_node would take a type name first.
    Vrml1Text text("{ translation 1 2 3 scale 2 2 2 }");
    MatrixTransform node;
    node.parse();
    // The scale applies before the translation: 1 * 2 + 1 = 3, 1 * 2 + 2 = 4 and 1 * 2 + 3 = 5.
    // The other order would give 4, 6 and 8.
    Vector moved = node.matrix * Vector(1, 1, 1);
    EXPECT_DOUBLE_EQ(moved.x, 3);
    EXPECT_DOUBLE_EQ(moved.y, 4);
    EXPECT_DOUBLE_EQ(moved.z, 5);
}

}  // namespace
