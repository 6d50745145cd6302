#pragma once

#include <vector>

class VrmlNode;

// The PROTO and EXTERNPROTO declarations in reading order, with scopes as
// the DEF table has them. Declarations are nodes owned by the per-load owner.
class PROTOList
{
public:
    std::vector<VrmlNode*> declarations;  // not owned
    std::vector<int> saved_sizes;

    void add(VrmlNode* declaration);
    // The newest declaration of that name, or null.
    VrmlNode* find(const char* name) const;
    void store_state();
    // Drops the declarations added since the newest store_state.
    void restore_state();
    void clear();
    // One line per declaration: its name.
    void print() const;
};

// The scene loader empties the list before each scene file.
void clear_proto_list();
void print_proto_list();
