#pragma once

#include "vrml/script/VsExprNodes.h"

class SFFloat;
class VsParser;

// "Math.<name>": a function of 0, 1 or 2 numbers, or a constant. The result
// is the node's own SFFloat, overwritten by every evaluation.
class VsMathCallNode : public VsFunctionCallNode
{
public:
    int constant = 1;  // also set for a name that is neither
    SFFloat* result;   // owned
    double (*function0)() = nullptr;
    double (*function1)(double) = nullptr;
    double (*function2)(double, double) = nullptr;

    VsMathCallNode();
    ~VsMathCallNode() override;
    // Reads "Math", ".", the member name and, for a function, its
    // arguments. An unknown name is reported, left unread, and evaluates
    // to 0.
    void parse(VsParser& parser);
    // Null (after a message) when an argument is missing or no number.
    Field* evaluate() override;
    int kind() const override { return kVsExprMathCall; }
};
