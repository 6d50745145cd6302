#pragma once

// The node factories of both languages (VRML 2.0 and VRML 1.0): a table of
// type names with the function that makes each node, and the type names
// that are read but never built.

#include <cstddef>
#include <cstring>

namespace vrml_nodes {

// One row of a factory table; Root is the language's VrmlNode.
template <class Root>
struct NodeMaker {
    const char* name;
    Root* (*make)();

    // The make function of a row: NodeMaker<Root>::of<Node>.
    template <class Node>
    static Root* of()
    {
        return new Node;
    }
};

// The row of the named type; null for a name the table does not hold.
template <class Root, size_t N>
const NodeMaker<Root>* find_named_maker(const NodeMaker<Root> (&makers)[N], const char* name)
{
    for (const NodeMaker<Root>& maker : makers)
        if (std::strcmp(name, maker.name) == 0)
            return &maker;
    return nullptr;
}

// A new node of the named type, not parsed (owned by the caller); null for
// a name the table does not hold.
template <class Root, size_t N>
Root* make_named_node(const NodeMaker<Root> (&makers)[N], const char* name)
{
    const NodeMaker<Root>* maker = find_named_maker(makers, name);
    return maker ? maker->make() : nullptr;
}

// Animation types of another program: their block is skipped and an empty
// group stands in for them.
inline bool is_skipped_node_type(const char* name)
{
    static const char* const kSkippedTypes[] = {"CoKeyframeAnimation",
                                                "CoHermiteOrientationInterpolator",
                                                "CoHermitePositionInterpolator"};
    for (const char* skipped : kSkippedTypes)
        if (std::strcmp(name, skipped) == 0)
            return true;
    return false;
}

}  // namespace vrml_nodes
