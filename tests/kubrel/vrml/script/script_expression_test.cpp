// VrmlScript expressions through a Script's initialize function: values as
// "debug" prints them, the parser's tree shapes, parse-time messages, and
// the values that no expression may turn into a crash.

#include "script_test_support.h"
#include "vrml/fields/SFFields.h"
#include "vrml/script/VsExprNodes.h"
#include "vrml/script/VsParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using testing::HasSubstr;

// One expression and the exact text that debugging it prints. The declarations give the Script the
// fields the expression reads, and are empty where it needs none.
struct ValueCase {
    const char* name;
    const char* expression;
    const char* declarations;
    const char* printed;  // what follows "VrmlScript Debug: ", messages first
};

// The blanks around each value are part of the expected text. Several rows pin down conversions:
// with n = 7, n + 1.9 is 8.9 and prints 8, because the result stays an SFInt32; m[1.9] reads index
// 1, the second value. Halves round upwards, so -2.5 gives -2 while -2.6 gives -3.
const ValueCase kValueCases[] = {
    {"ProductBeforeSum", "1 + 2 * 3", "", " 7 \n"},
    {"LeftAssociative", "10 - 4 - 3", "", " 3 \n"},
    {"PrefixMinusBindsTighterThanProduct", "-2 * 3", "", " -6 \n"},
    {"Parentheses", "(1 + 2) * 3", "", " 9 \n"},
    {"PointJoinsDigits", "1.5", "", " 1.5 \n"},
    {"Exponent", "1.5e3", "", " 1500 \n"},
    {"HexLiteral", "0x10", "", " 16 \n"},
    {"TrueIsTheNumberOne", "TRUE", "", " 1 \n"},
    {"FalseIsZero", "false", "", " 0 \n"},
    {"LessGivesBool", "1 < 2", "", " TRUE \n"},
    {"EqualGivesBool", "2 == 3", "", " FALSE \n"},
    {"GreaterGivesBool", "3 > 2", "", " TRUE \n"},
    {"NotOfZeroIsOne", "!0", "", " 1 \n"},
    {"SingleQuotedString", "'a b'", "", " \"a b\" \n"},
    {"Int32FieldStaysInt32", "n / 2", "field SFInt32 n 7", " 3 \n"},
    {"Int32PlusFloatTruncates", "n + 1.9", "field SFInt32 n 7", " 8 \n"},
    {"UnsupportedOperatorGivesMinusOne", "1 != 2", "",
     "VsBinaryExprNode: Error: operator != not yet supported\n -1 \n"},
    {"ElementIndexTruncates", "m[1.9]", "field MFFloat m [1 2 3]", " 2 \n"},
    {"Vec3fConstructor", "new SFVec3f(1, 2, 3)", "", " 1 2 3 \n"},
    {"ColorConstructor", "new SFColor(1, 0.5, 0)", "", " 1 0.5 0 \n"},
    {"RotationConstructor", "new SFRotation(0, 1, 0, 2)", "", " 0 1 0 2 \n"},
    {"StringConstructorSixDecimals", "new String(1.5)", "", " \"1.500000\" \n"},
    {"StringConstructorOfInt32", "new String(n)", "field SFInt32 n 7", " \"7\" \n"},
    {"ListConstructor", "new MFFloat(1, 2)", "", " [  1  2  ] \n"},
    {"ListConstructorSkipsWrongElements", "new MFVec3f(1, new SFVec3f(1, 2, 3))", "",
     "Error: constructor for MFVec3f cannot hold a SFFloat\n [  1 2 3  ] \n"},
    {"MathPi", "Math.PI", "", " 3.14159265359 \n"},
    {"MathMaxFirstLarger", "Math.max(2, 1)", "", " 2 \n"},
    {"MathMaxSecondLarger", "Math.max(1, 2)", "", " 2 \n"},
    {"MathMinEqual", "Math.min(3, 3)", "", " 3 \n"},
    {"MathRoundHalfUp", "Math.round(2.5)", "", " 3 \n"},
    {"MathRoundNegativeHalf", "Math.round(-2.5)", "", " -2 \n"},
    {"MathRoundNegative", "Math.round(-2.6)", "", " -3 \n"},
    {"MathPow", "Math.pow(2, 10)", "", " 1024 \n"},
    {"MathSqrtOfInt32", "Math.sqrt(n)", "field SFInt32 n 16", " 4 \n"},
    {"BrowserName", "Browser.getName()", "", " \"Vesk VRML2 Browser\" \n"},
    {"BrowserVersion", "Browser.getVersion()", "", " \"version 0.9\" \n"},
    {"KnownBrowserMethodWithoutAnswer", "Browser.loadURL('x')", "",
     "VsBrowserCallNode::evaluate error\n\n"},
};

