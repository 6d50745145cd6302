/*
 * Feeds short texts to a Tokenfile and compares the tokens, numbers and raw stretches it cuts out
 * of them. The helpers of the fixture collect the tokens of a whole text, while tests of peeking,
 * errors or limits call the reader step by step. A failed read sets error and the next read clears
 * it. The location of an error goes to stdout and its message to stderr, so tests of messages
 * capture both.
 */
#include "InTempDir.h"
#include "file/Tokenfile.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// allow_slash_comments is static and so shared by all readers. It is set to 1 around each test,
// because a test that turns it off would otherwise change how later ones read two slashes.
class TokenfileTest : public InTempDir
{
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        Tokenfile::allow_slash_comments = 1;
    }
    void TearDown() override
    {
        Tokenfile::allow_slash_comments = 1;
        InTempDir::TearDown();
    }

    // Every token up to the end of the text; stops after 100 as a guard.
    static std::vector<std::string> tokens_of(Tokenfile& t, int split = 0)
    {
        std::vector<std::string> tokens;
        char token[Tokenfile::token_size];
        // The loop goes by the return value, since an empty token with a nonzero return stands for
        // a dropped character and not for the end.
        while (tokens.size() < 100 && t.get_token(token, split))
            tokens.push_back(token);
        EXPECT_STREQ(token, "");
        EXPECT_EQ(t.current_char, 0);
        return tokens;
    }

    static std::vector<std::string> tokens_of_text(const char* text, int split = 0)
    {
        Tokenfile t;
        t.read_from_string(text);
        return tokens_of(t, split);
    }
};

using Tokens = std::vector<std::string>;

// Builds a special-token table from a list of entries.
std::vector<char> table_of(std::initializer_list<const char*> entries)
{
    // Entries lie in slots of special_entry_size bytes, and one more zeroed slot is the empty
    // entry that ends the table, so two entries take three slots. For strcpy an entry must be
    // shorter than its slot.
    std::vector<char> table((entries.size() + 1) * Tokenfile::special_entry_size, 0);
    size_t i = 0;
    for (const char* e : entries)
        std::strcpy(&table[Tokenfile::special_entry_size * i++], e);
    return table;
}

TEST_F(TokenfileTest, DefaultSettings)
{
    Tokenfile t;
    EXPECT_STREQ(t.separators, ", \t\n\r");
    EXPECT_EQ(t.longest_special, 2);
    EXPECT_EQ(t.error, 0);
    EXPECT_EQ(t.line_number, 1);
    const char* expected[] = {"\"", "'", "#", "[", "]", "\\", "{", "}", ".", ";", ""};
    for (int i = 0; i < 11; i++)
        EXPECT_STREQ(t.special_tokens + i * Tokenfile::special_entry_size, expected[i]);
}

TEST_F(TokenfileTest, TokensWithDefaultSettings)
{
    // The point is a special token, so 2.5 gives three tokens. The # is in the table too, yet it
    // starts a comment up to the line end and is not returned.
    EXPECT_EQ(tokens_of_text("{a_b1 [2.5]}# note\n;"),
              (Tokens{"{", "a_b1", "[", "2", ".", "5", "]", "}", ";"}));
    EXPECT_EQ(tokens_of_text("  ,,\t\r\n"), Tokens{});
    EXPECT_EQ(tokens_of_text("%x1 _y"), (Tokens{"%x1", "_y"}));
}

TEST_F(TokenfileTest, SplitKeepsPunctuationInWords)
{
    EXPECT_EQ(tokens_of_text("a-b c.d", 1), (Tokens{"a-b", "c", ".", "d"}));
    // Without split the '-' ends the word and is dropped as an empty token.
    EXPECT_EQ(tokens_of_text("a-b", 0), (Tokens{"a", "", "b"}));
}

TEST_F(TokenfileTest, SlashComments)
{
    EXPECT_EQ(tokens_of_text("a // note\nb"), (Tokens{"a", "b"}));
    EXPECT_EQ(tokens_of_text("a/b"), (Tokens{"a", "", "b"}));

    // With slash comments off, a slash is a character of no known kind and gives an empty token
    // until a table lists it.
    Tokenfile::allow_slash_comments = 0;
    EXPECT_EQ(tokens_of_text("//"), (Tokens{"", ""}));
    Tokenfile t;
    auto table = table_of({"/", "{"});
    t.set_special_tokens(table.data());
    t.read_from_string("//");
    EXPECT_EQ(tokens_of(t), (Tokens{"/", "/"}));
}

