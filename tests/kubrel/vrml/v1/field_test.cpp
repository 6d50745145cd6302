/*
 * Checks the VRML 1.0 field classes: reading values from text, printing and copying them, making
 * fields from type ids or type names, applying operators, and the ownership of fields and nodes in
 * copies. Reading takes its input from the text object set up just before it, so a Vrml1Text has
 * to be alive whenever a field or a type name is read. Most value checks compare printed text, in
 * which each single value has a space on both sides. Copies are held in unique_ptr, as the caller
 * owns them.
 */
#include "vrml1_text.h"

#include "vrml/v1/GeometryNodes.h"
#include "vrml/v1/MFFields.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

namespace {

using namespace vrml1;

// A field of the type id read from the text: its printed value, what the
// read wrote, and the next token left in the input.
struct ValueCase {
    const char* name;
    int type_id;
    const char* text;
    const char* value;  // to_string of the field after the read
    const char* out;    // standard output of the read
    const char* next;   // the token after the value
};

const ValueCase kValueCases[] = {
    {"BoolTrue", kSFBool, "TRUE x", " TRUE ", "", "x"},
    {"BoolFalse", kSFBool, "FALSE x", " FALSE ", "", "x"},
    {"BoolLowerCase", kSFBool, "true x", " FALSE ", "Error: wrong value true for SFBool\n", "x"},
    {"BoolNumber", kSFBool, "1 x", " FALSE ", "Error: wrong value 1 for SFBool\n", "x"},
    {"LongHex", kSFLong, "0x1F x", " 31 ", "", "x"},
    {"LongLeadingZeroIsDecimal", kSFLong, "017 x", " 17 ", "", "x"},
    {"LongUpperCaseHexIsZero", kSFLong, "0X1F x", " 0 ", "", "x"},
    {"LongSaturates", kSFLong, "99999999999 x", " 2147483647 ", "", "x"},
    {"StringQuoted", kSFString, "\"PER_FACE\" x", " \"PER_FACE\" ", "", "x"},
    {"StringBackslash", kSFString, "\"a\\b\" x", " \"a/b\" ", "", "x"},
    {"StringEnumWord", kSFString, "PER_FACE x", " \"\" ",
     "  Error in text at line 1:\n    Expected a string, got a [PER_FACE]\n", "x"},
    {"FloatBeforeBracket", kSFFloat, "] x", " 0 ", "", "]"},
    {"FloatHexIsZero", kSFFloat, "0x10 x", " 0 ", "", "x"},
    {"FloatIsIsNoNumber", kSFFloat, "IS x", " 0 ", "  Error in text at line 1:\n    ", "S"},
    {"Vec3fList", kMFVec3f, "[ 0 0 0, 1 1 1 ] x", " [  0 0 0  1 1 1  ] ", "", "x"},
    {"Vec3fSingle", kMFVec3f, "1 2 3 x", " [  1 2 3  ] ", "", "x"},
    {"Vec3fEmpty", kMFVec3f, "[ ] x", " [  ] ", "", "x"},
    {"LongList", kMFLong, "[ 0, 1, 2, -1 ] x", " [  0  1  2  -1  ] ", "", "x"},
    {"ColorListCutShort", kMFColor, "[ 1 0 0, 0 1", " [  1 0 0  0 1 0  ] ", "", ""},
    {"RotationShortBeforeBracket", kSFRotation, "1 0 ] x", " 1 0 0 0 ", "", "]"},
};

// GoogleTest finds this function by the type of its argument and prints the case's name in
// failures instead of the bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* out)
{
    *out << c.name;
}

class ValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueTest, ReadsPrintsAndCopies)
{
    const ValueCase& c = GetParam();
    // parse() below takes no argument: it reads from this text, which must therefore be made
    // first.
    Vrml1Text text(c.text);
    std::unique_ptr<Field> field(new_field_of_type(c.type_id));
    ASSERT_TRUE(field);
    testing::internal::CaptureStdout();
    field->parse();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(field->text(), c.value);
    // Read from the same text after the value, so a read that took one token too many or too few
    // shows up here.
    EXPECT_EQ(text.next_token(), c.next);
    std::unique_ptr<Field> copy(field->create_copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->type_id(), c.type_id);
    EXPECT_EQ(copy->text(), c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, ValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The ids are this family's own: 9 and 10 are SFLong and MFLong, nodes
// are 15 and 16, and the VRML 2.0-only types have no class.
TEST(Vrml1FieldTest, TypeIdsAndNames)
{
    const struct {
        int id;
        const char* name;
    } kTypes[] = {{2, "SFBool"},   {3, "SFColor"},   {4, "MFColor"},   {6, "SFFloat"},
                  {7, "MFFloat"},  {8, "SFImage"},   {9, "SFLong"},    {10, "MFLong"},
                  {12, "SFRotation"}, {13, "SFString"}, {14, "MFString"}, {15, "SFNode"},
                  {16, "MFNode"},  {17, "SFVec2f"},  {18, "MFVec2f"},  {19, "SFVec3f"},
                  {20, "MFVec3f"}};
    for (const auto& type : kTypes) {
        std::unique_ptr<Field> field(new_field_of_type(type.id));
        ASSERT_TRUE(field) << type.id;
        EXPECT_EQ(field->type_id(), type.id);
        EXPECT_STREQ(field->type_name(), type.name);
    }
    // The gaps in the numbering, and the ids on both sides of the range, give a null pointer
    // rather than a field.
    for (int id : {0, 1, 5, 11, 21})
        EXPECT_EQ(new_field_of_type(id), nullptr) << id;
    MFLong list;
    Vrml1Text text("[ 0, 1, 2, -1 ]");
    list.parse();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.at(3)->type_id(), 9);
    // In a plain list -1 is an ordinary element; only the conversion of a face set gives it the
    // meaning of an end.
    EXPECT_EQ(list.at(3)->value, -1);
}

TEST(Vrml1FieldTest, TypeFactoryReadsTheFamilysNames)
{
    Vrml1Text text("SFLong MFLong SFNode");
    for (int id : {kSFLong, kMFLong, kSFNode}) {
        // Each call takes the next word of the text, so the ids in the loop have to stand in the
        // order of the words above.
        std::unique_ptr<Field> field(read_field_type());
        EXPECT_EQ(field->type_id(), id);
    }
}

TEST(Vrml1FieldDeathTest, TypesOfTheOtherFamilyEndTheProgram)
{
    for (const char* name : {"SFInt32", "SFTime", "MFRotation"}) {
        // The expected text is used as a regular expression, hence the escaped brackets.
        std::string expected = std::string("  Error in text at line 1:\n    Unknown VRML type \\[") +
                               name + "\\], aborting";
        EXPECT_EXIT(
            {
                Vrml1Text text(name);
                std::cout.rdbuf(std::cerr.rdbuf());
                read_field_type();
            },
            testing::ExitedWithCode(1), expected);
    }
}

TEST(Vrml1FieldTest, OperatorsConvertOperandsOfThisFamily)
{
    SFFloat x(2.5);
    SFString word("w");
    testing::internal::CaptureStderr();
    std::unique_ptr<Field> sum(x.apply_operator(kOpAdd, &word));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: trying to convert a SFString to a SFFloat\n");
    ASSERT_TRUE(sum);
    // The string can't be converted and counts as -1, so 2.5 + -1 gives 1.5: the operator still
    // returns a field after its message.
    EXPECT_EQ(static_cast<SFFloat*>(sum.get())->value, 1.5);

    SFLong three(3);
    std::unique_ptr<Field> product(x.apply_operator(kOpMultiply, &three));
    EXPECT_EQ(static_cast<SFFloat*>(product.get())->value, 7.5);
    std::unique_ptr<Field> less(three.apply_operator(kOpLess, &x));
    ASSERT_EQ(less->type_id(), kSFBool);
    // 3 < 2.5 is false, and it stays false if the right operand is first cut to the SFLong 2.
    EXPECT_EQ(static_cast<SFBool*>(less.get())->value, 0);

    SFBool yes(1);
    testing::internal::CaptureStderr();
    // Here the operand is refused and there is no result, unlike the addition above, so a caller
    // has to be ready for null.
    EXPECT_EQ(yes.apply_operator(kOpLogicalAnd, &three), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: called && on a SFBool and a SFLong\n");
    SFFloat zero(0);
    // Assignment returns its left operand and not a new field. Holding this result in a
    // unique_ptr, as with the other operators, would delete the local variable yes.
    EXPECT_EQ(yes.apply_operator(kOpAssign, &zero), &yes);
    EXPECT_EQ(yes.value, 0);
}

// Copies of a node hold copies of its fields; the source keeps its values,
// and each field is freed once (the sanitizer build checks that).
TEST(Vrml1FieldTest, NodeCopiesOwnTheirFields)
{
    Cube cube;
    ASSERT_NE(cube.fields->find("size"), nullptr);
    // Field names are matched with their case.
    EXPECT_EQ(cube.fields->find("Size"), nullptr);
    auto* entry = static_cast<VsVariableNode*>(cube.fields->find("size"));
    EXPECT_EQ(entry->field_kind, kPlainField);
    EXPECT_EQ(entry->field->type_id(), kSFVec3f);

    std::unique_ptr<VrmlNode> copy(cube.create_copy());
    EXPECT_EQ(copy->type_code, 2);
    EXPECT_STREQ(copy->type_name, "Cube");
    ASSERT_EQ(copy->field_count(), 1);
    EXPECT_NE(copy->get_field(0), cube.get_field(0));
    // Changing the copy tells the two apart: the source must keep its default 2 2 2, and the copy
    // made from the copy must carry 5 5 5 rather than the default.
    copy->field_at<SFVec3f>(0)->value.set(5, 5, 5);
    EXPECT_EQ(cube.field_at<SFVec3f>(0)->text(), " 2 2 2 ");
    std::unique_ptr<VrmlNode> copy_of_copy(copy->create_copy());
    EXPECT_EQ(copy_of_copy->field_at<SFVec3f>(0)->text(), " 5 5 5 ");
}

// A node list owns its elements and their nodes.
TEST(Vrml1FieldTest, NodeListsOwnTheirNodes)
{
    Vrml1Text text("[ Cube { } NULL Sphere { radius 3 } ] x");
    MFNode list;
    list.parse();
    ASSERT_EQ(list.size(), 3);
    // NULL takes a place in the list as a node named Empty, so the list has three elements and the
    // node pointer can be followed for each.
    EXPECT_STREQ(list.at(1)->node->type_name, "Empty");
    EXPECT_EQ(list.at(2)->node->field_at<SFFloat>(0)->value, 3);
    std::unique_ptr<Field> copy(list.create_copy());
    EXPECT_EQ(static_cast<MFNode*>(copy.get())->at(0)->node->type_code, 2);
    EXPECT_EQ(text.next_token(), "x");
}

}  // namespace
