#pragma once

#include <vector>

class VrmlNode;

// The PROTO and EXTERNPROTO declarations in reading order, with scopes as
// the DEF table has them: store_state hides every declaration made so far
// until the matching restore_state. Declarations are nodes owned by the
// per-load owner.
class PROTOList
{
public:
    std::vector<VrmlNode*> declarations;  // not owned
    std::vector<int> saved_sizes;
    // Declarations below this index are not found.
    int first_visible = 0;

    void add(VrmlNode* declaration);
    // The newest visible declaration of that name, or null.
    VrmlNode* find(const char* name) const;
    void store_state();
    // Drops the declarations added since the newest store_state; without
    // one, reports and changes nothing.
    void restore_state();
    void clear();
    // The count, then each declaration's index and print.
    void print() const;
};

// The scene loader empties the list before each scene file.
void clear_proto_list();
void print_proto_list();
