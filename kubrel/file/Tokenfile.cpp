/*
 * Reads words, special tokens and numbers off the character stream of the base class. get_token
 * and read_number, on which the peek, expect and typed readers rest, first call
 * skip_separators_and_comments, which leaves the first significant character unread. Then a loop
 * copies whole runs straight from the buffer and takes the characters in between through get_char.
 * The character that ends a word or number is stepped back over, so the next read starts with it.
 * These reads share error and current_char.
 */
#include "file/Tokenfile.h"
#include "file/printable_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

const char kDefaultSeparators[] = ", \t\n\r";
// Membership in this set alone decides what read_number collects, not the grammar of a number:
// "face" is taken whole, and the conversion afterwards yields 0.
const char kNumberChars[] = "+-0123456789.abcdefABCDEFeExX";

// read_number converted with a scanf format; 0 when the text does not convert.
template <typename T>
T read_converted(Tokenfile& file, const char* format)
{
    // Starts empty because read_number leaves it untouched at the end of the text; sscanf then
    // converts nothing and value stays 0.
    char text[Tokenfile::token_size] = "";
    file.read_number(text);
    T value = 0;
    std::sscanf(text, format, &value);
    return value;
}

}  // namespace

const std::array<unsigned char, 256> Tokenfile::kClasses = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; c++)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '%')
            t[c] |= kIdentifier;
    // The end character counts as a number character, so loops over number runs have to test for 0
    // themselves or they would run past the end.
    t[0] |= kNumber;
    for (const char* s = kNumberChars; *s; s++)
        t[static_cast<unsigned char>(*s)] |= kNumber;
    return t;
}();

char Tokenfile::allow_slash_comments = 1;

const char Tokenfile::default_special_tokens[11][special_entry_size] = {
    "\"", "'", "#", "[", "]", "\\", "{", "}", ".", ";", ""};

Tokenfile::Tokenfile()
    : special_tokens(default_special_tokens[0]), longest_special(2), separators(kDefaultSeparators),
      peeking(0), error(0)
{
    text_buffer[0] = 0;
}

Tokenfile::~Tokenfile() {}

const bool* Tokenfile::make_separator_table() const
{
    separator_table_.fill(false);
    separator_table_[0] = true;
    for (const char* s = separators; *s; s++)
        separator_table_[static_cast<unsigned char>(*s)] = true;
    // The table is tied to the pointer, not to the characters behind it: assigning another string
    // to separators has it rebuilt at the next lookup, while changing the string in place does
    // not.
    separator_table_for_ = separators;
    return separator_table_.data();
}

const bool* Tokenfile::make_special_start_table() const
{
    special_start_table_.fill(false);
    for (const char* entry = special_tokens; *entry; entry += special_entry_size)
        special_start_table_[static_cast<unsigned char>(*entry)] = true;
    special_start_table_for_ = special_tokens;
    return special_start_table_.data();
}

void Tokenfile::set_special_tokens(const char* table)
{
    special_tokens = table;
    // Forces a rebuild even when the same address is installed again with other entries.
    special_start_table_for_ = nullptr;
    for (const char* entry = table; *entry; entry += special_entry_size) {
        int length = static_cast<int>(strnlen(entry, special_entry_size - 1));
        if (length > longest_special)
            longest_special = length;
    }
}

// get_token does not ask this, so a word may begin with a digit: "2x" is one token.
int Tokenfile::is_identifier_start(int c)
{
    return is_identifier_char(c) && !(c >= '0' && c <= '9');
}

int Tokenfile::skip_separators_and_comments()
{
    const bool* separator = separator_table();
    for (;;) {
        // A run of separators before the refill, and the plain character
        // after it, in place.
        const char* text = unread_text();
        const int room = characters_before_refill();
        int n = 0;
        // 0 is a separator in the table but ends the run here, so that it is left to get_char.
        while (n < room && separator[static_cast<unsigned char>(text[n])] && text[n] != 0)
            n++;
        if (n > 0)
            take_characters(n);
        if (n < room) {
            int c = static_cast<signed char>(text[n]);
            if (c != 0 && c != '#' && c != '/' && !separator[static_cast<unsigned char>(c)]) {
                current_char = c;
                return c;
            }
        }

        int c = get_char();
        current_char = c;
        if (c == '#') {
            skip_line();
            c = current_char;
        }
        if (c == '/') {
            // Look at the next character in the buffer rather than reading
            // it: stepping back twice could cross a refill.
            if (peek_char() == '/' && allow_slash_comments) {
                get_char();
                skip_line();
                c = current_char;
            } else {
                current_char = '/';
            }
        }
        if (is_separator(c)) {
            if (c == 0)
                return 0;
            continue;
        }
        move_back();
        return c;
    }
}

int Tokenfile::match_special_token(char* destination)
{
    const DatafileBuffer* b = current_buffer;
    if (!is_special_char(b->data[b->position]))
        return 0;
    const char* best = nullptr;
    int best_length = 0;
    for (const char* entry = special_tokens; *entry; entry += special_entry_size) {
        // Entries run past the end of the text or of the buffer do not match.
        int length = 0;
        while (length < special_entry_size - 1 && entry[length] != 0 &&
               b->position + length < buffer_size && b->data[b->position + length] == entry[length])
            length++;
        bool whole = length == special_entry_size - 1 || entry[length] == 0;
        // Only a longer entry replaces the best one: with "<" and "<=" in the table, the text
        // "<=3" gives "<=" and leaves "3".
        if (whole && length > best_length) {
            best = entry;
            best_length = length;
        }
    }
    if (!best)
        return 0;
    std::memcpy(destination, best, best_length);
    destination[best_length] = 0;
    for (int i = 0; i < best_length; i++)
        get_char();
    current_char = ' ';
    return 1;
}

