/*
 * Ties the shared node code to VRML 1.0: small functions forward to the templates with Vrml1Nodes,
 * and the default body reader takes tokens as field names.
 */
#include "vrml/v1/VrmlNode.h"

#include "vrml/v1/Field.h"
#include "vrml/v1/VrmlFile.h"
#include "vrml/v1/field_reading.h"

namespace vrml1 {

Field* Vrml1Nodes::new_field_of_type(int type_id)
{
    return vrml1::new_field_of_type(type_id);
}

// Returned by reference, so the shared code can set the pointer as well as read it.
VrmlFile*& Vrml1Nodes::current_token_file()
{
    return vrml1::current_token_file;
}

void VrmlNode::parse()
{
    token_file().read_braced_tokens([this](const char* token) {
        if (parse_named_field(token))
            return true;
        refuse_unknown_field(token);
        return false;
    });
}

int VrmlNode::is_grouping_node() const
{
    return type_code >= 24 && type_code <= 27;
}

void report_parse_error(int kind, const char* name)
{
    vrml_nodes::report_parse_error<Vrml1Nodes>(kind, name);
}

void parse_field_text(Field* field, const char* text)
{
    vrml_nodes::parse_field_text<Vrml1Nodes>(field, text);
}

}  // namespace vrml1

template class vrml_nodes::NodeRoot<vrml1::Vrml1Nodes>;
