#pragma once

// The root of the node classes, written once for both languages (VRML 2.0
// and VRML 1.0). A language supplies a traits type:
//   struct Language {
//       using Node = ...;            // its VrmlNode, derived from NodeRoot<Language>
//       using Field = ...;           // its field root
//       using SymbolTable = ...;     // its field table, of VariableNode entries
//       using VariableNode = ...;
//       using TokenFile = ...;       // its VrmlFile
//       using TokenFileGuard = ...;  // restores the current token file
//       static constexpr int kEmptyNodeType = ...;
//       static Field* new_field_of_type(int type_id);
//       static TokenFile*& current_token_file();
//   };
// Each language instantiates NodeRoot<Language> once, in its VrmlNode.cpp;
// its VrmlNode.h declares that instantiation extern.

#include "file/printable_text.h"

#include <cstddef>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace vrml_nodes {

// One row of a node class's field table: the field's VRML name, its kind,
// its type id and its default as VRML text (null: the type's starting value;
// node fields always start without a node).
struct FieldSpec {
    const char* name;
    int kind;
    int type_id;
    const char* default_text;
};

// Reads the field's value from text in memory through a token file of its
// own; the current token file is restored afterwards.
template <class Language>
void parse_field_text(typename Language::Field* field, const char* text)
{
    typename Language::TokenFileGuard guard;
    typename Language::TokenFile file;
    file.read_from_string(text);
    Language::current_token_file() = &file;
    field->parse();
}

// "Parse error: ", the current token file's location and, for kind 0,
// "Unknown field [name]" ("(unknown error)" otherwise) on standard output.
template <class Language>
void report_parse_error(int kind, const char* name)
{
    std::cout << "Parse error: ";
    if (auto* file = Language::current_token_file())
        file->report_location(0);
    if (kind == 0)
        std::cout << "Unknown field [" << printable_text(name) << "]";
    else
        std::cout << "(unknown error)";
    std::cout << std::endl;
}

// A type code, a type name and a field table. A field's index is its
// position in the table; base classes add their fields first. Copies
// (create_copy) are plain Nodes with the type code, the type name and copies
// of the fields, whatever the source's class.
template <class Language>
class NodeRoot
{
public:
    using Node = typename Language::Node;
    using Field = typename Language::Field;
    using SymbolTable = typename Language::SymbolTable;
    using VariableNode = typename Language::VariableNode;

    static const int type_name_size = 64;

    SymbolTable* fields;  // owned, with its entries
    int type_code = Language::kEmptyNodeType;
    char type_name[type_name_size];

    NodeRoot();
    // From a node of the empty type code: a fresh empty node. Otherwise the
    // type code and name and a copy of every field.
    NodeRoot(const NodeRoot& source);
    NodeRoot& operator=(const NodeRoot&) = delete;
    // The node deletes its entries; an entry deletes its field only where it
    // owns it, so member fields and copies are each freed once.
    virtual ~NodeRoot();

    virtual Node* create_copy() const;
    // The type name and a blank on standard output.
    virtual void print() const;

    // Registers a field the node holds as a member (not owned by the entry).
    void add_field(const char* name, Field* field, int kind)
    {
        fields->add(new VariableNode(name, field, kind, false));
    }

    // The field at the index, null outside the table.
    Field* get_field(int index) const
    {
        if (index < 0 || index >= fields->size())
            return nullptr;
        return fields->entry(index)->get_field_p();
    }

    template <class F>
    F* field_at(int index) const
    {
        return static_cast<F*>(get_field(index));
    }

    int field_count() const { return fields->size(); }

protected:
    void set_type(int code, const char* name)
    {
        type_code = code;
        copy_type_name(name);
    }

    // Adds one owned field per row, with its default.
    void add_fields(const FieldSpec* specs, size_t count);

    template <size_t N>
    void add_fields(const FieldSpec (&specs)[N])
    {
        add_fields(specs, N);
    }

    // Reads the value of the named field from the current token file; false
    // (nothing read) when the table has no field of that name.
    bool parse_named_field(const char* name);

    // Reports an unknown field name and skips the rest of the body to the
    // next '}'.
    static void refuse_unknown_field(const char* name);

private:
    void copy_type_name(const char* name)
    {
        size_t length = strnlen(name, type_name_size - 1);
        std::memcpy(type_name, name, length);
        type_name[length] = 0;
    }

    static const std::vector<std::unique_ptr<Field>>& default_fields(const FieldSpec* specs,
                                                                      size_t count);
};


// Out of the class, so that only the language's explicit instantiation
// builds them (they need its complete field and token file classes).

template <class Language>
NodeRoot<Language>::NodeRoot() : fields(new SymbolTable)
{
    copy_type_name("Empty");
}

template <class Language>
NodeRoot<Language>::NodeRoot(const NodeRoot& source)
{
    if (source.type_code == Language::kEmptyNodeType) {
        fields = new SymbolTable;
        copy_type_name("Empty");
        return;
    }
    copy_type_name(source.type_name);
    type_code = source.type_code;
    fields = new SymbolTable(*source.fields);
}

template <class Language>
NodeRoot<Language>::~NodeRoot()
{
    for (auto* entry : fields->entries)
        delete entry;
    delete fields;
}

template <class Language>
typename Language::Node* NodeRoot<Language>::create_copy() const
{
    return new Node(static_cast<const Node&>(*this));
}

template <class Language>
void NodeRoot<Language>::print() const
{
    std::cout << type_name << " ";
}

template <class Language>
void NodeRoot<Language>::add_fields(const FieldSpec* specs, size_t count)
{
    const std::vector<std::unique_ptr<Field>>& defaults = default_fields(specs, count);
    for (size_t i = 0; i < count; i++)
        fields->add(new VariableNode(specs[i].name, defaults[i]->create_copy(), specs[i].kind,
                                     true));
}

template <class Language>
bool NodeRoot<Language>::parse_named_field(const char* name)
{
    auto* entry = fields->find(name);
    if (!entry)
        return false;
    entry->get_field_p()->parse();
    return true;
}

template <class Language>
void NodeRoot<Language>::refuse_unknown_field(const char* name)
{
    report_parse_error<Language>(0, name);
    Language::current_token_file()->read_until('}');
}

// Default values parsed once per field table and copied into every node.
template <class Language>
const std::vector<std::unique_ptr<typename Language::Field>>& NodeRoot<Language>::default_fields(
    const FieldSpec* specs, size_t count)
{
    static std::map<const FieldSpec*, std::vector<std::unique_ptr<Field>>> cache;
    auto found = cache.find(specs);
    if (found != cache.end())
        return found->second;
    std::vector<std::unique_ptr<Field>>& defaults = cache[specs];
    for (size_t i = 0; i < count; i++) {
        Field* field = Language::new_field_of_type(specs[i].type_id);
        if (specs[i].default_text)
            parse_field_text<Language>(field, specs[i].default_text);
        defaults.emplace_back(field);
    }
    return defaults;
}

}  // namespace vrml_nodes
