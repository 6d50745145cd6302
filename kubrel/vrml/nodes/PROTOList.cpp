/*
 * Keeps declarations in one vector and scopes as a stack of its saved lengths, so entering a scope
 * hides older entries in place and leaving it cuts the vector back.
 */
#include "vrml/nodes/PROTOList.h"

#include "vrml/nodes/VrmlNode.h"
#include "vrml/scene/vrml_state.h"

#include <cstring>
#include <iostream>

void PROTOList::add(VrmlNode* declaration)
{
    declarations.push_back(declaration);
}

VrmlNode* PROTOList::find(const char* name) const
{
    VrmlNode* found = nullptr;
    for (int i = static_cast<int>(declarations.size()) - 1; i >= first_visible && !found; i--)
        if (std::strcmp(declarations[i]->type_name, name) == 0)
            found = declarations[i];
    // A miss is recorded too, as null: reads_alike compares both hits and misses before a body is
    // shared.
    if (BodyProbe* probe = vrml_state().body_probe)
        probe->lookups.emplace(name, found);
    return found;
}

void PROTOList::store_state()
{
    saved_sizes.push_back(static_cast<int>(declarations.size()));
    first_visible = saved_sizes.back();
}

void PROTOList::restore_state()
{
    if (saved_sizes.empty()) {
        std::cout << "Error: PROTOList::restore_state called before store_state" << std::endl;
        return;
    }
    size_t n = static_cast<size_t>(saved_sizes.back());
    // Only shrinks, since growing would add null pointers that find dereferences.
    if (declarations.size() > n)
        declarations.resize(n);
    saved_sizes.pop_back();
    // With saved lengths 3 and 5, leaving the inner scope keeps five entries at most and searches
    // down to index 3 again.
    first_visible = saved_sizes.empty() ? 0 : saved_sizes.back();
}

void PROTOList::clear()
{
    declarations.clear();
    // Open scopes go too, so a restore_state still pending only reports.
    saved_sizes.clear();
    first_visible = 0;
}

void PROTOList::print() const
{
    std::cout << "PROTOList::print(), " << declarations.size() << " PROTOs" << std::endl;
    for (size_t i = 0; i < declarations.size(); i++) {
        std::cout << i << ": ";
        declarations[i]->print();
        std::cout << "-----" << std::endl;
    }
}

void clear_proto_list()
{
    vrml_state().proto_list->clear();
}

void print_proto_list()
{
    vrml_state().proto_list->print();
}
