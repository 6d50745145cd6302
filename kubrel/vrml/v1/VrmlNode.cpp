#include "vrml/v1/VrmlNode.h"

#include "vrml/v1/Field.h"
#include "vrml/v1/VrmlFile.h"
#include "vrml/v1/field_reading.h"

#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace vrml1 {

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

// The node deletes its entries; an entry deletes its field only where it
// owns it, so member fields and copies are each freed once.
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
        if (!file.get_token(token, 0) || token[0] == '}')
            return;
        VsSymbolNode* entry = fields->find(token);
        if (!entry) {
            report_parse_error(0, token);
            file.read_until('}');
            return;
        }
        entry->get_field_p()->parse();
    }
}

void VrmlNode::print() const
{
    std::cout << type_name << " ";
}

void VrmlNode::add_field(const char* name, Field* field, int kind)
{
    fields->add(new VsVariableNode(name, field, kind, false));
}

Field* VrmlNode::get_field(int index) const
{
    if (index < 0 || index >= fields->size())
        return nullptr;
    return fields->entry(index)->get_field_p();
}

int VrmlNode::is_grouping_node() const
{
    return type_code >= 24 && type_code <= 27;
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
        fields->add(new VsVariableNode(specs[i].name, defaults[i]->create_copy(), specs[i].kind,
                                       true));
}

void report_parse_error(int kind, const char* name)
{
    std::cout << "Parse error: ";
    if (current_token_file)
        current_token_file->report_location(0);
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
    current_token_file = &file;
    field->parse();
}

}  // namespace vrml1
