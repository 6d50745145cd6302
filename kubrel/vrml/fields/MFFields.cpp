/*
 * Reads list values from the current token file. Both parse methods empty the list, look at the
 * next character without consuming it, and then take an IS reference, a bracketed list or a single
 * value. Node lists read their elements through parse_node, while record_texts has each element
 * record its text instead.
 */
#include "vrml/fields/MFFields.h"

#include "vrml/nodes/VrmlNode.h"
#include "vrml/fields/VsSymbolTable.h"
#include "vrml/fields/field_reading.h"
#include "vrml/fields/field_values.h"
#include "vrml/nodes/parse_nodes.h"
#include "vrml/scene/vrml_state.h"

#include <cstring>

void MFField::parse_is()
{
    // A null source leaves the list empty, since parse cleared it before calling.
    if (Field* source = read_is_reference(type_id()))
        assign_copies(static_cast<const MFField*>(source));
}

void MFField::parse()
{
    VrmlFile& file = token_file();
    clear();
    int c = file.skip_separators_and_comments();
    if (starts_with_is(file, c)) {
        parse_is();
        return;
    }
    // The callback lets the derived class choose the element type.
    vrml_fields::read_elements(file, c, elements, [this] { return new_element(); });
}

void MFNode::parse()
{
    VrmlFile& file = token_file();
    clear();
    int c = file.skip_separators_and_comments();
    if (starts_with_is(file, c)) {
        parse_is();
        return;
    }
    char token[Tokenfile::token_size];
    bool list = c == '[';
    if (list)
        file.get_token(token, 0);
    for (;;) {
        // An unclosed list ends here with the nodes read so far.
        if (list && file.skip_separators_and_comments() == 0)
            break;
        file.get_token(token, 0);
        if (list && token[0] == ']')
            break;
        // Listed first: reading the node may stop the program.
        SFNode* element = new SFNode;
        elements.push_back(element);
        element->node = parse_node(token, kAnyNodeType);
        // Taken right after parse_node, before reading the next element can change the state.
        element->shared = vrml_state().node_from_use;
        if (!list)
            break;
    }
}

void MFNode::record_texts()
{
    VrmlFile& file = token_file();
    clear();
    if (file.skip_separators_and_comments() != '[') {
        SFNode* element = new SFNode;
        elements.push_back(element);
        element->record_text();
        return;
    }
    char token[Tokenfile::token_size];
    file.get_token(token, 0);
    for (;;) {
        if (file.at_end())
            break;
        // Only peeked, so that record_text still finds the element's first token.
        file.peek_token(token);
        if (token[0] == ']')
            break;
        SFNode* element = new SFNode;
        elements.push_back(element);
        element->record_text();
    }
    file.get_token(token, 0);
    // "[ ]" therefore gives one element, where parse gives none.
    if (elements.empty()) {
        SFNode* element = new SFNode;
        element->node = adopt_node(new VrmlNode);
        element->shared = vrml_state().node_from_use;
        elements.push_back(element);
    }
}
