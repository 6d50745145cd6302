// Script operators of the field classes: results, their classes and owners,
// operand conversions and the messages of operators that do not apply.

#include "vrml/fields/MFFields.h"
#include "vrml/fields/SFFields.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// A field of the named type holding the number (SFString: its text).
std::unique_ptr<Field> make_field(const std::string& type, double number)
{
    // The cast drops any fraction, so a number of 0.5 would reach the constructor as 0.
    // BoolAssignFromNumber needs the 0.5 intact and therefore passes it as an SFFloat operand.
    if (type == "SFBool")
        return std::make_unique<SFBool>(static_cast<int>(number));
    // A double holds every 32-bit integer exactly, so -2147483648.0 arrives as the minimum. A
    // number outside that range must not be used here, since the cast would be undefined.
    if (type == "SFInt32")
        return std::make_unique<SFInt32>(static_cast<int32_t>(number));
    if (type == "SFFloat")
        return std::make_unique<SFFloat>(number);
    if (type == "SFTime")
        return std::make_unique<SFTime>(number);
    if (type == "SFString")
        return std::make_unique<SFString>("text");
    // The number is ignored for a list, which starts out empty.
    if (type == "MFFloat")
        return std::make_unique<MFFloat>();
    // Any name not matched above ends here, with the number as the first component. A new type in
    // the table needs its own branch, or its rows will run on a vector.
    return std::make_unique<SFVec3f>(number, 0, 0);
}

// These markers are told apart by address, not by their text, so rows must name the constants. A
// literal "self" in the table would be taken for a type name.
const char kSelf[] = "self";  // the result is the left field itself
const char kNull[] = "null";  // no result
const char kNoOperand[] = "";
// Both this and kNoOperand lead to a null operand. The first stands for a binary operator that
// lacks its operand, the second for a unary operator that takes none.
const char kMissing[] = "missing";  // a null operand

struct OperatorCase {
    const char* name;
    const char* left_type;
    double left;
    FieldOperator op;
    const char* right_type;
    // Without effect when right_type is kNoOperand, kMissing, SFString or MFFloat.
    double right;
    const char* result_type;  // type name, kSelf or kNull
    // Not compared when result_type is kNull, as there is no field to print.
    const char* result;       // the result's text (kSelf: the left field's after)
    const char* error;        // standard error
};