// A character that is neither word, separator nor special token yields an empty token and a result
// of 1, and is consumed, so a loop over tokens still advances: "-5" reads as "" and then "5"
// without split, as "-5" with it.
int Tokenfile::get_token(char* destination, int split)
{
    destination[0] = 0;
    error = 0;
    int c = skip_separators_and_comments();
    current_char = c;
    if (c == 0)
        return 0;
    if (match_special_token(destination))
        return 1;

    int i = 0;
    for (;;) {
        if (!split) {
            // A run of identifier characters before the refill, in place; the
            // character after it, and one past the longest token, go the
            // slow way.
            const char* text = unread_text();
            // The cap leaves room for the terminator: with i at 60 at most 3 characters are
            // copied, and a 64th character is met by the length check below.
            const int room = std::min(characters_before_refill(), token_size - 1 - i);
            int n = 0;
            while (n < room && is_identifier_char(text[n]))
                n++;
            if (n > 0) {
                std::memcpy(destination + i, text, static_cast<size_t>(n));
                i += n;
                take_characters(n);
            }
        }
        c = get_char();
        current_char = c;
        bool belongs = is_identifier_char(c) || (split && !is_separator(c) && !is_special_char(c));
        if (!belongs)
            break;
        if (i == token_size - 1) {
            // The token_size-th character: consumed, not stored.
            destination[i] = 0;
            report_location(0);
            std::cerr << "Token too long (max length is " << token_size << ")" << std::endl;
            error = 1;
            return 1;
        }
        destination[i++] = static_cast<char>(c);
    }
    destination[i] = 0;
    // The character that ended a token is read again next time; one that
    // ended an empty token is dropped.
    if (i > 0 && current_char != 0)
        move_back();
    return 1;
}

// The read in between is an ordinary get_token, so error afterwards speaks for the peeked token.
void Tokenfile::peek_token(char* destination)
{
    shift_buffer();
    begin_look_ahead();
    peeking = 1;
    get_token(destination, 0);
    peeking = 0;
    end_look_ahead();
}

int Tokenfile::expect_token(const char* expected)
{
    char token[token_size];
    get_token(token, 0);
    if (std::strcmp(token, expected) == 0)
        return 1;
    report_location(0);
    std::cerr << "Expected [" << expected << "], read [" << printable_text(token) << "]" << std::endl;
    error = 1;
    return 0;
}

int Tokenfile::expect_char(char c)
{
    const char text[2] = {c, 0};
    return expect_token(text);
}

void Tokenfile::read_number(char* destination)
{
    error = 0;
    int c = skip_separators_and_comments();
    current_char = c;
    if (c == 0)
        return;
    int i = 0;
    for (;;) {
        // A run of number characters before the refill, in place.
        const char* text = unread_text();
        const int room = characters_before_refill();
        int n = 0;
        while (n < room && text[n] != 0 && is_number_char(text[n]))
            n++;
        if (n > 0) {
            // Past token_size - 1 characters the copy is cut but the whole run is still taken:
            // with i at 60 and n at 10, 3 are kept and 10 consumed, so the rest is not read as
            // another number.
            const int kept = std::min(n, token_size - 1 - i);
            std::memcpy(destination + i, text, static_cast<size_t>(kept));
            i += kept;
            take_characters(n);
        }
        c = get_char();
        current_char = c;
        if (c == 0 || !is_number_char(c))
            break;
        if (i < token_size - 1)
            destination[i++] = static_cast<char>(c);
    }
    destination[i] = 0;
    // The offending character is not stepped back over here, so the next read starts after it.
    if (i == 0) {
        report_location(0);
        std::cerr << "expected number, but didn't find one" << std::endl;
        error = 1;
    } else if (c != 0) {
        move_back();
    }
}

double Tokenfile::read_double()
{
    return read_converted<double>(*this, "%lg");
}

int Tokenfile::read_int()
{
    return read_converted<int>(*this, "%d");
}

// The result lives in text_buffer, so the next call overwrites it. Characters past the limit are
// consumed and lost.
char* Tokenfile::read_until(char stop)
{
    int i = 0;
    for (;;) {
        int c = get_char();
        // Without the cast a stop byte of 128 or above would not match where char is unsigned.
        if (c == static_cast<signed char>(stop))
            break;
        if (i < text_buffer_size - 1)
            text_buffer[i++] = static_cast<char>(c);
        if (c == 0)
            break;
    }
    text_buffer[i] = 0;
    return text_buffer;
}

void Tokenfile::push_buffer()
{
    Datafile::push_buffer();
}

void Tokenfile::pop_buffer()
{
    if (buffer_stack.empty()) {
        Datafile::pop_buffer();  // reports and changes nothing
        return;
    }
    Datafile::pop_buffer();
    current_char = peek_char();
}
