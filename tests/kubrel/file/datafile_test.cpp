/*
 * Checks the characters a Datafile hands out from files and strings, and the state that has to
 * move with them: line number, recordings and the stack of pushed buffers. A test that needs a
 * file writes it first and opens it by name; the others pass a literal to read_from_string. At the
 * end of the text get_char returns 0, and goes on doing so. Messages go to stdout, so they are
 * captured around the calls that print them.
 */
#include "InTempDir.h"
#include "file/Datafile.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DatafileTest : public InTempDir {};

// Text of n characters, a line end after every 50th.
std::string numbered_text(int n)
{
    std::string text;
    // Neighbouring characters differ, so a read that is off by one shows at once. 3000 characters
    // hold 60 line ends, at indexes 49, 99 and so on.
    for (int i = 0; i < n; i++)
        text += (i % 50 == 49) ? '\n' : static_cast<char>('a' + i % 26);
    return text;
}

TEST_F(DatafileTest, EmptyFileEndsAtOnce)
{
    Datafile f;
    ASSERT_EQ(f.open(write_file("empty.txt", "")), 1);
    EXPECT_EQ(f.get_char(), 0);
    EXPECT_EQ(f.get_char(), 0);
    EXPECT_EQ(f.current_char, 0);
}

TEST_F(DatafileTest, MissingFile)
{
    Datafile f;
    EXPECT_EQ(f.open(std::string("no/such/file.txt")), 0);
    EXPECT_TRUE(f.fail());
    EXPECT_EQ(f.file_name, "no/such/file.txt");
    EXPECT_EQ(f.get_char(), 0);
}

TEST_F(DatafileTest, ReadsEveryCharacterAcrossRefills)
{
    std::string text = numbered_text(3000);
    Datafile f;
    ASSERT_EQ(f.open(write_file("long.txt", text)), 1);
    int newlines = 0;
    for (size_t i = 0; i < text.size(); i++) {
        int c = f.get_char();
        ASSERT_EQ(c, text[i]) << "at " << i;
        // Stepping back at every position gives the same character again.
        f.move_back();
        ASSERT_EQ(f.get_char(), c) << "at " << i;
        newlines += c == '\n';
    }
    EXPECT_EQ(f.line_number, newlines + 1);
    EXPECT_EQ(f.get_char(), 0);
    EXPECT_EQ(f.get_char(), 0);
    EXPECT_EQ(f.line_number, newlines + 1);
}

TEST_F(DatafileTest, RefillDiscardsWhatWasRead)
{
    std::string text = numbered_text(600);
    Datafile f;
    ASSERT_EQ(f.open(write_file("refill.txt", text)), 1);
    // The file is read in blocks of 512 characters, so the 513th read brings in a new block with
    // one character to step back over. The first move_back is silent; the second is refused and
    // leaves the position at index 512.
    for (int i = 0; i < 513; i++)
        f.get_char();
    testing::internal::CaptureStdout();
    f.move_back();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    int line = f.line_number;
    testing::internal::CaptureStdout();
    f.move_back();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  Error in refill.txt at line " + std::to_string(line) +
                  ":\n    attempt to move back in buffer at start of buffer\n");
    EXPECT_EQ(f.get_char(), text[512]);
}

TEST_F(DatafileTest, MoveBackRightAfterOpen)
{
    Datafile f;
    ASSERT_EQ(f.open(write_file("start.txt", "ab")), 1);
    testing::internal::CaptureStdout();
    f.move_back();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  Error in start.txt at line 1:\n    attempt to move back in buffer at start of buffer\n");
    EXPECT_EQ(f.get_char(), 'a');
}

TEST_F(DatafileTest, MoveBackOverALineEnd)
{
    Datafile f;
    f.read_from_string("a\nb");
    f.get_char();
    f.get_char();
    EXPECT_EQ(f.line_number, 2);
    // The step back has to lower the line count as well, or reading the line end again would count
    // it twice.
    f.move_back();
    EXPECT_EQ(f.line_number, 1);
    EXPECT_EQ(f.get_char(), '\n');
}