// In mixed sums the left operand decides the class: 2.5 + 2 is the SFFloat 4.5, while 2 + 2.5 is
// the SFInt32 4. An SFTime on the left gives an SFFloat. An operand that can't be converted counts
// as -1 and is reported, so 2 + "text" prints 1. A refused assignment still returns the left
// field, with its old value, where other refused operators return null.
const OperatorCase kCases[] = {
    {"FloatPlusIntStaysFloat", "SFFloat", 2.5, kOpAdd, "SFInt32", 2, "SFFloat", " 4.5 ", ""},
    {"IntPlusFloatTruncates", "SFInt32", 2, kOpAdd, "SFFloat", 2.5, "SFInt32", " 4 ", ""},
    {"IntDivides", "SFInt32", 7, kOpDivide, "SFInt32", 2, "SFInt32", " 3 ", ""},
    {"IntDividesTowardZero", "SFInt32", -7, kOpDivide, "SFInt32", 2, "SFInt32", " -3 ", ""},
    {"FloatDividedByZeroIsInfinite", "SFFloat", 1, kOpDivide, "SFFloat", 0, "SFFloat", " inf ", ""},
    {"TimeResultsAreFloats", "SFTime", 10, kOpAdd, "SFFloat", 1, "SFFloat", " 11 ", ""},
    {"FloatNotIsANumber", "SFFloat", 0, kOpNot, kNoOperand, 0, "SFFloat", " 1 ", ""},
    {"IntNotIsABool", "SFInt32", 0, kOpNot, kNoOperand, 0, "SFBool", " TRUE ", ""},
    {"FloatPrefixStepIsItself", "SFFloat", 1, kOpPreIncrement, kNoOperand, 0, kSelf, " 2 ", ""},
    {"IntPrefixStepIsNew", "SFInt32", 1, kOpPreIncrement, kNoOperand, 0, "SFInt32", " 2 ", ""},
    {"IntPostfixGivesTheOldValue", "SFInt32", 1, kOpPostDecrement, kNoOperand, 0, "SFInt32", " 1 ", ""},
    {"FloatPostfixGivesTheOldValue", "SFFloat", 1, kOpPostIncrement, kNoOperand, 0, "SFFloat", " 1 ", ""},
    {"FloatSubtractAssign", "SFFloat", 5, kOpSubAssign, "SFBool", 1, kSelf, " 4 ", ""},
    {"FloatLess", "SFFloat", 1, kOpLess, "SFInt32", 2, "SFBool", " TRUE ", ""},
    {"IntGreaterEqual", "SFInt32", 1, kOpGreaterEqual, "SFInt32", 2, "SFBool", " FALSE ", ""},
    {"IntComplement", "SFInt32", 0, kOpComplement, kNoOperand, 0, "SFInt32", " -1 ", ""},
    {"IntAddWrapsAround", "SFInt32", 2147483647, kOpAdd, "SFInt32", 1, "SFInt32", " -2147483648 ", ""},
    {"IntNegateOfMinimumWraps", "SFInt32", -2147483648.0, kOpNegate, kNoOperand, 0, "SFInt32", " -2147483648 ", ""},
    {"BoolAssignFromNumber", "SFBool", 0, kOpAssign, "SFFloat", 0.5, kSelf, " TRUE ", ""},
    {"BoolAnd", "SFBool", 1, kOpLogicalAnd, "SFBool", 0, "SFBool", " FALSE ", ""},
    {"BoolXor", "SFBool", 1, kOpBitXor, "SFBool", 0, "SFBool", " TRUE ", ""},
    {"FloatPlusStringCountsMinusOne", "SFFloat", 2, kOpAdd, "SFString", 0, "SFFloat", " 1 ",
     "Error: trying to convert a SFString to a SFFloat\n"},
    {"BoolEqualsIntIsRefused", "SFBool", 1, kOpEqual, "SFInt32", 1, kNull, "",
     "Error: called == on a SFBool and a SFInt32\n"},
    {"BoolAssignFromVectorKeepsTheValue", "SFBool", 1, kOpAssign, "SFVec3f", 0, kSelf, " TRUE ",
     "Error: called = on a SFBool and a SFVec3f\n"},
    {"StringHasNoOperators", "SFString", 0, kOpAdd, "SFInt32", 1, kNull, "",
     "Error: operator + not implemented for SFString\n"},
    {"MFHasNoOperators", "MFFloat", 0, kOpAssign, "MFFloat", 0, kNull, "",
     "Error: operator = not implemented for MFFloat\n"},
    {"IntModuloIsNotImplemented", "SFInt32", 7, kOpModulo, "SFInt32", 2, kNull, "",
     "Error: operator % not implemented for SFInt32\n"},
    {"FloatShiftIsNotImplemented", "SFFloat", 7, kOpShiftLeft, "SFInt32", 2, kNull, "",
     "Error: operator << not implemented for SFFloat\n"},
    {"IntDivisionByZero", "SFInt32", 7, kOpDivide, "SFInt32", 0, kNull, "",
     "Error: operator / has no SFInt32 result for 7 / 0\n"},
    {"IntMinimumByMinusOne", "SFInt32", -2147483648.0, kOpDivide, "SFInt32", -1, kNull, "",
     "Error: operator / has no SFInt32 result for -2147483648 / -1\n"},
    {"NullOperand", "SFFloat", 1, kOpAdd, kMissing, 0, kNull, "",
     "Error: called + on a SFFloat without an operand\n"},
    {"NullOperandToAssign", "SFBool", 1, kOpAssign, kMissing, 0, kNull, "",
     "Error: called = on a SFBool without an operand\n"},
    {"HugeFloatSaturatesForInt", "SFInt32", 0, kOpAssign, "SFFloat", 1e300, kSelf, " 2147483647 ", ""},
};

class FieldOperatorTest : public testing::TestWithParam<OperatorCase>
{
};

