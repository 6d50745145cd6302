#pragma once

#include "vrml/v1/SFFields.h"
#include "vrml/v1/VsSymbolTable.h"

#include <memory>

namespace vrml1 {

// A literal: 1 for "TRUE" and "true", otherwise the text's number (0 when
// it is none).
class VsConstantNode : public VsExprNode
{
public:
    static const int text_size = 64;
    SFFloat value;
    char text[text_size];  // at most 63 characters

    explicit VsConstantNode(const char* text);
    // The value itself, the same object every time.
    Field* evaluate() override;
    int kind() const override;  // 1
};

// Evaluates = + - += -= * / == < > ! ++ --; every other operator is
// reported and gives an SFLong -1.
class VsBinaryExprNode : public vrml_symbols::OperatorNode<VsSymbols>
{
public:
    using OperatorNode::OperatorNode;
    ~VsBinaryExprNode() override;
    // The result, which the caller does not own: an operand's own field or
    // a value this node made, kept until its next evaluation. Null when an
    // operator failed (reported by the field classes).
    Field* evaluate() override;

private:
    Field* assign();
    Field* keep(Field* result, const Field* operand_field);
    std::unique_ptr<Field> made_;
};

}  // namespace vrml1
