/*
 * Turns the text of single VRML values into numbers, strings and vectors and back again, for the
 * field classes of both languages. The number readers take one token and convert it, the component
 * readers build on them, and the vector, rotation and colour classes call those. The Tokenfile
 * carries the position and the error flag from call to call, so values must be read in the order
 * in which they stand. Wrong words and strings are reported on std::cout and leave the caller's
 * value as it was. The writers append to the caller's string and keep what it already holds.
 */
#include "vrml/fields/field_values.h"
#include "file/printable_text.h"

#include "vrml/fields/field_operators.h"

#include "file/number_text.h"

#include <cstring>
#include <iostream>

namespace vrml_fields {

int next_value_char(Tokenfile& file)
{
    return file.skip_separators_and_comments();
}

namespace {

void read_number_text(Tokenfile& file, char* text)
{
    text[0] = 0;
    file.read_number(text);
}

}  // namespace

double read_float_number(Tokenfile& file)
{
    char text[Tokenfile::token_size];
    read_number_text(file, text);
    return decimal_value(text);
}

int32_t read_int32_number(Tokenfile& file)
{
    char text[Tokenfile::token_size];
    read_number_text(file, text);
    return int32_value(text);
}

double read_component(Tokenfile& file)
{
    // The ']' is only looked at, so the remaining components of the same value become 0 too, and
    // the loop in read_values still finds the bracket that ends its list. For example, "[1 2]"
    // read as three-component vectors gives the single vector (1, 2, 0).
    if (next_value_char(file) == ']')
        return 0;
    return read_float_number(file);
}

void read_components(Tokenfile& file, Vector& vector)
{
    // Separate statements fix the reading order. As arguments of one call the three reads could
    // run in any order and swap the components.
    double x = read_component(file);
    double y = read_component(file);
    double z = read_component(file);
    vector.set(x, y, z);
}

// The match is case-sensitive, so "true" is reported as a wrong word.
void read_bool_word(const char* token, int& value)
{
    if (std::strcmp(token, "TRUE") == 0)
        value = 1;
    else if (std::strcmp(token, "FALSE") == 0)
        value = 0;
    else
        std::cout << "Error: wrong value " << printable_text(token) << " for SFBool" << std::endl;
}

void read_image(Tokenfile& file)
{
    // Held in 64 bits because the product of two int32 values can pass the int32 range but not the
    // int64 one.
    int64_t width = read_int32_number(file);
    int64_t height = read_int32_number(file);
    int64_t components = read_int32_number(file);
    if (width <= 0 || height <= 0)
        return;
    // Refuse sizes no image can have before reading a single pixel.
    int64_t pixels = width * height;
    // Dividing the limit avoids a product that could overflow. 50000 x 50000 is 2500000000 and
    // fails the first test; 30000 x 30000 with 3 components passes it, but 900000000 exceeds
    // 2147483647 / 3 = 715827882 and is refused.
    if (pixels > INT32_MAX || (components > 0 && pixels > INT32_MAX / components)) {
        std::cout << "Error: SFImage size [" << width << " " << height << " " << components
                  << "] is too large" << std::endl;
        return;
    }
    for (int64_t i = 0; i < pixels; i++) {
        // A pixel list shorter than the size ends at the first text that is
        // not a number, which stays unread for the node body.
        int c = file.skip_separators_and_comments();
        if (c == 0)
            return;
        if (!Tokenfile::is_number_char(c)) {
            std::cout << "breaking out of SFImage::parse at " << i << "/" << pixels << std::endl;
            return;
        }
        read_int32_number(file);
        // The converted number cannot show a failed read, so the flag is tested after each pixel.
        if (file.error) {
            std::cout << "breaking out of SFImage::parse at " << i << "/" << pixels << std::endl;
            return;
        }
    }
}

void read_quoted(Tokenfile& file, int next, char quote, std::string& value)
{
    char token[Tokenfile::token_size];
    if (next != static_cast<signed char>(quote)) {
        // Taking the wrong token moves the file on; otherwise a list loop calling this would meet
        // the same character again.
        file.get_token(token, 0);
        file.report_location(0);
        std::cout << "Expected a string, got a [" << printable_text(token) << "]" << std::endl;
        return;
    }
    file.get_token(token, 0);
    value.clear();
    for (;;) {
        // A backslash does not protect a quote: it is stored as '/' and the quote after it ends
        // the string. The end of the input also ends it, keeping the text read so far.
        int c = file.get_char();
        if (c == 0 || c == static_cast<signed char>(quote))
            break;
        value += c == '\\' ? '/' : static_cast<char>(c);
    }
    // A blank replaces the closing quote so that it is not taken for the start of another string.
    // A 0 stays, so later readers still see the end of the input.
    file.current_char = file.current_char == 0 ? 0 : ' ';
}

void write_bool(std::string& out, int value)
{
    out += value ? " TRUE " : " FALSE ";
}

void write_color(std::string& out, float r, float g, float b)
{
    append_format(out, " %g %g %g ", static_cast<double>(r), static_cast<double>(g),
                  static_cast<double>(b));
}

void write_float(std::string& out, double value)
{
    // Twelve significant digits, against the six of %g in the colour and vector writers: a third
    // is written as 0.333333333333 here and as 0.333333 there.
    append_format(out, " %.12g ", value);
}

void write_int32(std::string& out, int32_t value)
{
    append_format(out, " %d ", value);
}

void write_rotation(std::string& out, const Vector& axis, double angle)
{
    append_format(out, " %g %g %g %g ", axis.x, axis.y, axis.z, angle);
}

void write_string(std::string& out, const std::string& value)
{
    out += " \"";
    out += value;
    out += "\" ";
}

void write_vec2(std::string& out, const Vector& value)
{
    append_format(out, " %g %g ", value.x, value.y);
}

void write_vec3(std::string& out, const Vector& value)
{
    append_format(out, " %g %g %g ", value.x, value.y, value.z);
}

namespace {

// Indexed by FieldOperator, so the order must follow that enumeration. The assertion below checks
// only the count and would not notice two swapped texts. "-" stands twice, first as the unary
// operator and later as the binary one.
const char* const kOperatorTexts[] = {
    "-",  "!",  "~",  "prefix ++", "prefix --", "postfix ++", "postfix --", "=",  "+=",
    "-=", "*=", "/=", "%=",        "&=",        "|=",         "^=",         "<<=", ">>=",
    "==", "!=", "<",  "<=",        ">=",        ">",          "+",          "-",  "*",
    "/",  "%",  "&&", "||",        "&",         "|",          "^",          "<<", ">>",
};
static_assert(sizeof(kOperatorTexts) / sizeof(kOperatorTexts[0]) == kNrFieldOperators,
              "one text per operator");

}  // namespace

// There is no range check: op must be less than kNrFieldOperators.
const char* field_operator_text(FieldOperator op)
{
    return kOperatorTexts[op];
}

}  // namespace vrml_fields
