/*
 * Reads list values from the current token file, replacing what the list held. Plain lists go
 * through the shared element reader. Node lists are either built at once by parse or kept as text
 * by record_texts, whose elements can build their nodes later through SFNode::instantiate.
 */
#include "vrml/v1/MFFields.h"

#include "vrml/v1/VrmlNode.h"
#include "vrml/v1/field_reading.h"
#include "vrml/fields/field_values.h"

namespace vrml1 {

void MFField::parse()
{
    VrmlFile& file = token_file();
    clear();
    int c = file.skip_separators_and_comments();
    vrml_fields::read_elements(file, c, elements, [this] { return new_element(); });
}

void MFNode::parse()
{
    VrmlFile& file = token_file();
    clear();
    char token[Tokenfile::token_size];
    bool list = file.skip_separators_and_comments() == '[';
    if (list)
        file.get_token(token, 0);
    for (;;) {
        // The end of the input ends an unclosed list too.
        if (!file.get_token(token, 0) || (list && token[0] == ']'))
            break;
        // Listed first: reading the node may refuse the scene.
        SFNode* element = new SFNode;
        elements.push_back(element);
        element->set_node(parse_node(token, 35));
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
        if (file.skip_separators_and_comments() == 0)
            break;
        // Peeked, not taken: record_text must read the type name itself so that it lands in the
        // recorded text.
        file.peek_token(token);
        if (token[0] == ']')
            break;
        SFNode* element = new SFNode;
        elements.push_back(element);
        element->record_text();
    }
    file.get_token(token, 0);
    // Unlike parse, which leaves "[ ]" empty, this gives it one element with an empty node.
    if (elements.empty()) {
        SFNode* element = new SFNode;
        element->set_node(new VrmlNode);
        elements.push_back(element);
    }
}

}  // namespace vrml1
