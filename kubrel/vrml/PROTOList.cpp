/*
 * Keeps prototype declarations in one vector used as a stack: a scope is remembered as the
 * vector's length, and closing it cuts the vector back.
 */
#include "vrml/PROTOList.h"

#include "vrml/VrmlNode.h"
#include "vrml/vrml_state.h"

#include <cstring>
#include <iostream>

void PROTOList::add(VrmlNode* declaration)
{
    declarations.push_back(declaration);
}

VrmlNode* PROTOList::find(const char* name) const
{
    // Going backwards lets a later declaration hide an earlier one of the same name.
    for (auto i = declarations.rbegin(); i != declarations.rend(); ++i)
        if (std::strcmp((*i)->type_name, name) == 0)
            return *i;
    return nullptr;
}

void PROTOList::store_state()
{
    saved_sizes.push_back(static_cast<int>(declarations.size()));
}

void PROTOList::restore_state()
{
    if (saved_sizes.empty())
        return;
    size_t n = static_cast<size_t>(saved_sizes.back());
    // Only ever shrinks: growing would append null pointers, which find and print dereference.
    if (declarations.size() > n)
        declarations.resize(n);
    saved_sizes.pop_back();
}

void PROTOList::clear()
{
    declarations.clear();
    saved_sizes.clear();
}

void PROTOList::print() const
{
    for (const VrmlNode* declaration : declarations)
        std::cout << declaration->type_name << std::endl;
}

void clear_proto_list()
{
    vrml_state().proto_list->clear();
}

void print_proto_list()
{
    vrml_state().proto_list->print();
}
