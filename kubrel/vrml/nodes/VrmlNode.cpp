#include "vrml/nodes/VrmlNode.h"

#include "vrml/fields/Field.h"
#include "vrml/fields/SFFields.h"
#include "vrml/nodes/Route.h"
#include "vrml/fields/VrmlFile.h"
#include "vrml/fields/field_reading.h"
#include "vrml/scene/vrml_state.h"

#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace {

void copy_type_name(char* destination, const char* name)
{
    size_t length = strnlen(name, VrmlNode::type_name_size - 1);
    std::memcpy(destination, name, length);
    destination[length] = 0;
}

// Default values parsed once per field table and copied into every node.
const std::vector<std::unique_ptr<Field>>& default_fields(const FieldSpec* specs, size_t count)
{
    static std::map<const FieldSpec*, std::vector<std::unique_ptr<Field>>> cache;
    auto found = cache.find(specs);
    if (found != cache.end())
        return found->second;
    std::vector<std::unique_ptr<Field>>& fields = cache[specs];
    for (size_t i = 0; i < count; i++) {
        Field* field = new_field_of_type(specs[i].type_id);
        if (specs[i].default_text)
            parse_field_text(field, specs[i].default_text);
        fields.emplace_back(field);
    }
    return fields;
}

}  // namespace

VrmlNode::VrmlNode() : fields(new VsSymbolTable)
{
    copy_type_name(type_name, "Empty");
}

VrmlNode::VrmlNode(const VrmlNode& source)
{
    if (source.type_code == kEmptyNodeType) {
        fields = new VsSymbolTable;
        copy_type_name(type_name, "Empty");
        return;
    }
    copy_type_name(type_name, source.type_name);
    type_code = source.type_code;
    fields = new VsSymbolTable(*source.fields);
}

VrmlNode::~VrmlNode()
{
    for (VsSymbolNode* entry : fields->entries)
        delete entry;
    delete fields;
}

VrmlNode* VrmlNode::create_copy() const
{
    return new VrmlNode(*this);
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
            std::cout << "Warning: cannot handle DEF (id [" << name << "]) of node fields yet"
                      << std::endl;
            file.get_token(name, 0);
            file.read_until('}');
            return;
        }
        if (token[0] == '}')
            return;
        if (file.current_char == 0)
            return;
        // Resolve the name, reducing event names to their exposedField.
        std::string name = token;
        for (;;) {
            if (VsSymbolNode* entry = fields->find(name.c_str())) {
                entry->get_field_p()->parse();
                break;
            }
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
            report_parse_error(0, name.c_str());
            file.read_until('}');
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

void VrmlNode::print() const
{
    std::cout << type_name << " ";
}

void VrmlNode::add_field(const char* name, Field* field, int kind)
{
    fields->add(new VsVariableNode(name, field, kind, false));
}

void VrmlNode::add_field(VsVariableNode* entry)
{
    fields->add(entry);
}

Field* VrmlNode::get_field(int index) const
{
    if (index < 0 || index >= fields->size())
        return nullptr;
    return fields->entry(index)->get_field_p();
}

VrmlNode* VrmlNode::node_at(int index) const
{
    const Field* field = get_field(index);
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

void VrmlNode::set_type(int code, const char* name)
{
    type_code = code;
    copy_type_name(type_name, name);
}

void VrmlNode::add_fields(const FieldSpec* specs, size_t count)
{
    const std::vector<std::unique_ptr<Field>>& defaults = default_fields(specs, count);
    for (size_t i = 0; i < count; i++)
        fields->add(new VsVariableNode(specs[i].name, defaults[i]->create_copy(), specs[i].kind));
}

void report_parse_error(int kind, const char* name)
{
    std::cout << "Parse error: ";
    if (VrmlFile* file = vrml_state().current_token_file)
        file->report_location(0);
    if (kind == 0)
        std::cout << "Unknown field [" << name << "]";
    else
        std::cout << "(unknown error)";
    std::cout << std::endl;
}

void parse_field_text(Field* field, const char* text)
{
    CurrentTokenFileGuard guard;
    VrmlFile file;
    file.read_from_string(text);
    vrml_state().current_token_file = &file;
    field->parse();
}
