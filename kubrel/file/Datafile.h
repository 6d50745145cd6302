#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

// One read buffer of a Datafile: Datafile::buffer_size bytes of text, ended
// by a 0 byte where the input ends.
class DatafileBuffer
{
public:
    char* data;           // Datafile::buffer_size bytes, owned
    int position;         // index in data of the next character to return
    const char* source;   // text in memory read instead of the file, or null;
                          // not copied, so it must outlive the buffer
    int source_left;      // characters of source not yet taken

    DatafileBuffer();
    ~DatafileBuffer();
    DatafileBuffer(const DatafileBuffer&) = delete;
    DatafileBuffer& operator=(const DatafileBuffer&) = delete;

    // Moves data[position .. end) to the front; position becomes the number
    // of bytes moved, the index where new text is to be appended.
    void keep_unread();
};

// The character reader under every text format: reads a file (or a text in
// memory) through a buffer of buffer_size characters that refills itself
// when half of it has been read, so at least buffer_size / 2 unread
// characters (or the end of the text) lie ahead of the read position.
// Counts lines, can detour through texts in memory (push_buffer,
// read_from_string, pop_buffer) and record the characters it returns.
//
// Characters are ints holding signed char values; 0 is the end of the text
// (a 0 byte in the input ends it too) and is returned again on every later
// call.
class Datafile : public std::ifstream
{
public:
    static const int buffer_size = 1024;

    std::string file_name;  // for messages; empty until a file is opened
    int line_number;        // 1 at construction; counts '\n' read
    std::deque<DatafileBuffer*> buffer_stack;  // saved buffers, most recent last
    DatafileBuffer* current_buffer;            // never null
    // Open recordings, innermost last. The strings belong to the callers;
    // recorded_lengths counts what each recording appended.
    // recording_active: 1 records; 0 is paused, each nested pause one lower.
    std::vector<std::string*> recordings;
    std::vector<int> recorded_lengths;
    std::vector<int> recording_active;
    int current_char;  // the last character read
    // Bytes of the text read from the file so far, up to a 0 byte that ends
    // it; each also counts toward the run's work budget.
    int64_t text_bytes = 0;

    Datafile();
    ~Datafile() override;

    // Opens and fills the first buffer; 1 on success, 0 (stream in its fail
    // state, nothing printed) when the file cannot be opened. The name is
    // kept in file_name either way.
    int open(const char* name);
    int open(const std::string& name);
    void set_file_name(const std::string& name);
    // Does nothing; text readers call it after a successful open.
    void start_reading();

    // Inline: every character of a model file comes through here.
    int get_char()
    {
        DatafileBuffer* b = current_buffer;
        if (b->position == buffer_size / 2)
            shift_buffer();
        int c = static_cast<signed char>(b->data[b->position]);
        b->position++;
        current_char = c;
        if (c == '\n')
            line_number++;
        if (c == 0) {
            // The end of the text is returned again by every later call; it
            // is no character of the text, so recordings do not take it.
            b->position--;
            return c;
        }
        if (!recordings.empty())
            record(c);
        return c;
    }
    // Undoes one get_char. Characters before a refill are gone: at the start
    // of the buffer it reports an error on standard output and does nothing.
    void move_back()
    {
        DatafileBuffer* b = current_buffer;
        if (b->position == 0 || !recordings.empty()) {
            move_back_slowly();
            return;
        }
        b->position--;
        if (b->data[b->position] == '\n')
            line_number--;
    }
    // Reads up to and including '\n' or max characters; stores at most
    // max - 1 of them and a terminator, dropping the '\n' and a '\r' before
    // it. When max characters were read the last one is lost. max >= 1.
    void read_line(char* buffer, int max);
    void read_line(std::string& line, int max);
    // Reads up to and including the next '\n'; returns '\n' or 0 at the end.
    int skip_line();
    // The current buffer reads the NUL-terminated text (not copied).
    void read_from_string(const char* text);
    void push_buffer();
    // Frees the current buffer and resumes the most recently pushed one.
    void pop_buffer();

    // Recordings nest: only the innermost active one records, and when it
    // ends an active enclosing one gets its text. Pauses nest as well.
    void start_recording(std::string* target);
    void pause_recording();
    void resume_recording();
    void end_recording();

    // "  Error" (or "  Warning") " in " file " at line " n ":", an end of
    // line and four blanks on standard output; the caller writes the message.
    void report_location(int warning);

protected:
    // The next character without reading it.
    int peek_char() const { return static_cast<signed char>(current_buffer->data[current_buffer->position]); }
    // The characters get_char can return before the next refill: a run of
    // them may be scanned in place and then taken with take_characters.
    const char* unread_text() const { return current_buffer->data + current_buffer->position; }
    int characters_before_refill() const { return buffer_size / 2 - current_buffer->position; }
    // What count get_char calls would do, count being at least 1 and at most
    // characters_before_refill(), over characters none of which is 0.
    void take_characters(int count);
    // The same, for a run whose '\n' the caller counted while scanning it.
    void take_characters(int count, int newlines)
    {
        if (!recordings.empty()) {
            take_characters(count);
            return;
        }
        DatafileBuffer* b = current_buffer;
        b->position += count;
        line_number += newlines;
        current_char = static_cast<signed char>(b->data[b->position - 1]);
    }
    // Refill: the unread text moves to the front and the buffer fills up
    // behind it. Nothing happens at position 0 or 1.
    void shift_buffer();
    // Everything read between the two calls is unread again afterwards (read
    // position, line number, current character and the innermost recording),
    // also across refills. Not nested.
    void begin_look_ahead();
    void end_look_ahead();

private:
    void record(int c);
    void move_back_slowly();
    void fill_buffer();
    // Up to count characters of the input into destination; where the text
    // ends first, a 0 follows what was read.
    void read_block(char* destination, int count);
    void count_text_bytes(const char* read, int count);
    bool text_ended_ = false;

    // State saved by begin_look_ahead; the buffer and the input position are
    // saved only when a refill happens during the look-ahead.
    struct LookAhead
    {
        bool active = false;
        int position = 0;
        int line_number = 0;
        int current_char = 0;
        int recorded_length = -1;  // innermost recording's, -1 without one
        bool refilled = false;
        std::vector<char> data;
        const char* source = nullptr;
        int source_left = 0;
        bool stream_seekable = false;
        std::streampos stream_position;
    };
    LookAhead look_ahead_;
};
