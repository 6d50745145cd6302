#include "vrml/v1/SFFields.h"

#include "vrml/v1/VrmlNode.h"
#include "vrml/v1/field_reading.h"

#include <cstdint>
#include <cstring>
#include <iostream>

namespace vrml1 {

namespace {

// The first character of a value after separators and comments, which are
// consumed; 0 at the end of the input.
int next_char()
{
    return token_file().skip_separators_and_comments();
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
    if (std::strcmp(token, "TRUE") == 0)
        value = 1;
    else if (std::strcmp(token, "FALSE") == 0)
        value = 0;
    else
        std::cout << "Error: wrong value " << token << " for SFBool" << std::endl;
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
    r = static_cast<float>(read_component());
    g = static_cast<float>(read_component());
    b = static_cast<float>(read_component());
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

// SFFloat

void SFFloat::parse()
{
    if (next_char() == ']')
        return;
    value = read_float_number();
}

void SFFloat::to_string(std::string& out) const
{
    append_format(out, " %.12g ", value);
}

Field* SFFloat::create_copy() const
{
    return new SFFloat(value);
}

// SFImage

void SFImage::parse()
{
    VrmlFile& file = token_file();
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
        // A short pixel list ends at the first text that is not a number,
        // which stays unread for the node body.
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

void SFImage::to_string(std::string&) const {}

// SFLong

void SFLong::parse()
{
    value = read_int32_number();
}

void SFLong::to_string(std::string& out) const
{
    append_format(out, " %d ", value);
}

Field* SFLong::create_copy() const
{
    return new SFLong(value);
}

// SFNode

SFNode::SFNode(VrmlNode* n) : type_filter(n ? n->type_code : 35), node(n) {}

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
    double x = read_component();
    double y = read_component();
    double z = read_component();
    axis.set(x, y, z);
    angle = read_component();
}

void SFRotation::to_string(std::string& out) const
{
    append_format(out, " %g %g %g %g ", axis.x, axis.y, axis.z, angle);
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
    int next = next_char();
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

void SFString::to_string(std::string& out) const
{
    out += " \"";
    out += value;
    out += "\" ";
}

Field* SFString::create_copy() const
{
    return new SFString(value.c_str());
}

// SFVec2f and SFVec3f

void SFVec2f::parse()
{
    double x = read_component();
    double y = read_component();
    value.set(x, y, 0);
}

void SFVec2f::to_string(std::string& out) const
{
    append_format(out, " %g %g ", value.x, value.y);
}

Field* SFVec2f::create_copy() const
{
    return new SFVec2f(value.x, value.y);
}

void SFVec3f::parse()
{
    double x = read_component();
    double y = read_component();
    double z = read_component();
    value.set(x, y, z);
}

void SFVec3f::to_string(std::string& out) const
{
    append_format(out, " %g %g %g ", value.x, value.y, value.z);
}

Field* SFVec3f::create_copy() const
{
    return new SFVec3f(value.x, value.y, value.z);
}

}  // namespace vrml1
