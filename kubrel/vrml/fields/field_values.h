#pragma once
// The value syntax VRML 2.0 and 1.0 share: reading and writing the bodies of
// single values and of bracketed lists. Each language's field classes call
// these after their own checks (IS references in VRML 2.0).

#include "file/Tokenfile.h"
#include "math/Vector.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vrml_fields {

// The first character of a value after separators and comments, which are
// consumed; 0 at the end of the input.
int next_value_char(Tokenfile& file);

// A number token read into a cleared buffer (the end of the input gives ""),
// converted.
double read_float_number(Tokenfile& file);
int32_t read_int32_number(Tokenfile& file);

// One component of a vector, rotation or colour: a component whose place
// holds ']' (a list ending inside a value) is not read and is 0.
double read_component(Tokenfile& file);
// Three components, x y z, set into the vector.
void read_components(Tokenfile& file, Vector& vector);

// TRUE or FALSE into value; any other word is reported and leaves it.
void read_bool_word(const char* token, int& value);

// "width height components" and width x height pixel numbers, none kept.
void read_image(Tokenfile& file);

// A string in the quote character, whose first character next the caller
// skipped to; every '\' is stored as '/'. Anything else is reported.
void read_quoted(Tokenfile& file, int next, char quote, std::string& value);

// Appends a printf-formatted value; the texts are short numbers.
template <typename... Args>
void append_format(std::string& out, const char* format, Args... args)
{
    char text[256];
    int n = std::snprintf(text, sizeof text, format, args...);
    if (n > 0)
        out.append(text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1));
}

// Value texts; each starts and ends with a blank.
void write_bool(std::string& out, int value);
void write_color(std::string& out, float r, float g, float b);
void write_float(std::string& out, double value);
void write_int32(std::string& out, int32_t value);
void write_rotation(std::string& out, const Vector& axis, double angle);
void write_string(std::string& out, const std::string& value);
void write_vec2(std::string& out, const Vector& value);
void write_vec3(std::string& out, const Vector& value);

// The element lists of the MF fields, whose elements they own.

template <class Field>
void delete_elements(std::vector<Field*>& elements)
{
    for (Field* element : elements)
        delete element;
    elements.clear();
}

template <class Field>
void write_elements(std::string& out, const std::vector<Field*>& elements)
{
    out += " [ ";
    for (const Field* element : elements)
        element->to_string(out);
    out += " ] ";
}

// Replaces to's elements with copies of from's.
template <class Field>
void copy_elements(std::vector<Field*>& to, const std::vector<Field*>& from)
{
    if (&to == &from)
        return;
    delete_elements(to);
    for (const Field* element : from)
        to.push_back(element->create_copy());
}

// A single value or a bracketed list of them, c being the first character
// (skipped to by the caller): read_one reads each value.
template <class ReadOne>
void read_values(Tokenfile& file, int c, ReadOne read_one)
{
    if (c != '[') {
        read_one();
        return;
    }
    char token[Tokenfile::token_size];
    file.get_token(token, 0);
    for (;;) {
        // The end of the input ends the list as well as its ']'.
        c = file.skip_separators_and_comments();
        if (c == 0 || c == ']')
            break;
        read_one();
    }
    file.get_token(token, 0);
}

// The same into elements: new_element gives an empty element to parse.
template <class Field, class NewElement>
void read_elements(Tokenfile& file, int c, std::vector<Field*>& elements, NewElement new_element)
{
    read_values(file, c, [&] {
        Field* element = new_element();
        element->parse();
        elements.push_back(element);
    });
}

}  // namespace vrml_fields
