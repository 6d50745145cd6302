/*
 * Reads the braced body of a VRML 2.0 node field by field and supplies the base handling of events
 * and node-valued fields. Each name goes to parse_named_field first; a refused name loses its
 * event affixes and is tried again before it is reported. The text comes from the token file held
 * in the shared load state, so one must be current before parse runs. The Vrml2Nodes hooks connect
 * the shared node root template to that state and to this version's fields.
 */
#include "vrml/nodes/VrmlNode.h"
#include "file/printable_text.h"

#include "vrml/fields/Field.h"
#include "vrml/fields/SFFields.h"
#include "vrml/nodes/Route.h"
#include "vrml/fields/VrmlFile.h"
#include "vrml/fields/field_reading.h"
#include "vrml/scene/vrml_state.h"

#include <cstring>
#include <iostream>
#include <string>

template class vrml_nodes::NodeRoot<Vrml2Nodes>;

Field* Vrml2Nodes::new_field_of_type(int type_id)
{
    return ::new_field_of_type(type_id);
}

VrmlFile*& Vrml2Nodes::current_token_file()
{
    return vrml_state().current_token_file;
}

void VrmlNode::parse()
{
    VrmlFile& file = token_file();
    file.expect_char('{');
    char token[Tokenfile::token_size];
    for (;;) {
        file.get_token(token, 0);
        if (std::strcmp(token, "DEF") == 0) {
            report_parse_error(0, "DEF");
            char name[Tokenfile::token_size];
            file.get_token(name, 0);
            std::cout << "Warning: cannot handle DEF (id [" << printable_text(name) << "]) of node fields yet"
                      << std::endl;
            file.get_token(name, 0);
            file.read_until('}');
            return;
        }
        if (token[0] == '}')
            return;
        // A current_char of 0 ends the body without a '}', so a node cut short by the end of the
        // text does not keep the loop running.
        if (file.current_char == 0)
            return;
        // Resolve the name, reducing event names to their exposedField.
        std::string name = token;
        // The full name is tried before any affix is removed, so a field whose own name contains
        // "set_" or "_changed" still matches. For example "set_fraction" fails, becomes "fraction"
        // and is looked up again. Each retry shortens the name, so the loop ends.
        for (;;) {
            if (parse_named_field(name.c_str()))
                break;
            if (name == "ROUTE") {
                parse_route();
                break;
            }
            size_t changed = name.find("_changed");
            if (changed != std::string::npos) {
                name.resize(changed);
                continue;
            }
            if (name.compare(0, 4, "set_") == 0) {
                name.erase(0, 4);
                continue;
            }
            refuse_unknown_field(name.c_str());
            return;
        }
    }
}

int VrmlNode::category() const
{
    return 5;
}

void VrmlNode::event_in(int field_index, Field* value)
{
    if (Field* field = get_field(field_index))
        field->set_value(value);
}

void VrmlNode::add_field(VsVariableNode* entry)
{
    fields->add(entry);
}

VrmlNode* VrmlNode::node_at(int index) const
{
    const Field* field = get_field(index);
    // The type test must come before the static_cast, as any field type can sit at the index. An
    // SFNode field that holds nothing gives null as well.
    if (!field || field->type_id() != kSFNode)
        return nullptr;
    return static_cast<const SFNode*>(field)->node;
}

int VrmlNode::is_grouping_node() const
{
    return type_code >= 0 && type_code <= 7;
}

void VrmlNode::report_unknown_event_field(int field_index) const
{
    std::cout << "Event error: unknown field id " << field_index << " in node " << type_name
              << std::endl;
}

void VrmlNode::report_no_event_fields() const
{
    std::cout << "Event error: no eventIn/exposedField fields in node " << type_name << std::endl;
}

void report_parse_error(int kind, const char* name)
{
    vrml_nodes::report_parse_error<Vrml2Nodes>(kind, name);
}

void parse_field_text(Field* field, const char* text)
{
    vrml_nodes::parse_field_text<Vrml2Nodes>(field, text);
}
