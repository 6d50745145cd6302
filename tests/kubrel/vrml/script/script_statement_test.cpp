// VrmlScript statements, functions and programs: control flow, calls and
// their parameters, compile messages, and the bounds that stop runaway
// scripts.

#include "script_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using testing::HasSubstr;

// The debug lines a program prints, each value's text between bars.
std::string debug_lines(const std::string& out)
{
    // Every match of the prefix adds a bar and the rest of that line, so " 3 " printed by one
    // debug becomes "| 3 " and a value without text leaves a bare bar. Output without the prefix,
    // such as warnings, is dropped.
    std::string lines;
    const std::string prefix = "VrmlScript Debug: ";
    size_t at = 0;
    while ((at = out.find(prefix, at)) != std::string::npos) {
        at += prefix.size();
        // On a last line without a newline end is npos. The count passed to substr then runs to
        // the end of the text, at becomes npos too, and the next find ends the loop.
        size_t end = out.find('\n', at);
        lines += "|" + out.substr(at, end - at);
        at = end;
    }
    return lines;
}

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores.
struct ProgramCase {
    const char* name;
    const char* program;
    const char* lines;  // debug_lines of what initialize prints
};

// Values print with a space on both sides, which the expected lines must keep. In
// LocalVariablesKeepTheirValueBetweenCalls the first call prints k before it has a value, giving
// the bare bar, and the second call finds the 5 left by the first: "|| 5 ".
// RecursionKeepsOuterParameters prints after the inner call returns, so the deepest n comes first:
// 0, 1, 2.
const ProgramCase kProgramCases[] = {
    {"WhileRunsAsLongAsTheComparisonHolds",
     "function count(n) { i = 0; while (i < n) { i += 1; } return i; } "
     "function initialize() { debug count(3) }",
     "| 3 "},
    {"ReturnInsideWhileEndsLoopAndCall",
     "function first(n) { i = 0; while (i < 100) { if (i == n) return i; i += 1; } return 0 - 1; } "
     "function initialize() { debug first(4) }",
     "| 4 "},
    {"ReturnInsideForInsideIf",
     "function f() { if (1) { for (j = 0; j < 10; j++) { if (j == 2) return j * 10; } } "
     "return 99; } function initialize() { debug f() }",
     "| 20 "},
    {"ValuelessReturnStillStops",
     "function f() { while (1) { return; } debug 'after'; } function initialize() { f() }", ""},
    {"IfWithoutParenthesesAndElse",
     "function initialize() { x = 1; if x == 1 debug 'one' else debug 'other'; "
     "if x == 2 debug 'two' else debug 'not two' }",
     "| \"one\" | \"not two\" "},
    {"CommaIsOptionalBetweenArguments",
     "function two(a, b) { debug a + b } function initialize() { two(1 2) }", "| 3 "},
    {"ExtraArgumentsAreIgnored",
     "function two(a, b) { debug a + b } function initialize() { two(1, 2, 3) }", "| 3 "},
    {"LocalVariablesKeepTheirValueBetweenCalls",
     "function f() { debug k; k = 5; } function initialize() { f(); f() }", "|| 5 "},
    {"ParameterIsTheCallersVariable",
     "function set(p) { p = 7; } function initialize() { v = 1; set(v); debug v }", "| 7 "},
    {"Recursion",
     "function fact(n) { if (n < 2) return 1; return n * fact(n - 1); } "
     "function initialize() { debug fact(5) }",
     "| 120 "},
    // A recursive call leaves the outer call's parameters as they were.
    {"RecursionKeepsOuterParameters",
     "function f(n) { if (n > 0) f(n - 1); debug n; } function initialize() { f(2) }",
     "| 0 | 1 | 2 "},
    {"CallWithoutArguments",
     "function g() { return 4; } function initialize() { debug g() + g() }", "| 8 "},
    {"StrayTokenBeforeFirstFunction", "x function initialize() { debug 1 }", "| 1 "},
    {"CommentsAndSemicolons",
     "# a comment\nfunction initialize() { // another\n debug 1;; debug 2 }", "| 1 | 2 "},
    {"PrefixIncrementChangesTheVariable",
     "function initialize() { i = 1; ++i; debug i; debug i++; debug i }", "| 2 | 2 | 3 "},
};

