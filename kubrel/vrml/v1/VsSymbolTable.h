#pragma once

#include <string>
#include <vector>

namespace vrml1 {

class Field;

// Root of the expression nodes; symbols derive from it.
class VsExprNode
{
public:
    virtual ~VsExprNode();
    virtual Field* evaluate();
    // Expression kind; 0 for the root.
    virtual int kind() const;
};

// A named symbol of a symbol table.
class VsSymbolNode : public VsExprNode
{
public:
    char* name = nullptr;  // owned copy

    VsSymbolNode() = default;
    VsSymbolNode(const VsSymbolNode&) = delete;
    VsSymbolNode& operator=(const VsSymbolNode&) = delete;
    ~VsSymbolNode() override;

    int kind() const override;  // 3
    virtual VsSymbolNode* create_copy() const;
    virtual Field* get_field_p() const;
    virtual int get_field_type() const;
    // The name and a blank on standard output.
    virtual void print() const;

    void set_name(const char* text);
};

// A name with a field and a field kind: an entry of a node's field table.
class VsVariableNode : public VsSymbolNode
{
public:
    Field* field = nullptr;
    int field_kind = 3;
    int changed = 0;
    // A node's own fields are members of the node: entries made for them
    // only point at them. Entries of copied tables own their field copies.
    bool owns_field = true;

    VsVariableNode() = default;
    explicit VsVariableNode(const char* name);
    // Takes the field without copying it; owns_field tells who deletes it.
    VsVariableNode(const char* name, Field* field, int field_kind, bool owns_field);
    // Name, a copy of the source's field and its kind.
    explicit VsVariableNode(const VsSymbolNode& source);
    ~VsVariableNode() override;

    Field* evaluate() override;
    int kind() const override;  // 9
    VsSymbolNode* create_copy() const override;
    Field* get_field_p() const override;
    int get_field_type() const override;
    // "<type> <name> [<value text, at most 128 characters>]" and an end of line.
    void print() const override;
};

// Named symbols in insertion order; lookups go from the newest entry back.
// The table never deletes entries: the node holding it does.
class VsSymbolTable
{
public:
    std::vector<VsSymbolNode*> entries;
    std::vector<int> saved_sizes;
    std::string cache_name;
    int cache_index = -1;
    int repeat_lookup = 0;  // nothing in VRML 1.0 sets it

    VsSymbolTable() = default;
    // Copies of the source's entries (each through its create_copy), with
    // the current token file's recording paused meanwhile.
    VsSymbolTable(const VsSymbolTable& source);
    VsSymbolTable& operator=(const VsSymbolTable&) = delete;
    ~VsSymbolTable();

    void add(VsSymbolNode* entry);
    // Index of the newest entry of that name, -1 when none.
    int index_of(const char* name) const;
    // The newest entry of exactly that name, or null.
    VsSymbolNode* find(const char* name);
    void store_state();
    // Drops (without deleting) the entries added since the newest store_state.
    void restore_state();
    int size() const { return static_cast<int>(entries.size()); }
    VsSymbolNode* entry(int index) const { return entries[index]; }
};

}  // namespace vrml1