// Builds both operands from the row, applies the operator once, then checks messages, operand and
// result. The result takes one of three paths: null, the left field itself, or a new field.
TEST_P(FieldOperatorTest, Applies)
{
    const OperatorCase& c = GetParam();
    std::unique_ptr<Field> left = make_field(c.left_type, c.left);
    std::unique_ptr<Field> right;
    // An empty type name and kMissing both leave right null, so no field is built for them.
    if (*c.right_type && c.right_type != kMissing)
        right = make_field(c.right_type, c.right);
    std::string right_before = right ? right->text() : "";

    CapturedOutput output;
    // Only this call runs while output is captured, so the expected messages are exactly those of
    // the operator.
    Field* result = left->apply_operator(c.op, right.get());
    output.finish();
    EXPECT_EQ(output.err, c.error);
    EXPECT_EQ(output.out, "");
    if (right) {
        EXPECT_EQ(right->text(), right_before);  // the operand never changes
    }
    // The pointers are compared on purpose; see the marker constants.
    if (c.result_type == kNull) {
        EXPECT_EQ(result, nullptr);
    } else if (c.result_type == kSelf) {
        // The left field is still owned by left here, so the result must not be wrapped in a
        // second owner.
        EXPECT_EQ(result, left.get());
        EXPECT_EQ(left->text(), c.result);
    } else {
        ASSERT_NE(result, nullptr);
        // This has to stop the test rather than just record a failure: owned would otherwise
        // delete the field that left deletes too.
        ASSERT_NE(result, left.get());
        std::unique_ptr<Field> owned(result);
        EXPECT_STREQ(owned->type_name(), c.result_type);
        EXPECT_EQ(owned->text(), c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldOperatorTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OperatorCase>& info) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique and made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST(FieldOperatorTexts, MessagesNameEveryOperator)
{
    SFString text;
    // The position is the operator's enum value, so the order must follow FieldOperator and a new
    // operator needs an entry at the same place. "-" appears twice: index 0 is the unary one,
    // index 25 the binary one.
    const char* expected[] = {"-",  "!",  "~",  "prefix ++", "prefix --", "postfix ++",
                              "postfix --", "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=",
                              "^=", "<<=", ">>=", "==", "!=", "<", "<=", ">=", ">", "+",
                              "-", "*", "/", "%", "&&", "||", "&", "|", "^", "<<", ">>"};
    for (int i = 0; i < kNrFieldOperators; i++) {
        CapturedOutput output;
        // The field serves as its own operand, so unary operators get one as well; the message is
        // the same in form for all of them.
        EXPECT_EQ(text.apply_operator(static_cast<FieldOperator>(i), &text), nullptr);
        output.finish();
        EXPECT_EQ(output.err, std::string("Error: operator ") + expected[i] +
                                  " not implemented for SFString\n");
    }
}

TEST(FieldOperatorTexts, ColorAndRotationAssignTheirOwnClassOnly)
{
    SFColor color(0, 0, 0);
    SFColor red(1, 0, 0);
    EXPECT_EQ(color.apply_operator(kOpAssign, &red), &color);
    EXPECT_EQ(color.text(), " 1 0 0 ");
    SFRotation rotation;
    SFRotation turn(0, 1, 0, 2);
    EXPECT_EQ(rotation.apply_operator(kOpAssign, &turn), &rotation);
    EXPECT_EQ(rotation.text(), turn.text());
    CapturedOutput output;
    // A refused assignment hands back the left field unchanged, while the refused + below gives
    // null. Both messages are gathered in one capture and must come in this order.
    EXPECT_EQ(rotation.apply_operator(kOpAssign, &red), &rotation);
    EXPECT_EQ(color.apply_operator(kOpAdd, &red), nullptr);
    output.finish();
    EXPECT_EQ(output.err, "Error: called = on a SFRotation and a SFColor\n"
                          "Error: operator + not implemented for SFColor\n");
    // The rotation still holds the value from before the refused assignment.
    EXPECT_EQ(rotation.text(), turn.text());
}

}  // namespace