TEST_F(TokenfileTest, TextEndingWithASlash)
{
    Tokenfile t;
    t.read_from_string("a /");
    char token[Tokenfile::token_size];
    t.get_token(token, 0);
    // Telling a comment from a single slash takes the next character, and here there is none. The
    // slash must still be left for get_token, which reports it as an empty token before the end.
    EXPECT_EQ(t.skip_separators_and_comments(), '/');
    EXPECT_EQ(t.get_token(token, 0), 1);
    EXPECT_STREQ(token, "");
    EXPECT_EQ(t.get_token(token, 0), 0);
}

TEST_F(TokenfileTest, LongestSpecialTokenWins)
{
    Tokenfile t;
    auto table = table_of({"=", "=="});
    t.set_special_tokens(table.data());
    EXPECT_EQ(t.longest_special, 2);
    t.read_from_string("===");
    EXPECT_EQ(tokens_of(t), (Tokens{"==", "="}));

    // The order of the entries does not matter: < comes first, yet <=> is matched whole.
    // is_special_char compares first characters only, so = does not count although two entries
    // contain it.
    auto long_table = table_of({"<", "<=>", "<="});
    t.set_special_tokens(long_table.data());
    EXPECT_EQ(t.longest_special, 3);
    t.read_from_string("<=><=<");
    EXPECT_EQ(tokens_of(t), (Tokens{"<=>", "<=", "<"}));
    EXPECT_TRUE(t.is_special_char('<'));
    EXPECT_FALSE(t.is_special_char('='));
}

TEST_F(TokenfileTest, LineEndAsSpecialToken)
{
    Tokenfile t;
    auto table = table_of({"\n"});
    t.set_special_tokens(table.data());
    // The line end must not be a separator as well, or it would be skipped before it could become
    // a token. A comment stops short of it, so a commented line still yields one.
    t.separators = ", \t\r";
    t.read_from_string("v 1 # comment\nf");
    EXPECT_EQ(tokens_of(t), (Tokens{"v", "1", "\n", "f"}));
}

