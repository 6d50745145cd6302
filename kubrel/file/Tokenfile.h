#pragma once

#include "file/Datafile.h"

#include <array>

// Turns the characters of a Datafile into tokens: skips separators and
// comments ('#' to the end of the line, and "//" while allow_slash_comments
// is set), matches the longest entry of a table of special tokens, collects
// identifier words and reads numbers as text. Parse errors print the head of
// report_location on standard output and the message on standard error, set
// error and let reading go on.
//
// Readers adapt it by assigning separators and installing their own
// special-token table after construction.
class Tokenfile : public Datafile
{
public:
    // A token buffer: at most token_size - 1 characters and a terminator.
    static const int token_size = 64;
    // Bytes of one entry of a special-token table; an entry whose first byte
    // is 0 ends the table.
    static const int special_entry_size = 64;
    static const int text_buffer_size = 128;

    // "//" starts a comment in every Tokenfile while this is non-zero
    // (initially 1; the OBJ reader clears it for its 1//2 face entries).
    static char allow_slash_comments;
    // " ' # [ ] \ { } . ; and the end entry.
    static const char default_special_tokens[11][special_entry_size];

    const char* special_tokens;  // not copied: must outlive the Tokenfile
    int longest_special;         // longest entry, at least 2; informational
    const char* separators;      // ", \t\n\r" by default
    int peeking;                 // 1 while peek_token reads ahead
    int error;                   // set by a failed read, cleared by the next
    char text_buffer[text_buffer_size];  // what read_until returns

    Tokenfile();
    ~Tokenfile() override;

    void set_special_tokens(const char* table);

    // Character classes of the ints get_char returns; bytes of 128 and above
    // (negative values) are neither identifier nor number characters.
    int is_separator(int c) const { return separator_table()[static_cast<unsigned char>(c)]; }  // 0 too
    static int is_identifier_char(int c) { return kClasses[static_cast<unsigned char>(c)] & kIdentifier; }
    static int is_identifier_start(int c);
    static int is_number_char(int c) { return kClasses[static_cast<unsigned char>(c)] & kNumber; }  // 0 too
    int is_special_char(int c) const { return special_start_table()[static_cast<unsigned char>(c)]; }

    // Returns the next character, left unread, or 0 at the end of the text.
    int skip_separators_and_comments();
    // Reads the longest special token at the read position (the first of
    // equal length wins) into destination: 1, or 0 with nothing consumed.
    int match_special_token(char* destination);
    // Reads the next token into destination (token_size bytes): a special
    // token or an identifier word; with split set, other characters up to a
    // separator or the start of a special token belong to the word too.
    // Returns 0 at the end of the text (empty token, current_char 0), else 1.
    int get_token(char* destination, int split);
    // The token get_token(destination, 0) would read, without consuming it.
    void peek_token(char* destination);
    // Reads a token; 1 when it equals expected, else reports and returns 0.
    int expect_token(const char* expected);
    int expect_char(char c);
    // Reads a run of "+-0123456789.abcdefABCDEFeExX" as text into
    // destination (token_size bytes; a longer run is consumed whole and cut
    // to token_size - 1 characters). At the end of the text destination is
    // left untouched.
    void read_number(char* destination);
    // read_number converted with "%lg" / "%d"; 0 when it does not convert.
    double read_double();
    int read_int();
    // Reads up to and including stop, or to the end of the text; returns the
    // characters before it (at most text_buffer_size - 1) in text_buffer.
    char* read_until(char stop);

    void push_buffer();
    // Datafile::pop_buffer; current_char becomes the next character of the
    // resumed buffer.
    void pop_buffer();

private:
    // Character classes by byte, as tables: tokens and numbers are most of
    // what model files hold.
    static constexpr unsigned char kIdentifier = 1;
    static constexpr unsigned char kNumber = 2;
    static const std::array<unsigned char, 256> kClasses;
    // Separators and first bytes of special tokens by byte, made again when
    // separators or special_tokens point elsewhere.
    const bool* separator_table() const
    {
        return separators == separator_table_for_ ? separator_table_.data() : make_separator_table();
    }
    const bool* special_start_table() const
    {
        return special_tokens == special_start_table_for_ ? special_start_table_.data() : make_special_start_table();
    }
    const bool* make_separator_table() const;
    const bool* make_special_start_table() const;
    mutable std::array<bool, 256> separator_table_{};
    mutable const char* separator_table_for_ = nullptr;
    mutable std::array<bool, 256> special_start_table_{};
    mutable const char* special_start_table_for_ = nullptr;
};
