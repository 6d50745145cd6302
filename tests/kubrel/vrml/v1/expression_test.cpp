/*
 * Builds small expression trees by hand from constants, variables and binary nodes, and checks the
 * fields that evaluating them gives. Constants evaluate to floats, a comparison to a SFBool, and
 * an operator without support to a SFLong of -1 with a message. Assignments and steps change the
 * field behind a variable node, so those tests look at the result, at the variable's field and at
 * the constant the value came from.
 */
#include "vrml/v1/VsExprNodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace vrml1;

double number(const Field* field)
{
    // Results other than SFLong are taken to be SFFloat, so a SFBool has to be cast by the test
    // itself.
    if (field->type_id() == kSFLong)
        return static_cast<const SFLong*>(field)->value;
    return static_cast<const SFFloat*>(field)->value;
}

TEST(Vrml1ExpressionTest, ConstantsAreFloats)
{
    const struct {
        const char* text;
        double value;
    } kConstants[] = {{"TRUE", 1}, {"true", 1}, {"false", 0}, {"FALSE", 0}, {"2.5", 2.5}, {"x", 0}};
    for (const auto& c : kConstants) {
        VsConstantNode constant(c.text);
        Field* value = constant.evaluate();
        // The same pointer both times: the node hands out its own field rather than a new one for
        // each call.
        EXPECT_EQ(value, constant.evaluate());
        EXPECT_EQ(value->type_id(), kSFFloat) << c.text;
        EXPECT_EQ(number(value), c.value) << c.text;
    }
}

TEST(Vrml1ExpressionTest, ArithmeticAndComparison)
{
    VsBinaryExprNode sum(new VsConstantNode("1"), "+", new VsConstantNode("2"));
    EXPECT_EQ(number(sum.evaluate()), 3);
    VsBinaryExprNode less(new VsConstantNode("1"), "<", new VsConstantNode("2"));
    Field* result = less.evaluate();
    ASSERT_EQ(result->type_id(), kSFBool);
    EXPECT_EQ(static_cast<SFBool*>(result)->value, 1);

    VsBinaryExprNode unequal(new VsConstantNode("1"), "!=", new VsConstantNode("2"));
    testing::internal::CaptureStdout();
    result = unequal.evaluate();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "VsBinaryExprNode: Error: operator != not yet supported\n");
    ASSERT_EQ(result->type_id(), kSFLong);
    EXPECT_EQ(number(result), -1);
}

// "=" converts into a variable's own type, or gives a variable without a
// field a copy of the value; later steps leave the constant alone.
TEST(Vrml1ExpressionTest, AssignmentAndSteps)
{
    SFLong counter(7);
    VsVariableNode typed("n", &counter, kPlainField, false);
    VsBinaryExprNode to_typed(&typed, "=", new VsConstantNode("2.9"));
    EXPECT_EQ(to_typed.evaluate(), &counter);
    // 2.9 loses its fraction on the way into a SFLong, and the result of the assignment is the
    // variable's field itself.
    EXPECT_EQ(counter.value, 2);
    EXPECT_EQ(typed.changed, 1);

    VsVariableNode fresh("x");
    auto* two = new VsConstantNode("2");
    VsBinaryExprNode to_fresh(&fresh, "=", two);
    Field* value = to_fresh.evaluate();
    ASSERT_EQ(value, fresh.field);
    EXPECT_EQ(value->type_id(), kSFFloat);
    VsBinaryExprNode step(&fresh, "++", nullptr);
    EXPECT_EQ(number(step.evaluate()), 2);  // the value before the step
    EXPECT_EQ(number(fresh.field), 3);
    // The step moved x from 2 to 3. The constant still gives 2, which shows that the assignment
    // did not share its field with x.
    EXPECT_EQ(number(two->evaluate()), 2);

    VsBinaryExprNode not_zero(new VsConstantNode("0"), "!", new VsConstantNode("0"));
    EXPECT_EQ(number(not_zero.evaluate()), 1);
}

}  // namespace