TEST_F(TokenfileTest, TokenLengthLimit)
{
    std::string word63(63, 'w');
    EXPECT_EQ(tokens_of_text((word63 + " x").c_str()), (Tokens{word63, "x"}));

    // These are 65 characters: 63 fit beside the terminating zero, y is lost and z remains. The
    // buffer below is larger than allowed and filled with # to reveal a write past the limit.
    std::string word64 = std::string(63, 'w') + "yz";
    Tokenfile t;
    t.read_from_string(word64.c_str());
    char token[Tokenfile::token_size + 8];
    std::memset(token, '#', sizeof token);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    t.get_token(token, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  Error in  at line 1:\n    ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Token too long (max length is 64)\n");
    EXPECT_EQ(t.error, 1);
    EXPECT_EQ(std::string(token), std::string(63, 'w'));
    EXPECT_EQ(token[64], '#');  // nothing written past the token buffer
    // The 64th character is consumed; the rest is the next token.
    t.get_token(token, 0);
    EXPECT_STREQ(token, "z");
    EXPECT_EQ(t.error, 0);
}

TEST_F(TokenfileTest, PeekDoesNotConsume)
{
    Tokenfile t;
    t.read_from_string("\n\n\n  name\nnext");
    char peeked[Tokenfile::token_size], token[Tokenfile::token_size];
    t.peek_token(peeked);
    EXPECT_STREQ(peeked, "name");
    EXPECT_EQ(t.line_number, 1);
    EXPECT_EQ(t.peeking, 0);
    t.get_token(token, 0);
    EXPECT_STREQ(token, "name");
    EXPECT_EQ(t.line_number, 4);
}

TEST_F(TokenfileTest, PeekPastAFullHalfBuffer)
{
    // More than 511 characters of separators and comments before the token,
    // placed so that the look-ahead runs through several refills.
    std::string text = "first";
    // A line has 35 characters, so target starts at offset 1405, beyond the block edges at 512 and
    // 1024. move_back cannot cross a refill, so peeking cannot rely on it to return.
    for (int i = 0; i < 40; i++)
        text += "   # a comment line of some length\n";
    text += "target rest";
    ASSERT_GT(text.size(), 1300u);
    auto check = [](Tokenfile& t) {
        char token[Tokenfile::token_size], peeked[Tokenfile::token_size];
        t.get_token(token, 0);
        ASSERT_STREQ(token, "first");
        std::string recorded;
        t.start_recording(&recorded);
        t.peek_token(peeked);
        EXPECT_STREQ(peeked, "target");
        EXPECT_EQ(t.line_number, 1);
        EXPECT_EQ(recorded, "");
        t.peek_token(peeked);
        EXPECT_STREQ(peeked, "target");
        t.get_token(token, 0);
        EXPECT_STREQ(token, "target");
        EXPECT_EQ(t.line_number, 41);
        t.end_recording();
        t.get_token(token, 0);
        EXPECT_STREQ(token, "rest");
    };
    Tokenfile from_file;
    ASSERT_EQ(from_file.open(write_file("peek.txt", text)), 1);
    check(from_file);
    Tokenfile from_string;
    from_string.read_from_string(text.c_str());
    check(from_string);
}

TEST_F(TokenfileTest, PeekRestoresTheInnermostRecording)
{
    Tokenfile t;
    t.read_from_string("a  b c");
    std::string recorded;
    char token[Tokenfile::token_size];
    t.start_recording(&recorded);
    t.get_token(token, 0);
    t.peek_token(token);
    EXPECT_STREQ(token, "b");
    EXPECT_EQ(recorded, "a");
    t.get_token(token, 0);
    // A recording holds the raw text, so the two spaces skipped before b are in it, while the peek
    // left no trace.
    EXPECT_EQ(recorded, "a  b");
    t.end_recording();
}

TEST_F(TokenfileTest, SlashAtTheEndOfAHalfBuffer)
{
    // The '/' is the 512th character: the character after it comes from the
    // refill, and the '/' must still be read back.
    std::string text = std::string(511, ' ') + "/x";
    Tokenfile t;
    ASSERT_EQ(t.open(write_file("slash.txt", text)), 1);
    auto table = table_of({"/"});
    t.set_special_tokens(table.data());
    testing::internal::CaptureStdout();
    EXPECT_EQ(tokens_of(t), (Tokens{"/", "x"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(TokenfileTest, ExpectChar)
{
    Tokenfile t;
    t.read_from_string("{ x");
    EXPECT_EQ(t.expect_char('{'), 1);
    EXPECT_EQ(t.error, 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.expect_char('{'), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  Error in  at line 1:\n    ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Expected [{], read [x]\n");
    EXPECT_EQ(t.error, 1);
    EXPECT_EQ(t.expect_token("x"), 0);  // the x was consumed
}

TEST_F(TokenfileTest, Numbers)
{
    Tokenfile t;
    // Numbers are read as runs of number characters and not as tokens, so points and signs stay
    // inside them. The comma ends 42, and 0x1F gives 16 + 15 = 31.
    t.read_from_string("1.5e3 -2 42,x 0x1F -.5 7");
    EXPECT_EQ(t.read_double(), 1500);
    EXPECT_EQ(t.read_double(), -2);
    EXPECT_EQ(t.read_int(), 42);
    char token[Tokenfile::token_size];
    t.get_token(token, 0);
    EXPECT_STREQ(token, "x");
    EXPECT_EQ(t.read_double(), 31);
    EXPECT_EQ(t.read_double(), -0.5);
    // The text ends right after the number.
    EXPECT_EQ(t.read_int(), 7);
    EXPECT_EQ(t.get_token(token, 0), 0);
    EXPECT_EQ(t.current_char, 0);
}

TEST_F(TokenfileTest, NumberRuns)
{
    Tokenfile t;
    t.read_from_string("face }");
    char number[Tokenfile::token_size];
    // Hex digits are number characters, so face is accepted as a run, although such a run without
    // 0x converts to 0, as abc does below. The } is consumed along with the error, so the third
    // call finds the end.
    t.read_number(number);
    EXPECT_STREQ(number, "face");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    t.read_number(number);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  Error in  at line 1:\n    ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "expected number, but didn't find one\n");
    EXPECT_STREQ(number, "");
    EXPECT_EQ(t.error, 1);
    // At the end of the text the destination is left alone.
    std::strcpy(number, "kept");
    t.read_number(number);
    EXPECT_STREQ(number, "kept");
    EXPECT_EQ(t.error, 0);

    Tokenfile words;
    words.read_from_string("abc +-");
    EXPECT_EQ(words.read_double(), 0);
    EXPECT_EQ(words.read_int(), 0);
}

TEST_F(TokenfileTest, LongNumberIsCutButConsumedWhole)
{
    // Of the 100 digits 63 are kept and 37 are read and dropped. get_token differs: it leaves the
    // rest of a long word as the next token.
    std::string digits(100, '1');
    Tokenfile t;
    t.read_from_string((digits + " 5").c_str());
    char number[Tokenfile::token_size + 8];
    std::memset(number, '#', sizeof number);
    t.read_number(number);
    EXPECT_EQ(std::string(number), std::string(63, '1'));
    EXPECT_EQ(number[64], '#');
    EXPECT_EQ(t.read_int(), 5);
}

TEST_F(TokenfileTest, ReadUntil)
{
    Tokenfile t;
    std::string long_text = std::string(200, 'q') + ";after";
    t.read_from_string(("abc def;next\n" + long_text + "\ntail").c_str());
    // The stop character is consumed but not returned. The last call never meets its } and returns
    // the text up to the end.
    EXPECT_STREQ(t.read_until(';'), "abc def");
    EXPECT_STREQ(t.read_until('\n'), "next");
    // Only 127 characters are kept, but everything up to the stop is read.
    EXPECT_EQ(std::string(t.read_until(';')), std::string(127, 'q'));
    char token[Tokenfile::token_size];
    t.get_token(token, 0);
    EXPECT_STREQ(token, "after");
    EXPECT_STREQ(t.read_until('}'), "\ntail");
}

TEST_F(TokenfileTest, CharacterClasses)
{
    Tokenfile t;
    for (int c : {'a', 'Z', '0', '9', '_', '%'})
        EXPECT_TRUE(Tokenfile::is_identifier_char(c)) << c;
    // Characters arrive as signed values, so the byte 0xc3 is -61 here. The int casts give the
    // list a single element type, which the loop requires.
    for (int c : {int('-'), int(' '), 0, -1, -61, 200, 255})
        EXPECT_FALSE(Tokenfile::is_identifier_char(c)) << c;
    EXPECT_TRUE(Tokenfile::is_identifier_start('a'));
    EXPECT_FALSE(Tokenfile::is_identifier_start('5'));
    // 0, the end of the text, counts as a separator and as a number character, so a loop over
    // either class needs its own test for the end.
    EXPECT_TRUE(t.is_separator(0));
    EXPECT_TRUE(t.is_separator(','));
    EXPECT_FALSE(t.is_separator(-1));
    EXPECT_TRUE(Tokenfile::is_number_char(0));
    EXPECT_TRUE(Tokenfile::is_number_char('X'));
    EXPECT_FALSE(Tokenfile::is_number_char('g'));
    EXPECT_FALSE(Tokenfile::is_number_char(-85));
}

TEST_F(TokenfileTest, HighBytesAreDroppedOneByOne)
{
    // The literal is split because b is a hex digit and would otherwise become part of the escape
    // before it.
    EXPECT_EQ(tokens_of_text("a\xc3\xa9" "b"), (Tokens{"a", "", "", "b"}));
}

TEST_F(TokenfileTest, PopBufferSetsTheCurrentCharacter)
{
    Tokenfile t;
    t.read_from_string("ab");
    t.get_char();
    t.push_buffer();
    t.read_from_string("x");
    t.get_char();
    t.pop_buffer();
    // After the pop current_char holds b, the next unread character, and not a, the last one read.
    // A failed pop leaves it unchanged.
    EXPECT_EQ(t.current_char, 'b');
    EXPECT_EQ(t.get_char(), 'b');
    testing::internal::CaptureStdout();
    t.pop_buffer();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Datafile::pop_buffer error: buffer stack is empty\n");
    EXPECT_EQ(t.current_char, 'b');
}

TEST_F(TokenfileTest, ErrorsNameTheFileAndLine)
{
    Tokenfile t;
    ASSERT_EQ(t.open(write_file("errors.txt", "a\n\n}")), 1);
    char token[Tokenfile::token_size];
    t.get_token(token, 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    t.read_number(token);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  Error in errors.txt at line 3:\n    ");
    testing::internal::GetCapturedStderr();
}

}  // namespace
