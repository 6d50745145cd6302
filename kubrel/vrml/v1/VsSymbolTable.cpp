#include "vrml/v1/VsSymbolTable.h"

#include "vrml/v1/Field.h"
#include "vrml/v1/VrmlFile.h"

#include <cstring>
#include <iostream>

namespace vrml1 {

VsExprNode::~VsExprNode() {}

Field* VsExprNode::evaluate()
{
    std::cerr << "Error: called VsExprNode's evaluate function" << std::endl;
    return nullptr;
}

int VsExprNode::kind() const
{
    return 0;
}

VsSymbolNode::~VsSymbolNode()
{
    delete[] name;
}

int VsSymbolNode::kind() const
{
    return 3;
}

VsSymbolNode* VsSymbolNode::create_copy() const
{
    std::cerr << "Error: called VsSymbolNode's create_copy function" << std::endl;
    return nullptr;
}

Field* VsSymbolNode::get_field_p() const
{
    std::cerr << "Error: called VsSymbolNode's get_field_p function" << std::endl;
    return nullptr;
}

int VsSymbolNode::get_field_type() const
{
    std::cerr << "Error: called VsSymbolNode's get_field_type function" << std::endl;
    return 3;
}

void VsSymbolNode::print() const
{
    std::cout << (name ? name : "") << " ";
}

void VsSymbolNode::set_name(const char* text)
{
    delete[] name;
    name = nullptr;
    if (text) {
        size_t length = std::strlen(text);
        name = new char[length + 1];
        std::memcpy(name, text, length + 1);
    }
}

VsVariableNode::VsVariableNode(const char* text)
{
    set_name(text);
}

VsVariableNode::VsVariableNode(const char* text, Field* f, int kind, bool owns)
    : field(f), field_kind(kind), owns_field(owns)
{
    set_name(text);
}

VsVariableNode::VsVariableNode(const VsSymbolNode& source)
{
    set_name(source.name);
    if (Field* f = source.get_field_p())
        field = f->create_copy();
    field_kind = source.get_field_type();
}

VsVariableNode::~VsVariableNode()
{
    if (owns_field)
        delete field;
}

Field* VsVariableNode::evaluate()
{
    return field;
}

int VsVariableNode::kind() const
{
    return 9;
}

VsSymbolNode* VsVariableNode::create_copy() const
{
    return new VsVariableNode(*static_cast<const VsSymbolNode*>(this));
}

Field* VsVariableNode::get_field_p() const
{
    return field;
}

int VsVariableNode::get_field_type() const
{
    return field_kind;
}

void VsVariableNode::print() const
{
    const size_t kTextLimit = 64999;
    const size_t kShown = 128;
    std::string text;
    if (field)
        field->to_string(text);
    if (text.size() > kTextLimit)
        text.resize(kTextLimit);
    std::cout << (field ? field->type_name() : "(no field)") << " " << (name ? name : "") << " "
              << "[" << text.substr(0, kShown) << "]" << std::endl;
}

VsSymbolTable::VsSymbolTable(const VsSymbolTable& source)
{
    VrmlFile* file = current_token_file;
    if (file)
        file->pause_recording();
    for (const VsSymbolNode* entry : source.entries)
        add(entry->create_copy());
    if (file)
        file->resume_recording();
}

VsSymbolTable::~VsSymbolTable() {}

void VsSymbolTable::add(VsSymbolNode* entry)
{
    entries.push_back(entry);
}

int VsSymbolTable::index_of(const char* text) const
{
    for (int i = size() - 1; i >= 0; i--)
        if (entries[i]->name && std::strcmp(entries[i]->name, text) == 0)
            return i;
    return -1;
}

VsSymbolNode* VsSymbolTable::find(const char* text)
{
    for (int i = size() - 1; i >= 0; i--) {
        if (entries[i]->name && std::strcmp(entries[i]->name, text) == 0) {
            cache_name = text;
            cache_index = i;
            return entries[i];
        }
    }
    return nullptr;
}

void VsSymbolTable::store_state()
{
    saved_sizes.push_back(size());
}

void VsSymbolTable::restore_state()
{
    if (saved_sizes.empty()) {
        std::cout << "Error: VsSymbolTable::restore_state called before store_state" << std::endl;
        return;
    }
    size_t n = static_cast<size_t>(saved_sizes.back());
    if (entries.size() > n)
        entries.resize(n);
    saved_sizes.pop_back();
}

}  // namespace vrml1
