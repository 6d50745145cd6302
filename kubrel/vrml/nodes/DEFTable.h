#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class VrmlNode;

// Any node type, as a type filter.
const int kAnyNodeType = 59;

// One DEF statement: its name and the node it named (null while the node is
// being parsed, and when its parse gave no node).
struct DEFEntry {
    std::string name;
    VrmlNode* node = nullptr;  // not owned
};

// The names of DEF statements in reading order, with scopes: store_state
// hides every name defined so far until the matching restore_state, which
// also drops the names defined in between (an Inline file's).
class DEFTable
{
public:
    DEFTable() = default;
    ~DEFTable();
    DEFTable(const DEFTable&) = delete;
    DEFTable& operator=(const DEFTable&) = delete;

    // Appends an entry with a null node; the caller sets the node.
    DEFEntry* add(const char* name);
    // Newest visible entry of that name whose node exists and has the type
    // code of the filter (any with kAnyNodeType): its index, or -1.
    int find_index(const char* name, int type_filter) const;
    VrmlNode* find(const char* name, int type_filter) const;
    // Removes the newest visible entry of that name; -1 when there is none.
    int remove(const char* name);
    // The name of the first entry (any scope) naming the node, or null.
    const char* find_def_name(const VrmlNode* node) const;
    int store_state();
    void restore_state();

    int scope_start = 0;
    std::vector<DEFEntry*> entries;  // owned
    std::vector<int> saved_states;
};

std::ostream& operator<<(std::ostream& out, const DEFTable& table);