TEST_F(DatafileTest, ReadLine)
{
    // max includes the terminating zero, so 5 leaves room for four characters, and the one that no
    // longer fits is consumed. With max 1 the x is lost and y comes next. A carriage return before
    // the line end is left out, and the end of the text also ends a line.
    struct Case { const char* text; int max; const char* line; int next; };
    const Case cases[] = {
        {"abcdefg\n", 5, "abcd", 'f'},  // 'e' is read and lost
        {"ab\r\nc", 10, "ab", 'c'},
        {"ab\nc", 10, "ab", 'c'},
        {"\r\nc", 10, "", 'c'},
        {"xy", 10, "xy", 0},
        {"xy", 1, "", 'y'},
    };
    for (const Case& c : cases) {
        Datafile f;
        f.read_from_string(c.text);
        char buffer[16];
        f.read_line(buffer, c.max);
        EXPECT_STREQ(buffer, c.line) << c.text;
        EXPECT_EQ(f.get_char(), c.next) << c.text;
    }
    Datafile f;
    f.read_from_string("first line\r\nsecond");
    std::string line;
    f.read_line(line, 100);
    EXPECT_EQ(line, "first line");
    f.read_line(line, 100);
    EXPECT_EQ(line, "second");
}

TEST_F(DatafileTest, SkipLine)
{
    Datafile f;
    f.read_from_string("skip me\nnext");
    EXPECT_EQ(f.skip_line(), '\n');
    EXPECT_EQ(f.get_char(), 'n');
    EXPECT_EQ(f.skip_line(), 0);
    EXPECT_EQ(f.current_char, 0);
}

TEST_F(DatafileTest, ZeroByteEndsTheText)
{
    Datafile f;
    // The length 5 is needed: built from the literal alone, the string would stop at the zero byte
    // and the file would lack c and d.
    ASSERT_EQ(f.open(write_file("zero.txt", std::string("ab\0cd", 5))), 1);
    EXPECT_EQ(f.get_char(), 'a');
    EXPECT_EQ(f.get_char(), 'b');
    EXPECT_EQ(f.get_char(), 0);
    EXPECT_EQ(f.get_char(), 0);
}

TEST_F(DatafileTest, HighBytesReadTheSameFromFileAndString)
{
    const std::string text = "a\xff\xc3\xa9z";
    Datafile file;
    ASSERT_EQ(file.open(write_file("high.txt", text)), 1);
    Datafile memory;
    memory.read_from_string(text.c_str());
    // Bytes above 127 come out negative, 0xff as -1, so -1 is an ordinary character here and must
    // not be taken for the end.
    for (char expected : text) {
        EXPECT_EQ(file.get_char(), static_cast<signed char>(expected));
        EXPECT_EQ(memory.get_char(), static_cast<signed char>(expected));
    }
    EXPECT_EQ(file.get_char(), 0);
    EXPECT_EQ(memory.get_char(), 0);
}

TEST_F(DatafileTest, DetourThroughAString)
{
    std::string text = numbered_text(1500);
    Datafile f;
    ASSERT_EQ(f.open(write_file("detour.txt", text)), 1);
    // 700 characters reach into the second block, and the other 800 cross the block edge at 1024.
    // The pop must therefore restore a state from which refilling still works.
    for (int i = 0; i < 700; i++)
        f.get_char();
    int line = f.line_number;
    f.push_buffer();
    f.read_from_string("x\ny");
    EXPECT_EQ(f.get_char(), 'x');
    EXPECT_EQ(f.get_char(), '\n');
    EXPECT_EQ(f.get_char(), 'y');
    EXPECT_EQ(f.get_char(), 0);
    EXPECT_EQ(f.get_char(), 0);
    EXPECT_EQ(f.line_number, line + 1);  // shared with the file
    f.pop_buffer();
    for (size_t i = 700; i < text.size(); i++)
        ASSERT_EQ(f.get_char(), text[i]) << i;

    testing::internal::CaptureStdout();
    f.pop_buffer();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Datafile::pop_buffer error: buffer stack is empty\n");
    EXPECT_EQ(f.get_char(), 0);
}

