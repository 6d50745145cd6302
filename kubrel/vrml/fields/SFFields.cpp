#include "vrml/fields/SFFields.h"

#include "vrml/fields/VsSymbolTable.h"
#include "vrml/fields/field_reading.h"
#include "vrml/fields/field_values.h"
#include "vrml/scene/vrml_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

bool is_is(const char* token)
{
    return std::strcmp(token, "IS") == 0;
}

int next_char()
{
    return vrml_fields::next_value_char(token_file());
}

bool starts_with_is(int c)
{
    return ::starts_with_is(token_file(), c);
}

}  // namespace

using vrml_fields::read_component;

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
    } else {
        vrml_fields::read_bool_word(token, value);
    }
}

void SFBool::set_value(const Field* source)
{
    value = static_cast<const SFBool*>(source)->value;
}

void SFBool::to_string(std::string& out) const
{
    vrml_fields::write_bool(out, value);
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
    r = static_cast<float>(read_component(token_file()));
    g = static_cast<float>(read_component(token_file()));
    b = static_cast<float>(read_component(token_file()));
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
    vrml_fields::write_color(out, r, g, b);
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
    vrml_fields::write_float(out, value);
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
    vrml_fields::read_image(file);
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
    vrml_fields::write_int32(out, value);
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
    double x = read_component(token_file());
    double y = read_component(token_file());
    double z = read_component(token_file());
    axis.set(x, y, z);
    angle = read_component(token_file());
}

void SFRotation::set_value(const Field* source)
{
    const SFRotation* rotation = static_cast<const SFRotation*>(source);
    axis = rotation->axis;
    angle = rotation->angle;
}

void SFRotation::to_string(std::string& out) const
{
    vrml_fields::write_rotation(out, axis, angle);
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
    vrml_fields::read_quoted(file, next, quote, value);
}

void SFString::set_value(const Field* source)
{
    value = static_cast<const SFString*>(source)->value;
}

void SFString::to_string(std::string& out) const
{
    vrml_fields::write_string(out, value);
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
    double x = read_component(token_file());
    double y = read_component(token_file());
    value.set(x, y, 0);
}

void SFVec2f::set_value(const Field* source)
{
    value = static_cast<const SFVec2f*>(source)->value;
}

void SFVec2f::to_string(std::string& out) const
{
    vrml_fields::write_vec2(out, value);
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
    double x = read_component(token_file());
    double y = read_component(token_file());
    double z = read_component(token_file());
    value.set(x, y, z);
}

void SFVec3f::set_value(const Field* source)
{
    value = static_cast<const SFVec3f*>(source)->value;
}

void SFVec3f::to_string(std::string& out) const
{
    vrml_fields::write_vec3(out, value);
}

Field* SFVec3f::create_copy() const
{
    SFVec3f* copy = new SFVec3f;
    copy->value = value;
    return copy;
}
