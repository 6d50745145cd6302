#pragma once

// The node factory. ALGORITHM: a token where the grammar expects a node is
// IS (an interface field of the PROTO instance being built), NULL (an empty
// node), DEF <name> <node>, USE <name>, one of three animation types read
// as an empty Group, a built-in node type (created and parsed), PROTO or
// EXTERNPROTO (declarations), ROUTE (no node), a declared PROTO's name, or a
// registered extension type. Anything else is reported as an unknown node
// type and its braced body, if one follows, is skipped.

class VrmlNode;

// A node type added from outside the library: its name and a function
// creating a new node of it.
struct ExtensionNodeType {
    const char* name;
    VrmlNode* (*create)();
};

// The node the token starts, with everything after the token read from the
// current token file; null for ROUTE and failures. Sets node_from_use when
// the node came from USE (and is shared with its DEF). Nodes created here
// belong to the per-load owner. type_filter is applied to USE only.
VrmlNode* parse_node(const char* token, int type_filter);
VrmlNode* parse_def();
VrmlNode* parse_use(int type_filter);
ExtensionNodeType* find_extension_node_type(const char* name);
// A new node of a built-in type name, not parsed; null for other names.
VrmlNode* create_builtin_node(const char* type_name);
bool is_builtin_node_type(const char* type_name);
