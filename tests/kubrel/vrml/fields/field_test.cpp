/*
 * Checks how field values are read from VRML text, printed, copied and created by type name. The
 * reading functions take no input argument: a TextInput must exist first to supply the text, and
 * the token fetched afterwards shows where reading stopped. Where messages matter, a
 * CapturedOutput surrounds the reading and is finished before its strings are compared. Further
 * tests cover the ids and starting values of the types, the program's exit on an unknown type
 * name, declarations with their kind and default, and node lists that are recorded as text and
 * turned into nodes when copied.
 */
#include "vrml/fields/Field.h"
#include "vrml/fields/MFFields.h"
#include "vrml/nodes/VrmlNode.h"
#include "vrml/fields/VsSymbolTable.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

namespace {

// The place part of a report, which goes to standard output. For a missing number the message
// itself goes to standard error, so those rows split the two between out and err; the SFString row
// has both in out.
const char kReport[] = "  Error in text at line 1:\n    ";

// Finds the id by comparing names and returns a new field that the caller owns. An unknown name
// records a failure and gives null, so callers need to check before using the result.
Field* field_named(const std::string& type_name)
{
    // Starts at 1 because id 0 belongs to the bare "Field", which is no type a file can name.
    for (int id = 1; id < kNrFieldTypeIds; id++)
        if (type_name == field_type_name(id))
            return new_field_of_type(id);
    ADD_FAILURE() << "no type " << type_name;
    return nullptr;
}

struct ParseCase {
    const char* type;
    const char* text;     // the value; " NEXT" follows it in the input
    const char* printed;  // to_string after the parse
    const char* out;      // standard output of the parse
    const char* err;      // standard error of the parse
    // Null means that no " NEXT" is appended, so the input ends inside or right after the value
    // and the token expected after it is empty.
    const char* next;     // the token after the value ("NEXT" unless cut)
};

// Values of every type with what they print, and what reading them says.
const ParseCase kParseCases[] = {
    // Decimal numbers only; the text is the longest run of number characters.
    {"SFFloat", "1e-3", " 0.001 ", "", "", "NEXT"},
    {"SFFloat", "-.5", " -0.5 ", "", "", "NEXT"},
    {"SFFloat", "0x10", " 0 ", "", "", "NEXT"},
    {"SFFloat", "0x1p3", " 0 ", "", "", "p3"},
    {"SFFloat", "1.5abc", " 1.5 ", "", "", "NEXT"},
    {"SFFloat", "0.1", " 0.1 ", "", "", "NEXT"},
    {"SFFloat", "1234567.890123456", " 1234567.89012 ", "", "", "NEXT"},
    {"SFFloat", "2e", " 2 ", "", "", "NEXT"},
    {"SFFloat", "-", " 0 ", "", "", "NEXT"},
    {"SFFloat", "inf", " 0 ", kReport, "expected number, but didn't find one\n", "nf"},
    {"SFFloat", "nan", " 0 ", kReport, "expected number, but didn't find one\n", "an"},
    {"SFTime", "2.5", " 2.5 ", "", "", "NEXT"},
    // Integers: "0x" is hexadecimal, everything else decimal; both saturate.
    {"SFInt32", "0x1F", " 31 ", "", "", "NEXT"},
    {"SFInt32", "0X1F", " 0 ", "", "", "NEXT"},
    {"SFInt32", "-7", " -7 ", "", "", "NEXT"},
    {"SFInt32", "3.9", " 3 ", "", "", "NEXT"},
    {"SFInt32", "0xFFFFFFFF", " -1 ", "", "", "NEXT"},
    {"SFInt32", "0x123456789", " -1 ", "", "", "NEXT"},
    {"SFInt32", "2147483647", " 2147483647 ", "", "", "NEXT"},
    {"SFInt32", "2147483648", " 2147483647 ", "", "", "NEXT"},
    {"SFInt32", "99999999999999999999", " 2147483647 ", "", "", "NEXT"},
    {"SFInt32", "-2147483649", " -2147483648 ", "", "", "NEXT"},
    {"SFVec3f", "1,2,3", " 1 2 3 ", "", "", "NEXT"},
    {"SFVec2f", "4 5", " 4 5 ", "", "", "NEXT"},
    {"SFRotation", "0 2 0 1.5", " 0 2 0 1.5 ", "", "", "NEXT"},
    {"SFColor", "1 0.5 0", " 1 0.5 0 ", "", "", "NEXT"},
    {"SFColor", "2 -1 0.25", " 2 -1 0.25 ", "", "", "NEXT"},
    {"SFBool", "FALSE", " FALSE ", "", "", "NEXT"},
    {"SFBool", "TRUE", " TRUE ", "", "", "NEXT"},
    {"SFBool", "true", " FALSE ", "Error: wrong value true for SFBool\n", "", "NEXT"},
    {"SFString", "\"C:\\dir\\a.wrl\"", " \"C:/dir/a.wrl\" ", "", "", "NEXT"},
    {"SFString", "\"two\nlines, # kept\"", " \"two\nlines, # kept\" ", "", "", "NEXT"},
    {"SFString", "abc", " \"\" ", "  Error in text at line 1:\n    Expected a string, got a [abc]\n", "",
     "NEXT"},
    // Pixels are read and not kept.
    {"SFImage", "2 2 3 0xFF 0xFF00 0 1", "", "", "", "NEXT"},
    {"SFImage", "0 0 0", "", "", "", "NEXT"},
    {"MFFloat", "[ ]", " [  ] ", "", "", "NEXT"},
    {"MFFloat", "[ 1, 2, 3 ]", " [  1  2  3  ] ", "", "", "NEXT"},
    {"MFFloat", "[1 2 3]", " [  1  2  3  ] ", "", "", "NEXT"},
    {"MFFloat", "7", " [  7  ] ", "", "", "NEXT"},
    {"MFTime", "[ 0 1.5 ]", " [  0  1.5  ] ", "", "", "NEXT"},
    {"MFInt32", "[ 0 1 2 -1, 2 3 0 -1 ]", " [  0  1  2  -1  2  3  0  -1  ] ", "", "", "NEXT"},
    {"MFVec3f", "[ 0 0 0, 1 0 0 ]", " [  0 0 0  1 0 0  ] ", "", "", "NEXT"},
    {"MFVec3f", "[ 0 0 ]", " [  0 0 0  ] ", "", "", "NEXT"},
    {"MFVec2f", "[ 0 1 2 3 ]", " [  0 1  2 3  ] ", "", "", "NEXT"},
    {"MFColor", "[ 1 0 0 ]", " [  1 0 0  ] ", "", "", "NEXT"},
    {"MFRotation", "[ 0 1 0 3.14 ]", " [  0 1 0 3.14  ] ", "", "", "NEXT"},
    {"MFString", "[\"a\" \"b\"]", " [  \"a\"  \"b\"  ] ", "", "", "NEXT"},
    {"MFString", "\"single\"", " [  \"single\"  ] ", "", "", "NEXT"},
    // Cut off by the end of the input: what was read stays, nothing spins.
    {"MFFloat", "[ 1 2", " [  1  2  ] ", "", "", nullptr},
    {"MFFloat", "[ 1 2   # the end\n  ", " [  1  2  ] ", "", "", nullptr},
    {"MFVec3f", "[ 1 2 3, 4", " [  1 2 3  4 0 0  ] ", "", "", nullptr},
    {"MFString", "[ \"a\" \"b", " [  \"a\"  \"b\"  ] ", "", "", nullptr},
    {"SFImage", "2 2 1 1 2", "", "", "", nullptr},
    // A pixel list shorter than its size leaves the node's '}' unread.
    {"SFImage", "2 2 1 1 2 }", "", "breaking out of SFImage::parse at 2/4\n", "", "}"},
    // Sizes no image can have are refused before any pixel is read.
    {"SFImage", "65536 65536 1 7", "", "Error: SFImage size [65536 65536 1] is too large\n", "", "7"},
    {"SFImage", "32768 32768 4 7", "", "Error: SFImage size [32768 32768 4] is too large\n", "", "7"},
};

// VrmlTest is a fixture already, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class FieldParseTest : public VrmlTest, public testing::WithParamInterface<ParseCase> {};

TEST_P(FieldParseTest, ReadsPrintsAndCopies)
{
    const ParseCase& c = GetParam();
    std::unique_ptr<Field> field(field_named(c.type));
    ASSERT_TRUE(field);
    std::string input = c.text;
    // The space ends the value, so that NEXT can't run into its last number or word.
    if (c.next)
        input += " NEXT";
    TextInput text(input);
    CapturedOutput output;
    // How much is consumed differs from how much is converted. "1.5abc" is taken whole, as a, b
    // and c count as number characters, but only 1.5 is converted. In "0x1p3" the run ends before
    // p, so the value is 0 and p3 stays in the input. "inf" loses just its first character and
    // leaves nf.
    field->parse();
    // Read while output is still captured, so a message caused by leftover text would show up in
    // the comparison too.
    std::string next = text.next_token();
    output.finish();

    // For hexadecimal integers the limit is 32 bits: 0x123456789 stops at 0xFFFFFFFF, which prints
    // as -1. Decimal 2147483648 stops at 2147483647 instead. Vectors cut short are filled with
    // zeros, so a lone 4 at the end of an MFVec3f becomes 4 0 0.
    EXPECT_EQ(field->text(), c.printed);
    EXPECT_EQ(output.out, c.out);
    EXPECT_EQ(output.err, c.err);
    EXPECT_EQ(next, c.next ? c.next : "");
    EXPECT_STREQ(field->type_name(), c.type);

    // A copy has the class and the value; a value taken over by set_value
    // prints the same (lists and images have no set_value).
    if (field->type_id() == kSFImage)
        return;
    // The copy belongs to the caller and is compared by type id and text.
    std::unique_ptr<Field> copy(field->create_copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->type_id(), field->type_id());
    EXPECT_EQ(copy->text(), c.printed);
    // A fresh field with its starting value, so the text checked below can only come from
    // set_value.
    std::unique_ptr<Field> target(field_named(c.type));
    CapturedOutput set_output;
    target->set_value(field.get());
    set_output.finish();
    // The first letter separates single values (SF) from lists (MF). Images also start with S but
    // have returned above.
    if (c.type[0] == 'S') {
        EXPECT_EQ(target->text(), c.printed);
    } else {
        // A list falls back on the general set_value, which reports the type and leaves the target
        // empty.
        EXPECT_EQ(target->text(), " [  ] ");
        EXPECT_EQ(set_output.err,
                  std::string("Error: called Field's set_value function for a ") + c.type + "\n");
    }
}

std::string case_name(const testing::TestParamInfo<ParseCase>& info)
{
    // Types repeat in the table, so the row's index keeps the names unique, as in SFFloat_0 and
    // SFFloat_1. The value's text can't be used, since test names allow no spaces or punctuation.
    return std::string(info.param.type) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EveryType, FieldParseTest, testing::ValuesIn(kParseCases), case_name);

// Every type id with its name, the type factory's starting value, and whether
// the factory knows the name.
TEST_F(VrmlTest, TypeFactoryKnowsEveryNameAndStartsWithItsValue)
{
    const struct {
        int id;
        const char* name;
        const char* printed;
    } kTypes[] = {
        {1, "SFBool", " FALSE "},        {2, "SFColor", " 0 0 0 "},
        {3, "MFColor", " [  ] "},        {4, "SFFloat", " 0 "},
        {5, "MFFloat", " [  ] "},        {6, "SFImage", ""},
        {7, "SFInt32", " 0 "},           {8, "MFInt32", " [  ] "},
        {9, "SFNode", ""},               {10, "MFNode", " [  ] "},
        {11, "SFRotation", " 0 0 1 0 "}, {12, "MFRotation", " [  ] "},
        {13, "SFString", " \"\" "},      {14, "MFString", " [  ] "},
        {15, "SFTime", " 0 "},           {16, "MFTime", " [  ] "},
        {17, "SFVec2f", " 0 0 "},        {18, "MFVec2f", " [  ] "},
        {19, "SFVec3f", " 0 0 0 "},      {20, "MFVec3f", " [  ] "},
    };
    for (const auto& t : kTypes) {
        // The extra word shows that only the type name is consumed, not what follows it.
        TextInput text(std::string(t.name) + " rest");
        std::unique_ptr<Field> field(read_field_type());
        ASSERT_TRUE(field) << t.name;
        EXPECT_EQ(field->type_id(), t.id);
        EXPECT_STREQ(field->type_name(), t.name);
        EXPECT_STREQ(field_type_name(t.id), t.name);
        // A new SFNode prints nothing at all, unlike one that has read NULL, which prints the
        // word.
        EXPECT_EQ(field->text(), t.printed) << t.name;
        EXPECT_EQ(text.next_token(), "rest");
        EXPECT_EQ(field->send_event(), 1);
    }
    // A list without a concrete type keeps id 0 and the general name.
    MFField bare;
    EXPECT_EQ(bare.type_id(), 0);
    EXPECT_STREQ(bare.type_name(), "Field");
}

// The report and message go to standard output, then the program stops with
// status 1; the child sends standard output to standard error for the check.
TEST(FieldTypeDeathTest, UnknownTypeNameIsReportedAndEndsTheProgram)
{
    // One name differs from a real type only in case, the other lacks its last letter; neither may
    // be accepted as a near match.
    for (const char* name : {"sfvec3f", "SFVec3"}) {
        // This test doesn't use the VrmlTest fixture, so it resets the shared state itself before
        // each name.
        reset_vrml_state();
        std::string expected = std::string("  Error in text at line 2:\n    Unknown VRML type \\[") +
                               name + "\\], aborting";
        // The block runs in a child process, so neither the exit nor the redirected stream affects
        // this one.
        EXPECT_EXIT(
            {
                TextInput text(std::string("\n") + name);
                std::cout.rdbuf(std::cerr.rdbuf());
                read_field_type();
            },
            testing::ExitedWithCode(1), expected);
    }
}

struct DeclarationCase {
    const char* text;  // after the kind word
    // Handed over as an argument because the input starts after it, at the type name.
    const char* kind_word;
    // With 0 the default stays in the input: the field keeps its starting value and the next token
    // is "2", the part of 2.5 before the point. Events leave no default to read, so for them 1
    // still stops after the name.
    int read_default;
    // 0 is eventIn, 1 eventOut, 2 exposedField and 3 field. An unknown word, such as the wrongly
    // cased exposedfield, is reported and then treated as 3.
    int kind;
    const char* type;
    const char* name;
    const char* printed;
    const char* out;
    const char* next;
};

const DeclarationCase kDeclarationCases[] = {
    {"SFFloat size 2.5 NEXT", "field", 1, 3, "SFFloat", "size", " 2.5 ", "", "NEXT"},
    {"SFFloat size 2.5 NEXT", "field", 0, 3, "SFFloat", "size", " 0 ", "", "2"},
    {"SFTime set_startTime NEXT", "eventIn", 1, 0, "SFTime", "set_startTime", " 0 ", "", "NEXT"},
    {"SFBool isActive NEXT", "eventOut", 1, 1, "SFBool", "isActive", " FALSE ", "", "NEXT"},
    {"SFVec3f position 1 2 3 NEXT", "exposedField", 1, 2, "SFVec3f", "position", " 1 2 3 ", "",
     "NEXT"},
    {"MFString url [ \"a\" ] NEXT", "exposedfield", 1, 3, "MFString", "url", " [  \"a\"  ] ",
     "  Error in text at line 1:\n    Error: unknown field type [exposedfield]\n", "NEXT"},
    {"SFNode shape NULL NEXT", "field", 1, 3, "SFNode", "shape", "  NULL", "", "NEXT"},
    {"MFNode kids [ ] NEXT", "field", 1, 3, "MFNode", "kids", " [  ] ", "", "NEXT"},
    {"MFNode kids [ Group { } ] NEXT", "field", 1, 3, "MFNode", "kids",
     " [   Group { } ] ", "", "NEXT"},
};

// Each declaration is read into a new entry, then kind, type, name, value and the following token
// are compared.
TEST_F(VrmlTest, DeclarationsReadKindTypeNameAndDefault)
{
    for (const DeclarationCase& c : kDeclarationCases) {
        TextInput text(c.text);
        VsVariableNode entry;
        CapturedOutput output;
        read_field_declaration(&entry, c.kind_word, c.read_default);
        std::string next = text.next_token();
        output.finish();
        // Names the declaration in any failure below, since all rows share one test.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(entry.field_kind, c.kind);
        // The checks after this one use the field, so a missing one has to end the test.
        ASSERT_TRUE(entry.field);
        EXPECT_STREQ(entry.field->type_name(), c.type);
        EXPECT_STREQ(entry.name, c.name);
        EXPECT_EQ(entry.field->text(), c.printed);
        EXPECT_EQ(output.out, c.out);
        EXPECT_EQ(next, c.next);
    }
}

// A recorded node list with nothing between its brackets still holds one
// element, an empty node.
TEST_F(VrmlTest, RecordedNodeListsKeepTheirTexts)
{
    // Both lists come from the same input; each record_texts call takes one, from its opening to
    // its closing bracket.
    TextInput text("[ ] [ Group { } Transform {} ]");
    MFNode empty;
    empty.record_texts();
    ASSERT_EQ(empty.size(), 1);
    // Unlike the elements of the second list, this one has a node at once, though its text is
    // empty.
    ASSERT_TRUE(empty.at(0)->node);
    EXPECT_EQ(empty.at(0)->node->type_code, 58);
    EXPECT_EQ(empty.at(0)->node_text, "");

    MFNode two;
    two.record_texts();
    ASSERT_EQ(two.size(), 2);
    // The text is kept as written, behind two spaces: "{ }" and "{}" stay different.
    EXPECT_EQ(two.at(0)->node_text, "  Group { }");
    EXPECT_EQ(two.at(1)->node_text, "  Transform {}");
    // While a list is only recorded, its elements hold text and no node.
    EXPECT_EQ(two.at(0)->node, nullptr);
    // Each copy builds its own node from the text.
    std::unique_ptr<Field> copy1(two.create_copy());
    std::unique_ptr<Field> copy2(two.create_copy());
    // The cast relies on create_copy returning a field of the same class as its source.
    VrmlNode* node1 = static_cast<MFNode*>(copy1.get())->at(0)->node;
    VrmlNode* node2 = static_cast<MFNode*>(copy2.get())->at(0)->node;
    ASSERT_TRUE(node1 && node2);
    // Copies made from one recording must not share a node, or changing one would change the
    // other.
    EXPECT_NE(node1, node2);
    EXPECT_STREQ(node1->type_name, "Group");
    // The two lists used up the input, and building nodes from recorded texts must leave it at its
    // end.
    EXPECT_EQ(text.next_token(), "");
}

}  // namespace
