#pragma once

#include "vrml/fields/VsSymbolTable.h"
#include "vrml/nodes/NodeRoot.h"

class Field;
class VrmlFile;
class VrmlNode;
class CurrentTokenFileGuard;

// The type code of a node that no class has claimed: NULL values, copies of
// empty nodes, bases before their class sets its code.
const int kEmptyNodeType = 58;

using vrml_nodes::FieldSpec;

// What the shared node root takes from VRML 2.0.
struct Vrml2Nodes
{
    using Node = VrmlNode;
    using Field = ::Field;
    using SymbolTable = VsSymbolTable;
    using VariableNode = VsVariableNode;
    using TokenFile = VrmlFile;
    using TokenFileGuard = CurrentTokenFileGuard;
    static constexpr int kEmptyNodeType = ::kEmptyNodeType;
    static Field* new_field_of_type(int type_id);
    // vrml_state().current_token_file.
    static VrmlFile*& current_token_file();
};

extern template class vrml_nodes::NodeRoot<Vrml2Nodes>;

// Root of the VRML 2.0 node classes (see NodeRoot). Nodes made while
// reading belong to the per-load owner (adopt_node); fields holding them
// never delete them.
class VrmlNode : public vrml_nodes::NodeRoot<Vrml2Nodes>
{
public:
    VrmlNode() = default;
    VrmlNode(const VrmlNode& source) = default;

    // Reads "{", field names with their values, and "}" from the current
    // token file. Names ending in "_changed" or starting with "set_" name
    // the exposedField; an unknown name is reported and the body skipped to
    // the next '}'.
    virtual void parse();
    // 0 geometry, 1 group, 2 light, 3 attribute, 4 prototype, 5 other.
    virtual int category() const;
    // Assigns the event value to the indexed field.
    virtual void event_in(int field_index, Field* value);

    using NodeRoot::add_field;
    // Appends a ready-made entry; the node deletes it (and its field, when
    // the entry owns it).
    void add_field(VsVariableNode* entry);
    // The node an SFNode field at the index holds; null for no node.
    VrmlNode* node_at(int index) const;
    // Anchor, Billboard, Collision, Group, Transform, Inline, LOD, Switch.
    int is_grouping_node() const;
    void report_unknown_event_field(int field_index) const;
    void report_no_event_fields() const;
};

// "Parse error: ", the current token file's location and, for kind 0,
// "Unknown field [name]" ("(unknown error)" otherwise) on standard output.
void report_parse_error(int kind, const char* name);

// Reads the field's value from text in memory through a token file of its
// own; the current token file is restored afterwards.
void parse_field_text(Field* field, const char* text);
