#include "vrml/fields/SFFields.h"

#include "vrml/nodes/VrmlNode.h"
#include "vrml/fields/VsSymbolTable.h"
#include "vrml/fields/MFFields.h"
#include "vrml/fields/field_reading.h"
#include "vrml/nodes/PROTONodes.h"
#include "vrml/nodes/parse_nodes.h"
#include "vrml/scene/scene_limits.h"
#include "vrml/scene/vrml_state.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// The nodes a deep copy of node makes: a shared node once at every path to
// it, a prototype instance as one node (its copy shares what it holds).
// Below the nesting limit only: a copy deeper than that is refused anyway.
int64_t nodes_a_copy_makes(const VrmlNode* node, std::unordered_map<const VrmlNode*, int64_t>& known,
                           int depth)
{
    if (!node)
        return 0;
    auto found = known.find(node);
    if (found != known.end())
        return found->second;
    int64_t count = 1;
    if (node->type_code != kPrototypeType && node->type_code != kExternPrototypeType &&
        depth < SceneLimits::max_nesting) {
        for (int i = 0; i < node->field_count(); i++) {
            const Field* field = node->get_field(i);
            if (field && field->type_id() == kSFNode) {
                count = capped_sum(count, nodes_a_copy_makes(static_cast<const SFNode*>(field)->node, known,
                                                             depth + 1));
            } else if (field && field->type_id() == kMFNode) {
                for (const Field* element : static_cast<const MFNode*>(field)->elements)
                    count = capped_sum(count, nodes_a_copy_makes(static_cast<const SFNode*>(element)->node,
                                                                 known, depth + 1));
            }
        }
    }
    known[node] = count;
    return count;
}

}  // namespace

SFNode::SFNode(VrmlNode* n) : SFNodeBase(n ? n->type_code : kAnyNodeType, n) {}

void SFNode::parse()
{
    char token[Tokenfile::token_size];
    token_file().get_token(token, 0);
    if (std::strcmp(token, "IS") == 0) {
        Field* source = interface_lookup(vrml_state().proto_interface_table);
        if (source && source->type_id() == kSFNode) {
            draw_copy_work(value_copy_work(source));
            node_text = static_cast<const SFNode*>(source)->node_text;
            origin = static_cast<const SFNode*>(source)->origin;
            instantiate();
        }
        return;
    }
    read_named(token);
}

void SFNode::set_value(const Field* source)
{
    node = static_cast<const SFNode*>(source)->node;
    shared = 1;
}

Field* SFNode::create_copy() const
{
    // Built before the copy is made: building may stop the program.
    if (!node && !node_text.empty())
        const_cast<SFNode*>(this)->instantiate();
    // Shared nodes below are copied at every use: the whole copy is
    // weighed before its first node is made.
    VrmlState& state = vrml_state();
    if (!state.copy_foreseen && node) {
        std::unordered_map<const VrmlNode*, int64_t> known;
        expect_nodes(nodes_a_copy_makes(node, known, state.node_nesting));
    }
    Restore<bool> inside_copy(state.copy_foreseen, true);
    // The copy recurses through the nodes below, as deep as USE leads.
    NodeNestingLevel level;
    VrmlNode* node_copy = node ? adopt_node(node->create_copy()) : nullptr;
    SFNode* copy = new SFNode;
    copy->node = node_copy;
    copy->node_text = node_text;
    copy->origin = origin;
    copy->type_filter = type_filter;
    copy->shared = 0;
    return copy;
}

void SFNode::set_node(VrmlNode* n)
{
    node = n;
    shared = vrml_state().node_from_use;
}

void SFNode::read_named(const char* type_name)
{
    set_node(parse_node(type_name, type_filter));
}

void SFNode::set_empty_node()
{
    set_node(adopt_node(new VrmlNode));
}

void SFNode::record_text()
{
    VrmlFile& file = token_file();
    node_text.assign(1, ' ');
    origin = vrml_state().text_origin;
    file.start_recording(&node_text);
    // Recordings nest (a value inside a value): the switch is put back as
    // it was, not turned on.
    int load_inlines = file.load_inlines;
    file.load_inlines = 0;
    char token[Tokenfile::token_size];
    file.get_token(token, 0);
    parse_node(token, kAnyNodeType);
    shared = vrml_state().node_from_use;
    file.end_recording();
    file.load_inlines = load_inlines;
}

int SFNode::instantiate()
{
    if (node_text.empty())
        return 0;
    // Scripts build nodes from texts while no file is being read.
    CurrentTokenFileGuard guard;
    std::unique_ptr<VrmlFile> own;
    if (!vrml_state().current_token_file) {
        own.reset(new VrmlFile);
        own->set_file_name("node text");
        vrml_state().current_token_file = own.get();
    }
    VrmlFile& file = token_file();
    // The detour through the text must not move the file's line count.
    int line_number = file.line_number;
    const PROTO* text_origin = vrml_state().text_origin;
    vrml_state().text_origin = origin;
    file.pause_recording();
    file.push_buffer();
    file.read_from_string(node_text.c_str());
    char token[Tokenfile::token_size];
    file.get_token(token, 0);
    if (token[0]) {
        node = parse_node(token, type_filter);
        shared = vrml_state().node_from_use;
    } else {
        node = adopt_node(new VrmlNode);
        shared = 0;
    }
    file.pop_buffer();
    file.resume_recording();
    file.line_number = line_number;
    vrml_state().text_origin = text_origin;
    return 1;
}
