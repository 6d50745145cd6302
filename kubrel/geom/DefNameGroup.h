#pragma once

#include <string>

// The face range of one named scene node, added after the node is converted.
struct DefNameGroup {
    std::string name;
    int first_face;  // number of faces before the node's faces were added
    int last_face;   // number after, minus 1 (first - 1 for a node without faces)
    int depth;       // nesting depth of the node
};