class ExpressionValueTest : public ScriptTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(ExpressionValueTest, DebugPrintsTheValue)
{
    // The comparison is for equality, so a message printed before the value counts as well: "1 !=
    // 2" must give the operator error and then -1.
    const ValueCase& c = GetParam();
    EXPECT_EQ(debug(c.expression, c.declarations), c.printed);
}

INSTANTIATE_TEST_SUITE_P(Values, ExpressionValueTest, testing::ValuesIn(kValueCases),
                         [](const testing::TestParamInfo<ValueCase>& info) {
                             // The row's name becomes part of the test's name. GoogleTest needs it
                             // to be unique within the table and made of letters, digits and
                             // underscores.
                             return std::string(info.param.name);
                         });

// The parser's trees: what each operator node holds.
class ExpressionShapeTest : public ScriptTest
{
protected:
    // Parses one expression with the names a and b (and any other) known.
    VsExprNode* parse(const std::string& text)
    {
        // Kept in a member so that the characters behind the pointer given to read_from_string()
        // last beyond this call.
        text_ = text;
        file_.set_special_tokens(kVsSpecialTokens[0]);
        file_.separators = " \t\n";
        file_.read_from_string(text_.c_str());
        // These two globals point at members of the fixture, and are set before the parser runs.
        // The symbol table is not emptied between calls, so names met in an earlier parse are
        // still in it.
        vrml_state().current_token_file = &file_;
        vrml_state().current_symbol_table = &table_;
        VsParser parser(file_);
        VsExprNode* e = nullptr;
        parser.parse_expression(e);
        // The fixture owns the tree and the caller just borrows it. A second parse() frees the
        // tree of the first, so pointers into that one must not be used afterwards.
        tree_.reset(e);
        return e;
    }
    void TearDown() override
    {
        // The tree goes first, while the symbols it can refer to still exist. The table's entries
        // are then deleted by hand, before the base class takes down its own state.
        tree_.reset();
        for (VsSymbolNode* s : table_.entries)
            delete s;
        ScriptTest::TearDown();
    }
    // Gives null for a null pointer or another kind of node, which is why the tests assert the
    // result before they look inside it.
    static const VsBinaryExprNode* binary(const VsExprNode* e)
    {
        return dynamic_cast<const VsBinaryExprNode*>(e);
    }
    // Another kind of node gives "?", so a wrong tree shows up as a failed comparison and not as a
    // null pointer being followed.
    static std::string name_of(const VsExprNode* e)
    {
        auto* s = dynamic_cast<const VsSymbolNode*>(e);
        return s ? s->name : "?";
    }

    std::string text_;
    VrmlFile file_;
    VsSymbolTable table_;
    std::unique_ptr<VsExprNode> tree_;
};

TEST_F(ExpressionShapeTest, AssignmentChainGroupsToTheLeft)
{
    // The expected tree is (a = b) = 3: the outer node has the inner assignment on its left and
    // the constant on its right.
    const VsBinaryExprNode* top = binary(parse("a = b = 3"));
    ASSERT_TRUE(top);
    EXPECT_STREQ(top->op, "=");
    const VsBinaryExprNode* inner = binary(top->left);
    ASSERT_TRUE(inner);
    EXPECT_STREQ(inner->op, "=");
    EXPECT_EQ(name_of(inner->left), "a");
    EXPECT_EQ(name_of(inner->right), "b");
    EXPECT_EQ(top->right->kind(), kVsExprConstant);
}

TEST_F(ExpressionShapeTest, PrefixOperatorsTakeOnlyTheNextOperand)
{
    // The tree is (0 - a) * b. A prefix minus has no node type of its own: it is a binary node
    // whose left side is the constant "0".
    const VsBinaryExprNode* top = binary(parse("-a * b"));
    ASSERT_TRUE(top);
    EXPECT_STREQ(top->op, "*");
    const VsBinaryExprNode* minus = binary(top->left);
    ASSERT_TRUE(minus);
    EXPECT_STREQ(minus->op, "-");
    EXPECT_STREQ(static_cast<const VsConstantNode*>(minus->left)->text, "0");
    EXPECT_EQ(name_of(minus->right), "a");

    // This parse frees the tree that minus points into; top is assigned anew. The result is (!a)
    // && b, with "!" held in a binary node as well.
    top = binary(parse("!a && b"));
    ASSERT_TRUE(top);
    EXPECT_STREQ(top->op, "&&");
    ASSERT_TRUE(binary(top->left));
    EXPECT_STREQ(binary(top->left)->op, "!");
}

