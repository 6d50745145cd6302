#include "vrml/fields/SFFields.h"

#include "vrml/fields/VsSymbolTable.h"
#include "vrml/fields/field_reading.h"
#include "vrml/scene/vrml_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// Appends a printf-formatted value; the texts are short numbers.
template <typename... Args>
void append_format(std::string& out, const char* format, Args... args)
{
    char text[256];
    int n = std::snprintf(text, sizeof text, format, args...);
    if (n > 0)
        out.append(text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1));
}

bool is_is(const char* token)
{
    return std::strcmp(token, "IS") == 0;
}

// The first character of a value after separators and comments, which are
// consumed (every reader of a value skips them); 0 at the end of the input.
int next_char()
{
    return token_file().skip_separators_and_comments();
}

bool starts_with_is(int c)
{
    return ::starts_with_is(token_file(), c);
}

// One component of a vector, rotation or colour: a component whose place
// holds ']' (a list ending inside a value) is not read and is 0.
double read_component()
{
    if (next_char() == ']')
        return 0;
    return read_float_number();
}

}  // namespace

// SFBool

void SFBool::parse()
{
    char token[Tokenfile::token_size];
    token_file().get_token(token, 0);
    if (is_is(token)) {
        // The IS word is already read: look the interface up directly.
        Field* source = interface_lookup(vrml_state().proto_interface_table);
        if (source && source->type_id() == kSFBool)
            set_value(source);
    } else if (std::strcmp(token, "TRUE") == 0) {
        value = 1;
    } else if (std::strcmp(token, "FALSE") == 0) {
        value = 0;
    } else {
        std::cout << "Error: wrong value " << token << " for SFBool" << std::endl;
    }
}

void SFBool::set_value(const Field* source)
{
    value = static_cast<const SFBool*>(source)->value;
}

void SFBool::to_string(std::string& out) const
{
    out += value ? " TRUE " : " FALSE ";
}

Field* SFBool::create_copy() const
{
    return new SFBool(value);
}

// SFColor

void SFColor::parse()
{
    if (starts_with_is(next_char())) {
        if (Field* source = read_is_reference(kSFColor))
            set_value(source);
        return;
    }
    r = static_cast<float>(read_component());
    g = static_cast<float>(read_component());
    b = static_cast<float>(read_component());
}

void SFColor::set_value(const Field* source)
{
    const SFColor* c = static_cast<const SFColor*>(source);
    r = c->r;
    g = c->g;
    b = c->b;
}

void SFColor::to_string(std::string& out) const
{
    append_format(out, " %g %g %g ", static_cast<double>(r), static_cast<double>(g),
                  static_cast<double>(b));
}

Field* SFColor::create_copy() const
{
    return new SFColor(r, g, b);
}

// SFFloat and SFTime

void SFFloat::parse()
{
    int c = next_char();
    if (c == ']')
        return;
    if (starts_with_is(c)) {
        if (Field* source = read_is_reference(kSFFloat))
            value = static_cast<const SFFloat*>(source)->value;
        return;
    }
    value = read_float_number();
}

void SFFloat::set_value(const Field* source)
{
    value = static_cast<const SFFloat*>(source)->value;
}

void SFFloat::to_string(std::string& out) const
{
    append_format(out, " %.12g ", value);
}

Field* SFFloat::create_copy() const
{
    return new SFFloat(value);
}

void SFTime::set_value(const Field* source)
{
    value = static_cast<const SFFloat*>(source)->value;
}

Field* SFTime::create_copy() const
{
    return new SFTime(value);
}

// SFImage

void SFImage::parse()
{
    VrmlFile& file = token_file();
    if (starts_with_is(next_char())) {
        read_is_reference(kSFImage);
        return;
    }
    int64_t width = read_int32_number();
    int64_t height = read_int32_number();
    int64_t components = read_int32_number();
    if (width <= 0 || height <= 0)
        return;
    // Refuse sizes no image can have before reading a single pixel.
    int64_t pixels = width * height;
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
        read_int32_number();
        if (file.error) {
            std::cout << "breaking out of SFImage::parse at " << i << "/" << pixels << std::endl;
            return;
        }
    }
}

