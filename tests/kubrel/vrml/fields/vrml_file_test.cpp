/*
 * Checks how a scene file is opened, its header line read and its blocks skipped, and how the
 * library's shared state follows the current file. Header tests write a small file, open it, read
 * the header and then take a token, since the header read decides where the tokenizer starts.
 * Block tests run on text in memory and judge a skip by the token that comes after it. Opening a
 * file makes it the current one in the shared state, which a guard or a reset puts back.
 */
#include "vrml/fields/VrmlFile.h"
#include "vrml_test_support.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// A major version of 0 means that no VRML header was recognised; next is compared only when major
// is not 0.
struct HeaderCase {
    const char* content;
    int major;
    const char* out;
    const char* next;  // first token after the header
};

// A version without a minor part reads as 2.0. A comment line without a version gives 0.0, while a
// missing '#' is reported instead and prints no version.
const HeaderCase kHeaderCases[] = {
    {"#VRML V2.0 utf8\nShape", 2, "VRML version 2.0\n", "Shape"},
    {"#VRML V1.0 ascii\nSeparator", 1, "VRML version 1.0\n", "Separator"},
    {"#VRML V2.0\r\nShape", 2, "VRML version 2.0\n", "Shape"},
    {"#VRML V2\nShape", 2, "VRML version 2.0\n", "Shape"},
    {"# a comment\nShape", 0, "VRML version 0.0\n", "Shape"},
    {"", 0, "  Error in header.wrl at line 1:\n      expected # as the first character\n", ""},
    {"Shape {}", 0, "  Error in header.wrl at line 1:\n      expected # as the first character\n", ""},
};

class HeaderTest : public VrmlTest, public testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTest, ReadsTheFirstLine)
{
    const HeaderCase& c = GetParam();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading. Binary mode keeps the "\r\n" of one case as written.
    std::ofstream("header.wrl", std::ios::binary) << c.content;
    VrmlFile file;
    ASSERT_EQ(file.open("header.wrl"), 1);
    EXPECT_EQ(vrml_state().current_token_file, &file);
    CapturedOutput output;
    int major = file.read_header();
    output.finish();
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(output.out, c.out);
    if (major) {
        char token[Tokenfile::token_size];
        file.get_token(token, 0);
        EXPECT_STREQ(token, c.next);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, HeaderTest, testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return test_name_of(info.param.content); });

TEST_F(VrmlTest, LongHeaderLineLeavesItsRestForTheTokenizer)
{
    // The header text has 15 characters and 240 blanks follow, so x is the 256th character. The
    // header read takes that many and no more, which leaves "Tail" as the first token.
    std::string line = "#VRML V2.0 utf8" + std::string(256 - 15 - 1, ' ') + "xTail rest\n";
    std::ofstream("long.wrl", std::ios::binary) << line;
    VrmlFile file;
    ASSERT_EQ(file.open("long.wrl"), 1);
    CapturedOutput output;
    EXPECT_EQ(file.read_header(), 2);
    output.finish();
    char token[Tokenfile::token_size];
    file.get_token(token, 0);
    EXPECT_STREQ(token, "Tail");
}

TEST_F(VrmlTest, OpenMakesTheFileCurrentEvenWhenItFails)
{
    VrmlFile file;
    EXPECT_EQ(file.load_inlines, 1);
    EXPECT_EQ(file.defer_use, 0);
    CapturedOutput output;
    EXPECT_EQ(file.open("no-such-file.wrl"), 0);
    output.finish();
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(vrml_state().current_token_file, &file);
}

struct SkipCase {
    const char* text;
    const char* next;
};

// Braces inside strings and comments do not count, and an escaped quote does not end a string. A
// '#' starts a comment even within quotes: in the fourth case it hides the rest of that line with
// both its braces, and the brace on the next line closes the block. A block that is never closed
// ends with the input.
const SkipCase kSkipCases[] = {
    {"{ a { b } c } next", "next"},
    {"{ url \"}\" { } } next", "next"},
    {"{ # } ignored\n } next", "next"},
    {"{ \"# }\" } still inside\n } next", "next"},
    {"{ \"a \\\" } b\" } next", "next"},
    {"{ never closed", ""},
    {"{a,b}next", "next"},
};

TEST_F(VrmlTest, SkipBlockStopsAtItsOwnClosingBrace)
{
    for (const SkipCase& c : kSkipCases) {
        TextInput text(c.text);
        EXPECT_EQ(text.file().skip_block(), 0);
        EXPECT_EQ(text.next_token(), c.next) << c.text;
    }
}

TEST_F(VrmlTest, SkipBlockWithoutBraceReportsAndSkipsAnyway)
{
    // "Shape" is read in place of the brace and reported, then skipping goes on as if the block
    // were open, up to the first closing brace. The position goes to standard output, the message
    // to standard error.
    TextInput text("Shape a } next");
    CapturedOutput output;
    text.file().skip_block();
    output.finish();
    EXPECT_EQ(output.out, "  Error in text at line 1:\n    ");
    EXPECT_EQ(output.err, "Expected [{], read [Shape]\n");
    EXPECT_EQ(text.next_token(), "next");
}

// The library's state starts empty and is emptied again by a reset.
TEST_F(VrmlTest, StateStartsEmptyAndResets)
{
    VrmlState& state = vrml_state();
    EXPECT_EQ(state.current_token_file, nullptr);
    EXPECT_EQ(state.node_from_use, 0);
    EXPECT_EQ(state.def_table.entries.size(), 0u);
    EXPECT_EQ(state.def_table.scope_start, 0);
    EXPECT_TRUE(state.pending_events.empty());
    EXPECT_TRUE(state.time_sensors.empty());
    EXPECT_TRUE(state.touch_sensors.empty());
    EXPECT_TRUE(state.extension_node_types.empty());
    state.def_table.add("A");
    state.node_from_use = 1;
    reset_vrml_state();
    EXPECT_EQ(vrml_state().def_table.entries.size(), 0u);
    EXPECT_EQ(vrml_state().node_from_use, 0);
}

TEST_F(VrmlTest, GuardRestoresTheCurrentTokenFile)
{
    VrmlFile outer;
    vrml_state().current_token_file = &outer;
    {
        // Declared before inner, the guard is destroyed after it, so the state ends up pointing at
        // outer and not at a file that no longer exists.
        CurrentTokenFileGuard guard;
        VrmlFile inner;
        inner.open("no-such-file.wrl");
        EXPECT_EQ(vrml_state().current_token_file, &inner);
    }
    EXPECT_EQ(vrml_state().current_token_file, &outer);
}

}  // namespace