class ProgramTest : public ScriptTest, public testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramTest, PrintsItsDebugLines)
{
    const ProgramCase& c = GetParam();
    // Only the debug lines are compared, so an empty expectation means that no debug statement
    // ran, not that the program printed nothing.
    EXPECT_EQ(debug_lines(compile("", c.program)), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest, testing::ValuesIn(kProgramCases),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ScriptTest, ReturnWithoutValueGivesAValuelessField)
{
    std::string out = compile("", "function f() { return; } function initialize() { debug f() }");
    // The whole output is compared here: the prefix is printed first, and the message of the base
    // class's to_string follows where the value's text would be.
    EXPECT_EQ(out, "VrmlScript Debug: Error: called Field's to_string function\n");
}

TEST_F(ScriptTest, MissingArgumentsAreReportedAndLeaveNoValue)
{
    std::string out = compile("", "function two(a, b) { debug a; debug b } function initialize() { two(1) }");
    EXPECT_THAT(out, HasSubstr("Warning: VrmlScript function two called with 1 of its 2 arguments\n"));
    // The argument 1 goes to a. The second bar has nothing after it because b is printed without a
    // value, so the call runs in spite of the warning.
    EXPECT_EQ(debug_lines(out), "| 1 |");
}

TEST_F(ScriptTest, StrayTokenIsReportedAndDefinesNothing)
{
    compile("", "x function initialize() { }");
    // This message arrives on standard error, in err_, while the other parser messages tested here
    // are looked for in what compile returns.
    EXPECT_THAT(err_, HasSubstr("Expected [function], read [x]"));
    // An assertion that ends the test, since entry(0) below needs an entry to exist.
    ASSERT_EQ(script_->program->functions().size(), 1);
    EXPECT_STREQ(script_->program->functions().entry(0)->name, "initialize");
}

TEST_F(ScriptTest, ForWithoutInitialisationSkipsToItsSemicolon)
{
    // The empty place before the first semicolon is read as an expression, which is why the
    // message appears although the condition and the step are well formed.
    std::string out = compile("", "function initialize() { for (; i < 2; i++) debug i }");
    EXPECT_THAT(out, HasSubstr(script_location(1) + "Expected an expression\n"));
}

TEST_F(ScriptTest, TextEndingInsideListsEndsThem)
{
    // The text stops inside a parameter list, inside an argument list, and right after the
    // keyword. Each of these reads has to notice the end of the text, or it would wait forever for
    // a closing token.
    for (const char* text : {"function f(a, b", "function initialize() { f(1, 2", "function"}) {
        std::string out = compile("", text);
        EXPECT_THAT(out, HasSubstr("Unexpected end of VrmlScript code")) << text;
    }
}

TEST_F(ScriptTest, MissingInitializeIsAWarning)
{
    // Compiling also runs initialize, so a script without that function still parses and the one
    // line printed comes from the attempt to call it.
    EXPECT_EQ(compile("", "function other() { }"),
              "Warning: attempt to execute a non-existing VrmlScript function: initialize\n");
}

// Runaway scripts: refused while parsing, or stopped while running.
TEST_F(ScriptTest, DeepNestingIsRefusedByTheParser)
{
    // 5000 is far above the bound of 100, and each text nests in another way: parentheses, a sum
    // whose every "+ 1" adds a level, if statements, minus signs, and parentheses inside a call's
    // argument. A new recursive path in the parser needs its own entry in the list below.
    const std::string deep_parentheses = std::string(5000, '(') + "1" + std::string(5000, ')');
    std::string long_sum = "1";
    for (int i = 0; i < 5000; i++)
        long_sum += " + 1";
    std::string deep_ifs;
    for (int i = 0; i < 5000; i++)
        deep_ifs += "if 1 ";
    std::string deep_minus(5000, '-');
    for (const std::string& body :
         {"debug " + deep_parentheses, "debug " + long_sum, deep_ifs + "debug 1",
          "debug " + deep_minus + "1", "f(" + deep_parentheses + ")"}) {
        std::string out = compile("", "function f(a) { } function initialize() { " + body + " }");
        EXPECT_THAT(out, HasSubstr("VrmlScript nested deeper than 100 levels; the rest of the "
                                   "script is skipped\n"))
            << body.substr(0, 20);
    }
}

TEST_F(ScriptTest, NestingWithinTheBoundRuns)
{
    std::string sum = "1";
    // 90 additions stay under the bound of 100 levels; with the leading 1 they sum to 91.
    for (int i = 0; i < 90; i++)
        sum += " + 1";
    EXPECT_EQ(debug_lines(compile("", "function initialize() { debug " + sum + " }")), "| 91 ");
}

TEST_F(ScriptTest, EndlessLoopsStopAfterTheStepBound)
{
    // The second loop and the debug statement are there to show that the stop ends the whole call:
    // were only the first loop left, they would add another message or the line "on".
    std::string out = compile("", "function initialize() { while (1) { } for (;1;) { } debug 'on' }");
    EXPECT_THAT(out, HasSubstr("Error: VrmlScript stopped after 50000 steps\n"));
    // One message per call, and nothing more runs in it.
    EXPECT_EQ(out.find("stopped after"), out.rfind("stopped after"));
    EXPECT_EQ(debug_lines(out), "");
}

TEST_F(ScriptTest, CallsThatFanOutStopAfterTheStepBound)
{
    // Every g calls g twice, so the bound of 50 nested calls alone would still allow about 2 to
    // the power 50 calls. The steps therefore have to be counted over all calls together, not
    // afresh in each.
    std::string out = compile("", "function g() { g(); g() } function initialize() { g() }");
    EXPECT_THAT(out, HasSubstr("Error: VrmlScript stopped after 50000 steps\n"));
}

TEST_F(ScriptTest, RecursionWithoutEndStopsAtTheCallBound)
{
    std::string out = compile("", "function f(n) { f(n + 1); } function initialize() { f(0); debug 1 }");
    EXPECT_THAT(out, HasSubstr("Error: VrmlScript calls nested deeper than 50 in f\n"));
    // Unlike the step bound, the call bound refuses only the call that is too deep: the outer
    // calls return and initialize goes on to its debug statement.
    EXPECT_EQ(debug_lines(out), "| 1 ");
}

}  // namespace
