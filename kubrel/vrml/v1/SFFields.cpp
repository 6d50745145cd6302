#include "vrml/v1/SFFields.h"

#include "vrml/v1/VrmlNode.h"
#include "vrml/fields/field_values.h"
#include "vrml/v1/field_reading.h"

#include <cstdint>
#include <cstring>
#include <iostream>

namespace vrml1 {

using vrml_fields::read_component;

// SFBool

void SFBool::parse()
{
    char token[Tokenfile::token_size];
    token_file().get_token(token, 0);
    vrml_fields::read_bool_word(token, value);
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
    r = static_cast<float>(read_component(token_file()));
    g = static_cast<float>(read_component(token_file()));
    b = static_cast<float>(read_component(token_file()));
}

void SFColor::to_string(std::string& out) const
{
    vrml_fields::write_color(out, r, g, b);
}

Field* SFColor::create_copy() const
{
    return new SFColor(r, g, b);
}

// SFFloat

void SFFloat::parse()
{
    if (vrml_fields::next_value_char(token_file()) == ']')
        return;
    value = vrml_fields::read_float_number(token_file());
}

void SFFloat::to_string(std::string& out) const
{
    vrml_fields::write_float(out, value);
}

Field* SFFloat::create_copy() const
{
    return new SFFloat(value);
}

// SFImage

void SFImage::parse()
{
    vrml_fields::read_image(token_file());
}

void SFImage::to_string(std::string&) const {}

// SFLong

void SFLong::parse()
{
    value = vrml_fields::read_int32_number(token_file());
}

void SFLong::to_string(std::string& out) const
{
    vrml_fields::write_int32(out, value);
}

Field* SFLong::create_copy() const
{
    return new SFLong(value);
}

// SFNode

SFNode::SFNode(VrmlNode* n) : SFNodeBase(n ? n->type_code : 35, n) {}

SFNode::~SFNode()
{
    delete node;
}

void SFNode::parse()
{
    char token[Tokenfile::token_size];
    token_file().get_token(token, 0);
    set_node(parse_node(token, type_filter));
}

void SFNode::to_string(std::string& out) const
{
    out += node_text;
}

Field* SFNode::create_copy() const
{
    SFNode* copy = new SFNode;
    if (!node && !node_text.empty())
        const_cast<SFNode*>(this)->instantiate();
    if (node)
        copy->node = node->create_copy();
    copy->node_text = node_text;
    copy->type_filter = type_filter;
    return copy;
}

void SFNode::set_node(VrmlNode* n)
{
    if (n != node)
        delete node;
    node = n;
}

void SFNode::record_text()
{
    VrmlFile& file = token_file();
    node_text.assign(1, ' ');
    file.start_recording(&node_text);
    file.load_inlines = 0;
    char token[Tokenfile::token_size];
    file.get_token(token, 0);
    delete parse_node(token, 35);
    file.end_recording();
    file.load_inlines = 1;
}

int SFNode::instantiate()
{
    if (node_text.empty())
        return 0;
    VrmlFile& file = token_file();
    // The detour through the text must not move the file's line count.
    int line_number = file.line_number;
    file.pause_recording();
    file.push_buffer();
    file.read_from_string(node_text.c_str());
    char token[Tokenfile::token_size];
    file.get_token(token, 0);
    set_node(token[0] ? parse_node(token, type_filter) : new VrmlNode);
    file.pop_buffer();
    file.resume_recording();
    file.line_number = line_number;
    return 1;
}

// SFRotation

void SFRotation::parse()
{
    double x = read_component(token_file());
    double y = read_component(token_file());
    double z = read_component(token_file());
    axis.set(x, y, z);
    angle = read_component(token_file());
}

void SFRotation::to_string(std::string& out) const
{
    vrml_fields::write_rotation(out, axis, angle);
}

Field* SFRotation::create_copy() const
{
    return new SFRotation(axis.x, axis.y, axis.z, angle);
}

// SFString

void SFString::parse()
{
    read_quoted('"');
}

void SFString::read_quoted(char quote)
{
    VrmlFile& file = token_file();
    vrml_fields::read_quoted(file, vrml_fields::next_value_char(file), quote, value);
}

void SFString::to_string(std::string& out) const
{
    vrml_fields::write_string(out, value);
}

Field* SFString::create_copy() const
{
    return new SFString(value.c_str());
}

// SFVec2f and SFVec3f

void SFVec2f::parse()
{
    double x = read_component(token_file());
    double y = read_component(token_file());
    value.set(x, y, 0);
}

void SFVec2f::to_string(std::string& out) const
{
    vrml_fields::write_vec2(out, value);
}

Field* SFVec2f::create_copy() const
{
    return new SFVec2f(value.x, value.y);
}

void SFVec3f::parse()
{
    double x = read_component(token_file());
    double y = read_component(token_file());
    double z = read_component(token_file());
    value.set(x, y, z);
}

void SFVec3f::to_string(std::string& out) const
{
    vrml_fields::write_vec3(out, value);
}

Field* SFVec3f::create_copy() const
{
    return new SFVec3f(value.x, value.y, value.z);
}

}  // namespace vrml1