TEST_F(DatafileTest, RecordingFollowsMoveBack)
{
    Datafile f;
    f.read_from_string("abc");
    std::string recorded;
    f.start_recording(&recorded);
    f.get_char();
    f.get_char();
    f.get_char();
    f.move_back();
    EXPECT_EQ(recorded, "ab");
    EXPECT_EQ(f.recorded_lengths.back(), 2);
    f.end_recording();
    EXPECT_TRUE(f.recordings.empty());
}

TEST_F(DatafileTest, NestedRecordings)
{
    Datafile f;
    f.read_from_string("abcdef");
    // The brackets stand for text the strings held before recording. recorded_lengths leaves them
    // out, so the outer length is 4 for abcd and not 5.
    std::string outer = "[", inner = "(";
    f.start_recording(&outer);
    f.get_char();
    f.get_char();
    f.start_recording(&inner);
    f.get_char();
    f.get_char();
    f.end_recording();
    EXPECT_EQ(inner, "(cd");
    // The outer one gets what the inner one recorded, not what it held.
    EXPECT_EQ(outer, "[abcd");
    EXPECT_EQ(f.recorded_lengths.back(), 4);
    // A step back in the outer recording again.
    f.move_back();
    EXPECT_EQ(outer, "[abc");
    f.end_recording();
}

TEST_F(DatafileTest, PausesNest)
{
    Datafile f;
    f.read_from_string("abcdefgh");
    std::string text;
    // Pauses are counted: after two of them, one resume is not enough and d is still skipped; e is
    // the first character recorded again.
    f.start_recording(&text);
    f.get_char();             // a
    f.pause_recording();
    f.get_char();             // b
    f.pause_recording();
    f.get_char();             // c
    f.resume_recording();
    f.get_char();             // d: the first pause still holds
    f.resume_recording();
    f.get_char();             // e
    f.resume_recording();     // no pause open: no effect
    f.get_char();             // f
    EXPECT_EQ(text, "aef");
    f.end_recording();

    // Without recordings pausing and resuming do nothing.
    f.pause_recording();
    f.resume_recording();
}

TEST_F(DatafileTest, PausedOuterRecordingTakesNothingFromInner)
{
    Datafile f;
    f.read_from_string("abcd");
    std::string outer, inner;
    f.start_recording(&outer);
    f.get_char();
    // The pause applies to the outer recording alone. The inner one, started later, records b, but
    // on ending hands nothing to the paused outer one.
    f.pause_recording();
    f.start_recording(&inner);
    f.get_char();
    f.end_recording();
    EXPECT_EQ(inner, "b");
    EXPECT_EQ(outer, "a");
    f.resume_recording();
    f.get_char();
    EXPECT_EQ(outer, "ac");
    f.end_recording();
}

TEST_F(DatafileTest, MoveBackKeepsTextHeldBeforeTheRecording)
{
    Datafile f;
    f.read_from_string("ab");
    f.get_char();
    std::string text = "held";
    f.start_recording(&text);
    // The a was read before recording began, so there is no recorded character to remove.
    // Shortening the string regardless would leave hel.
    f.move_back();
    EXPECT_EQ(text, "held");
    EXPECT_EQ(f.recorded_lengths.back(), 0);
    f.end_recording();
}

TEST_F(DatafileTest, EndOfTextIsNotRecorded)
{
    Datafile f;
    f.read_from_string("z");
    std::string text;
    f.start_recording(&text);
    f.get_char();
    f.get_char();
    f.get_char();
    EXPECT_EQ(text, "z");
    EXPECT_EQ(f.recorded_lengths.back(), 1);
    f.end_recording();
}

TEST_F(DatafileTest, ReportLocation)
{
    Datafile f;
    f.read_from_string("a\nb\n");
    f.skip_line();
    testing::internal::CaptureStdout();
    // Argument 1 prints a warning, 0 an error. The string source has no name yet, hence the two
    // spaces after "in".
    f.report_location(1);
    f.set_file_name("PROTO Box");
    f.report_location(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  Warning in  at line 2:\n    "
              "  Error in PROTO Box at line 2:\n    ");
}

}  // namespace