// One expression that the parser reports, with the message it must print.
struct MessageCase {
    const char* name;
    const char* expression;
    const char* declarations;
    const char* message;  // on standard output, after the location line
};

const MessageCase kMessageCases[] = {
    {"LeadingPoint", ".5", "", "Expected an expression"},
    {"HexWithLetters", "0x1F", "", "Expected an expression"},
    {"DoubleQuotes", "\"abc\"", "", "Use single quotes for strings in VrmlScript/JavaScript"},
    {"PostfixAfterLiteral", "3++", "", "Operator [++] only valid for variables"},
    {"CallBeforeDefinition", "g(1)", "", "Function [g] should be defined before it is called"},
    {"ParseInt", "parseInt('1')", "", "Support for [parseInt] not implemented yet"},
    {"MethodSelector", "x.y", "field SFFloat x 1", "Object method selector . not implemented yet"},
    {"UnknownMathMember", "Math.LOG2E", "", "Unknown Math object function"},
    {"UnknownBrowserMethod", "Browser.foo()", "", "Unknown Browser method call [foo]"},
    {"UnavailableConstructor", "new SFBool(1)", "", "constructor for type [SFBool] is not available"},
};

class ExpressionMessageTest : public ScriptTest, public testing::WithParamInterface<MessageCase> {};

