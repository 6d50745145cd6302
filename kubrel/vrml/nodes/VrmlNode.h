#pragma once

#include "vrml/fields/VsSymbolTable.h"

#include <cstddef>

class Field;

// The type code of a node that no class has claimed: NULL values, copies of
// empty nodes, bases before their class sets its code.
const int kEmptyNodeType = 58;

// One row of a node class's field table: the field's VRML name, its kind,
// its type id and its default as VRML text (null: the type's starting value;
// node fields always start without a node).
struct FieldSpec {
    const char* name;
    int kind;
    int type_id;
    const char* default_text;
};

// Root of the VRML 2.0 node classes: a type code, a type name and a field
// table. A field's index is its position in the table; base classes add
// their fields first. Copies (create_copy) are plain VrmlNodes with the
// type code, the type name and copies of the fields, whatever the source's
// class.
//
// Nodes made while reading belong to the per-load owner (adopt_node); fields
// holding them never delete them.
class VrmlNode
{
public:
    static const int type_name_size = 64;

    VsSymbolTable* fields;  // owned, with its entries
    int type_code = kEmptyNodeType;
    char type_name[type_name_size];

    VrmlNode();
    // From a node of type code 58: a fresh empty node. Otherwise the type
    // code and name and a copy of every field.
    VrmlNode(const VrmlNode& source);
    VrmlNode& operator=(const VrmlNode&) = delete;
    virtual ~VrmlNode();

    virtual VrmlNode* create_copy() const;
    // Reads "{", field names with their values, and "}" from the current
    // token file. Names ending in "_changed" or starting with "set_" name
    // the exposedField; an unknown name is reported and the body skipped to
    // the next '}'.
    virtual void parse();
    // 0 geometry, 1 group, 2 light, 3 attribute, 4 prototype, 5 other.
    virtual int category() const;
    // Assigns the event value to the indexed field.
    virtual void event_in(int field_index, Field* value);
    // The type name and a blank on standard output.
    virtual void print() const;

    // Registers a field the node holds as a member (not owned by the entry).
    void add_field(const char* name, Field* field, int kind);
    // Appends a ready-made entry; the node deletes it (and its field, when
    // the entry owns it).
    void add_field(VsVariableNode* entry);
    // The field at the index, null outside the table.
    Field* get_field(int index) const;
    template <class F>
    F* field_at(int index) const
    {
        return static_cast<F*>(get_field(index));
    }
    int field_count() const { return fields->size(); }
    // The node an SFNode field at the index holds; null for no node.
    VrmlNode* node_at(int index) const;
    // Anchor, Billboard, Collision, Group, Transform, Inline, LOD, Switch.
    int is_grouping_node() const;
    void report_unknown_event_field(int field_index) const;
    void report_no_event_fields() const;

protected:
    void set_type(int code, const char* name);
    // Adds one owned field per row, with its default.
    void add_fields(const FieldSpec* specs, size_t count);
    template <size_t N>
    void add_fields(const FieldSpec (&specs)[N])
    {
        add_fields(specs, N);
    }
};

// "Parse error: ", the current token file's location and, for kind 0,
// "Unknown field [name]" ("(unknown error)" otherwise) on standard output.
void report_parse_error(int kind, const char* name);

// Reads the field's value from text in memory through a token file of its
// own; the current token file is restored afterwards.
void parse_field_text(Field* field, const char* text);
