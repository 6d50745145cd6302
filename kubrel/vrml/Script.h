#pragma once

#include "vrml/VrmlNode.h"

#include <string>

// The Script node as far as reading goes: url 0, directOutput 1,
// mustEvaluate 2. A Script read from a file skips its body as a block, so
// it keeps these three fields and their defaults.
class Script : public VrmlNode
{
public:
    int line = 0;           // line of the node's definition, for messages
    std::string file_name;  // file of the node's definition

    Script();
    int category() const override { return 3; }
    // Skips the body as a brace-delimited block.
    void parse() override;
};