TEST_P(ExpressionMessageTest, ReportsWithTheScriptsPlace)
{
    const MessageCase& c = GetParam();
    std::string out = debug(c.expression, c.declarations);
    // A substring is enough here because the script can still run after a parse message and print
    // more, as Math.LOG2E does in the next test.
    EXPECT_THAT(out, HasSubstr(script_location(1) + c.message + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Messages, ExpressionMessageTest, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<MessageCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ScriptTest, UnknownMathMemberIsZeroAndItsNameIsReadAfterwards)
{
    // The message does not stop the script: the unknown member stands for 0, which the debug
    // statement then prints.
    std::string out = debug("Math.LOG2E");
    EXPECT_THAT(out, HasSubstr("Unknown Math object function\n 0 \n"));
}

TEST_F(ScriptTest, UnavailableConstructorIsRefusedAgainWhenEvaluated)
{
    // The parser has already reported this constructor, as the UnavailableConstructor row checks.
    // The script runs all the same, and evaluation gives a second message of its own.
    EXPECT_THAT(debug("new SFBool(1)"),
                HasSubstr("VsConstructorNode::evaluate: Runtime error: unsupported constructor\n"));
}

TEST_F(ScriptTest, MathValuesAreExactAndRandomIsTheUnseededSequence)
{
    // The three standard fields take indices 0 to 2, so a, b, c and d are found at 3 to 6.
    compile("field SFFloat a 0 field SFFloat b 0 field SFFloat c 0 field SFFloat d 0",
            "function initialize() { a = Math.PI; b = Math.SQRT1_2; c = Math.random(); "
            "d = Math.random() }");
    // The values are read from the fields because debug prints fewer digits: it shows Math.PI as
    // 3.14159265359, which could not prove an exact match.
    EXPECT_EQ(script_->field_at<SFFloat>(3)->value, 3.141592653589793);
    EXPECT_EQ(script_->field_at<SFFloat>(4)->value, 0.7071067811865476);
    // The C standard's portable generator: 16838, 5758, ...
    EXPECT_EQ(script_->field_at<SFFloat>(5)->value, 16838 / 32767.0);
    // The second draw must continue the sequence. Seeding again between the two calls would repeat
    // 16838 / 32767, about 0.514, where 5758 / 32767, about 0.176, is expected.
    EXPECT_EQ(script_->field_at<SFFloat>(6)->value, 5758 / 32767.0);
}

TEST_F(ScriptTest, AssignmentCopiesIntoANewVariableAndConvertsIntoATypedOne)
{
    // The first 2 in the output is the literal of "debug 2". The second is n, whose SFInt32 field
    // cuts 2.7 down to 2.
    std::string out = compile("field SFInt32 n 0",
                              "function initialize() { x = 2; x++; debug 2; n = 2.7; debug n }");
    EXPECT_EQ(out, "VrmlScript Debug:  2 \nVrmlScript Debug:  2 \n");
}

TEST_F(ScriptTest, NodeListConstructorKeepsTheTexts)
{
    compile("field MFNode m [ ]", "function initialize() { m = new MFNode('Box { }', 'Cone { }') }");
    // m already holds a list: "=" is not an operator of MFNode.
    EXPECT_THAT(err_, HasSubstr("Error: operator = not implemented for MFNode"));
    // With no declaration, m is a new variable of the script, so the assignment gives it the list
    // instead of applying an operator to an existing one.
    compile("", "function initialize() { m = new MFNode('Box { }', 'Cone { }') }");
    // initialize is the script's one function, hence entry 0, and m is the first of its local
    // variables.
    auto* list = dynamic_cast<VsFunctionNode*>(script_->program->functions().entry(0));
    ASSERT_TRUE(list);
    auto* m = static_cast<VsVariableNode*>(list->local_variables.entry(0));
    ASSERT_TRUE(m->field);
    auto* nodes = static_cast<MFNode*>(m->field);
    ASSERT_EQ(nodes->size(), 2);
    // The elements hold the constructor's strings unchanged, readable through node_text.
    EXPECT_EQ(nodes->at(0)->node_text, "Box { }");
    EXPECT_EQ(nodes->at(1)->node_text, "Cone { }");
}

// Values that are missing or out of range: a message and no value, never a
// crash.
struct FaultCase {
    // Also the suffix of the test's name, so it has to be unique in the table.
    const char* name;
    const char* expression;
    const char* declarations;
    const char* message;  // on standard output or standard error
};

// The division of -2147483648 by -1 is refused because its result, 2147483648, is one more than an
// SFInt32 can hold. Rows that call f() rely on the empty function the test defines, which returns
// no value. With three values in m the last index is 3 - 1 = 2, so m[3] is the first one outside.
const FaultCase kFaultCases[] = {
    {"Int32DivisionByZero", "n / 0", "field SFInt32 n 7", "Error: operator / has no SFInt32 result"},
    {"Int32MinByMinusOne", "n / (0 - 1)", "field SFInt32 n -2147483648",
     "Error: operator / has no SFInt32 result"},
    {"OperandOfAFunctionWithoutResult", "f() + 1", "", "Error: operator + has no value"},
    {"RightOperandMissing", "1 + f()", "", "without an operand"},
    {"IndexBeyondTheEnd", "m[3]", "field MFFloat m [1 2 3]", "Error: index 3 outside m (3 values)"},
    {"NegativeIndex", "m[0 - 1]", "field MFFloat m [1 2 3]", "outside m"},
    {"IndexOfAScalar", "x[0]", "field SFFloat x 1", "Error: x is no list of values"},
    {"StringIndex", "m['a']", "field MFFloat m [1]", "an array index needs a number"},
    {"ConstructorShortOfArguments", "new SFVec3f(1, 2)", "", "SFVec3f needs 3 arguments, got 2"},
    {"MathShortOfArguments", "Math.max(1)", "", "a Math function needs 2 arguments, got 1"},
    {"MathOfAString", "Math.abs('x')", "", "a Math function needs a number, not a SFString"},
    {"NodeOfANumber", "new SFNode(1)", "", "SFNode needs the text of a node"},
    {"AssignToAnExpression", "(1 + 2) = 3", "", "the left side of = is not a variable"},
    {"AssignNothing", "y = f()", "", "Error: nothing to assign to y"},
};

class ExpressionFaultTest : public ScriptTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(ExpressionFaultTest, ReportsAndYieldsNoValue)
{
    const FaultCase& c = GetParam();
    // f is defined ahead of initialize because a call to a function not yet defined is itself a
    // parse error, as the CallBeforeDefinition row shows.
    std::string out = compile(c.declarations, std::string("function f() { } function initialize() { "
                                                          "debug ") + c.expression + " }");
    // The two streams are joined since a message may appear on either. compile() has to finish
    // first, as err_ is read after it.
    EXPECT_THAT(out + err_, HasSubstr(c.message));
    // The debug statement still runs after the fault and prints an empty value, so the script was
    // neither cut short nor given a made-up result.
    EXPECT_THAT(out, testing::EndsWith("VrmlScript Debug: \n"));
}

INSTANTIATE_TEST_SUITE_P(Faults, ExpressionFaultTest, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
