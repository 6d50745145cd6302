/*
 * Keeps DEF names in one growing list that lookups search from the newest entry back to
 * scope_start. add appends an entry and its caller fills in the node later. store_state moves
 * scope_start to the end of the list, and restore_state cuts the list back to that length, so the
 * two must be called in pairs, innermost scope first.
 */
#include "vrml/nodes/DEFTable.h"

#include "vrml/nodes/VrmlNode.h"

#include <iostream>

DEFTable::~DEFTable()
{
    for (DEFEntry* entry : entries)
        delete entry;
}

DEFEntry* DEFTable::add(const char* name)
{
    // Each entry is a heap object of its own, so the returned pointer stays good when the vector
    // grows, until the entry is removed.
    DEFEntry* entry = new DEFEntry;
    entry->name = name;
    entries.push_back(entry);
    return entry;
}

int DEFTable::find_index(const char* name, int type_filter) const
{
    int count = static_cast<int>(entries.size());
    if (scope_start >= count)
        return -1;
    for (int i = count - 1; i >= scope_start; i--) {
        const DEFEntry* entry = entries[i];
        // An entry without a node is passed over, so a name used inside its own node finds an
        // older node of that name, or nothing.
        if (entry->node && entry->name == name &&
            (type_filter == kAnyNodeType || entry->node->type_code == type_filter))
            return i;
    }
    return -1;
}

VrmlNode* DEFTable::find(const char* name, int type_filter) const
{
    int i = find_index(name, type_filter);
    return i < 0 ? nullptr : entries[i]->node;
}

int DEFTable::remove(const char* name)
{
    for (int i = static_cast<int>(entries.size()) - 1; i >= scope_start; i--) {
        if (entries[i]->name == name) {
            delete entries[i];
            // Later entries move down by one, so an index taken earlier may no longer fit.
            entries.erase(entries.begin() + i);
            return i;
        }
    }
    return -1;
}

const char* DEFTable::find_def_name(const VrmlNode* node) const
{
    if (!node)
        return nullptr;
    for (const DEFEntry* entry : entries)
        if (entry->node == node)
            return entry->name.c_str();
    return nullptr;
}

int DEFTable::store_state()
{
    int count = static_cast<int>(entries.size());
    saved_states.push_back(count);
    scope_start = count;
    return count;
}

void DEFTable::restore_state()
{
    if (saved_states.empty()) {
        std::cout << "Error: DEFTable::restore_state called before store_state" << std::endl;
        return;
    }
    // With 3 entries at store_state and 2 added since, entries 4 and 3 are deleted and 3 remain.
    size_t count = static_cast<size_t>(saved_states.back());
    while (entries.size() > count) {
        delete entries.back();
        entries.pop_back();
    }
    saved_states.pop_back();
    // The start of the enclosing scope comes back, or 0 when no scope is left open.
    scope_start = saved_states.empty() ? 0 : saved_states.back();
}

std::ostream& operator<<(std::ostream& out, const DEFTable& table)
{
    for (size_t i = 0; i < table.entries.size(); i++) {
        const DEFEntry* entry = table.entries[i];
        out << "#" << i << " = " << entry->name << ", "
            << (entry->node ? entry->node->type_name : "(not closed yet)") << std::endl;
    }
    return out;
}
