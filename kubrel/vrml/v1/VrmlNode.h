#pragma once

#include "vrml/v1/VsSymbolTable.h"

#include <cstddef>

namespace vrml1 {

class Field;

// Type code of a node no class has claimed: NULL values, copies of empty
// nodes, bases before their class sets its code.
const int kEmptyNodeType = 34;
// The argument every caller passes to parse_node.
const int kAnyNodeType = 35;
// Entries of Vrml1MeshFile's node counts: one per type code 0-35.
const int kNrNodeTypeCodes = 36;

// One row of a node class's field table: the field's VRML name, its kind,
// its type id and its default as VRML text (null: the type's starting
// value; node fields always start without a node).
struct FieldSpec {
    const char* name;
    int kind;
    int type_id;
    const char* default_text;
};

// Root of the VRML 1.0 node classes: a type code, a type name and a field
// table. A field's index is its position in the table; base classes add
// their fields first. Copies (create_copy) are plain VrmlNodes with the
// type code, the type name and copies of the fields.
class VrmlNode
{
public:
    static const int type_name_size = 64;

    VsSymbolTable* fields;  // owned, with its entries
    int type_code = kEmptyNodeType;
    char type_name[type_name_size];

    VrmlNode();
    // From a node of type code 34: a fresh empty node. Otherwise the type
    // code and name and a copy of every field.
    VrmlNode(const VrmlNode& source);
    VrmlNode& operator=(const VrmlNode&) = delete;
    virtual ~VrmlNode();

    virtual VrmlNode* create_copy() const;
    // Reads "{", field names with their values, and "}" from
    // vrml1::current_token_file. An unknown name is reported and the body
    // skipped to the next '}'.
    virtual void parse();
    // The type name and a blank on standard output.
    virtual void print() const;

    // Registers a field the node holds as a member (not owned by the entry).
    void add_field(const char* name, Field* field, int kind);
    // The field at the index, null outside the table.
    Field* get_field(int index) const;
    template <class F>
    F* field_at(int index) const
    {
        return static_cast<F*>(get_field(index));
    }
    int field_count() const { return fields->size(); }
    // 1 for type codes 24-27 (Separator, Switch, 26, LOD), else 0.
    int is_grouping_node() const;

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

// "Parse error: ", the location of vrml1::current_token_file and, for kind
// 0, "Unknown field [name]" ("(unknown error)" otherwise) on standard output.
void report_parse_error(int kind, const char* name);

// Nodes inside nodes: the reader, the conversion and the destructors
// recurse once per level (under 1 KB of stack each, a few KB under the
// sanitizers, against the 8 MB of the main thread). Real scenes nest a few
// dozen levels.
const int kMaxNodeNesting = 1000;

// Thrown by parse_node past kMaxNodeNesting, after its message (the
// location and "Error: nodes nested more than 1000 deep, the scene is not
// loaded"); Vrml1MeshFile::load catches it. Nodes read so far belong to
// their parents or are freed on the way out.
struct NestingRefused {};

// Creates the node named by a type name just read and reads its body.
// Returns the new node (owned by the caller), or null for a name it does
// not know, which is left unreported and reads nothing more. The second
// argument is ignored. Throws NestingRefused past kMaxNodeNesting.
VrmlNode* parse_node(const char* type_name, int ignored);

// Reads "{", child nodes and "}" into field 0 (children) of a Separator or
// MatrixTransform. Every token there is taken for a node type name.
void parse_children(VrmlNode* group);

// Reads the field's value from text in memory through a token file of its
// own; vrml1::current_token_file is restored afterwards.
void parse_field_text(Field* field, const char* text);

}  // namespace vrml1