void SFImage::set_value(const Field*)
{
    std::cout << "eventIn on an SFImage..." << std::endl;
}

void SFImage::to_string(std::string&) const {}

// SFInt32

void SFInt32::parse()
{
    if (starts_with_is(next_char())) {
        if (Field* source = read_is_reference(kSFInt32))
            set_value(source);
        return;
    }
    value = read_int32_number();
}

void SFInt32::set_value(const Field* source)
{
    value = static_cast<const SFInt32*>(source)->value;
}

void SFInt32::to_string(std::string& out) const
{
    append_format(out, " %d ", value);
}

Field* SFInt32::create_copy() const
{
    return new SFInt32(value);
}

// SFRotation

void SFRotation::parse()
{
    if (starts_with_is(next_char())) {
        if (Field* source = read_is_reference(kSFRotation))
            set_value(source);
        return;
    }
    double x = read_component();
    double y = read_component();
    double z = read_component();
    axis.set(x, y, z);
    angle = read_component();
}

void SFRotation::set_value(const Field* source)
{
    const SFRotation* rotation = static_cast<const SFRotation*>(source);
    axis = rotation->axis;
    angle = rotation->angle;
}

void SFRotation::to_string(std::string& out) const
{
    append_format(out, " %g %g %g %g ", axis.x, axis.y, axis.z, angle);
}

Field* SFRotation::create_copy() const
{
    SFRotation* copy = new SFRotation;
    copy->axis = axis;
    copy->angle = angle;
    return copy;
}

// SFString

void SFString::parse()
{
    read_quoted('"');
}

void SFString::read_quoted(char quote)
{
    VrmlFile& file = token_file();
    int next = next_char();
    if (starts_with_is(next)) {
        if (Field* source = read_is_reference(kSFString))
            set_value(source);
        return;
    }
    char token[Tokenfile::token_size];
    if (next != static_cast<signed char>(quote)) {
        file.get_token(token, 0);
        file.report_location(0);
        std::cout << "Expected a string, got a [" << token << "]" << std::endl;
        return;
    }
    file.get_token(token, 0);
    value.clear();
    for (;;) {
        int c = file.get_char();
        if (c == 0 || c == static_cast<signed char>(quote))
            break;
        value += c == '\\' ? '/' : static_cast<char>(c);
    }
    file.current_char = file.current_char == 0 ? 0 : ' ';
}

void SFString::set_value(const Field* source)
{
    value = static_cast<const SFString*>(source)->value;
}

void SFString::to_string(std::string& out) const
{
    out += " \"";
    out += value;
    out += "\" ";
}

Field* SFString::create_copy() const
{
    SFString* copy = new SFString;
    copy->value = value;
    return copy;
}

// SFVec2f and SFVec3f

void SFVec2f::parse()
{
    if (starts_with_is(next_char())) {
        if (Field* source = read_is_reference(kSFVec2f))
            set_value(source);
        return;
    }
    double x = read_component();
    double y = read_component();
    value.set(x, y, 0);
}

void SFVec2f::set_value(const Field* source)
{
    value = static_cast<const SFVec2f*>(source)->value;
}

void SFVec2f::to_string(std::string& out) const
{
    append_format(out, " %g %g ", value.x, value.y);
}

Field* SFVec2f::create_copy() const
{
    SFVec2f* copy = new SFVec2f;
    copy->value = value;
    return copy;
}

void SFVec3f::parse()
{
    if (starts_with_is(next_char())) {
        if (Field* source = read_is_reference(kSFVec3f))
            set_value(source);
        return;
    }
    double x = read_component();
    double y = read_component();
    double z = read_component();
    value.set(x, y, z);
}

void SFVec3f::set_value(const Field* source)
{
    value = static_cast<const SFVec3f*>(source)->value;
}

void SFVec3f::to_string(std::string& out) const
{
    append_format(out, " %g %g %g ", value.x, value.y, value.z);
}

Field* SFVec3f::create_copy() const
{
    SFVec3f* copy = new SFVec3f;
    copy->value = value;
    return copy;
}
