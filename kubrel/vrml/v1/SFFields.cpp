/*
 * Implements the VRML 1.0 node value, which holds a built node, its recorded text, or both.
 * record_text stores the text, and instantiate replays it through the current token file, which
 * must therefore be set even when create_copy is what triggers the replay.
 */
#include "vrml/v1/SFFields.h"

#include "vrml/v1/VrmlNode.h"
#include "vrml/fields/field_values.h"
#include "vrml/v1/field_reading.h"

#include <cstdint>
#include <cstring>
#include <iostream>

namespace vrml1 {

VrmlFile& Vrml1FieldReading::token_file()
{
    return vrml1::token_file();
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
    read_named(token);
}

void SFNode::read_named(const char* type_name)
{
    set_node(parse_node(type_name, type_filter));
}

void SFNode::set_empty_node()
{
    set_node(new VrmlNode);
}

Field* SFNode::create_copy() const
{
    SFNode* copy = new SFNode;
    // Despite const, the source field gains the built node and keeps it.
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
    // Passing the node already held must not delete it.
    if (n != node)
        delete node;
    node = n;
}

void SFNode::record_text()
{
    VrmlFile& file = token_file();
    // The leading blank keeps node_text from being empty, which instantiate takes as nothing
    // recorded.
    node_text.assign(1, ' ');
    file.start_recording(&node_text);
    file.load_inlines = 0;
    char token[Tokenfile::token_size];
    file.get_token(token, 0);
    // Parsed just to move past the node while its characters are recorded.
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
    // Paused so that replayed text is not recorded again.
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

}  // namespace vrml1
