#pragma once

#include "vrml/nodes/NodeRoot.h"
#include "vrml/v1/VsSymbolTable.h"

namespace vrml1 {

class Field;
class VrmlFile;
class VrmlNode;
class CurrentTokenFileGuard;

// Type code of a node no class has claimed: NULL values, copies of empty
// nodes, bases before their class sets its code.
const int kEmptyNodeType = 34;
// The argument every caller passes to parse_node.
const int kAnyNodeType = 35;
// Entries of Vrml1MeshFile's node counts: one per type code 0-35.
const int kNrNodeTypeCodes = 36;

using vrml_nodes::FieldSpec;

// What the shared node root takes from VRML 1.0.
struct Vrml1Nodes
{
    using Node = VrmlNode;
    using Field = vrml1::Field;
    using SymbolTable = VsSymbolTable;
    using VariableNode = VsVariableNode;
    using TokenFile = VrmlFile;
    using TokenFileGuard = CurrentTokenFileGuard;
    static constexpr int kEmptyNodeType = vrml1::kEmptyNodeType;
    static Field* new_field_of_type(int type_id);
    // vrml1::current_token_file.
    static VrmlFile*& current_token_file();
};

}  // namespace vrml1

extern template class vrml_nodes::NodeRoot<vrml1::Vrml1Nodes>;

namespace vrml1 {

// Root of the VRML 1.0 node classes (see NodeRoot).
class VrmlNode : public vrml_nodes::NodeRoot<Vrml1Nodes>
{
public:
    VrmlNode() = default;
    VrmlNode(const VrmlNode& source) = default;

    // Reads "{", field names with their values, and "}" from
    // vrml1::current_token_file. An unknown name is reported and the body
    // skipped to the next '}'.
    virtual void parse();
    // 1 for type codes 24-27 (Separator, Switch, 26, LOD), else 0.
    int is_grouping_node() const;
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
