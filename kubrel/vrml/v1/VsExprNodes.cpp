/*
 * Evaluates expression trees over fields. A constant hands out its own field; an operator node
 * evaluates its operands, applies the matching field operator and passes the result through keep,
 * which decides ownership. Callers borrow the returned pointer, and a null operand or a failed
 * operator comes back up as null.
 */
#include "vrml/v1/VsExprNodes.h"

#include "file/number_text.h"
#include "vrml/v1/field_reading.h"

#include <cstring>
#include <iostream>

namespace vrml1 {

namespace {

// The operators evaluated with both operands, and their field operators.
const struct {
    const char* text;
    FieldOperator op;
} kBinaryOperators[] = {
    {"+", kOpAdd},         {"-", kOpSubtract},  {"+=", kOpAddAssign},
    {"-=", kOpSubAssign},  {"*", kOpMultiply},  {"/", kOpDivide},
    {"==", kOpEqual},      {"<", kOpLess},      {">", kOpGreater},
};

bool is_symbol(const VsExprNode* node)
{
    return node && (node->kind() == 3 || node->kind() == 9);
}

Field* value_of(VsExprNode* node)
{
    return node ? node->evaluate() : nullptr;
}

}  // namespace

VsConstantNode::VsConstantNode(const char* literal)
{
    // One byte is left for the terminator; a longer literal is cut to 63 characters before it is
    // compared or converted.
    size_t length = strnlen(literal, text_size - 1);
    std::memcpy(text, literal, length);
    text[length] = 0;
    if (std::strcmp(text, "TRUE") == 0 || std::strcmp(text, "true") == 0)
        value.value = 1;
    else
        value.value = decimal_value(text);
}

Field* VsConstantNode::evaluate()
{
    return &value;
}

int VsConstantNode::kind() const
{
    return 1;
}

VsBinaryExprNode::~VsBinaryExprNode()
{
    // Operands of kinds 3 and 9 are left alone here; any other operand is owned by this node.
    if (!is_symbol(left))
        delete left;
    if (!is_symbol(right))
        delete right;
}

// Operators answer with their own field, an operand or a new value; only a
// new value is kept (and freed at the next evaluation).
Field* VsBinaryExprNode::keep(Field* result, const Field* operand_field)
{
    // Storing an operand's field would give it two owners, and resetting made_ to the pointer it
    // already holds would delete the result.
    if (!result || result == operand_field || result == made_.get())
        return result;
    made_.reset(result);
    return result;
}

Field* VsBinaryExprNode::assign()
{
    Field* value = value_of(right);
    if (left && left->kind() == 9) {
        VsVariableNode* variable = static_cast<VsVariableNode*>(left);
        variable->changed = 1;
        if (!variable->field) {
            if (!value)
                return nullptr;
            // A variable without a field gets a copy, so it does not share the field of the right
            // side.
            variable->field = value->create_copy();
            variable->owns_field = true;
            return variable->evaluate();
        }
    }
    Field* target = value_of(left);
    if (!target || !value)
        return nullptr;
    return keep(target->apply_operator(kOpAssign, value), target);
}

Field* VsBinaryExprNode::evaluate()
{
    if (std::strcmp(op, "=") == 0)
        return assign();
    for (const auto& binary : kBinaryOperators) {
        if (std::strcmp(op, binary.text) == 0) {
            Field* l = value_of(left);
            Field* r = value_of(right);
            // A null right operand is still handed to the operator; only a null left one stops
            // here.
            if (!l)
                return nullptr;
            return keep(l->apply_operator(binary.op, r), l);
        }
    }
    if (std::strcmp(op, "!") == 0) {
        Field* r = value_of(right);
        return r ? keep(r->apply_operator(kOpNot, nullptr), r) : nullptr;
    }
    if (std::strcmp(op, "++") == 0 || std::strcmp(op, "--") == 0) {
        bool up = op[0] == '+';
        // A constant on the left marks the prefix form: with "++", a constant left and x right, x
        // gets kOpPreIncrement; with x on the left it gets kOpPostIncrement.
        bool prefix = left && left->kind() == 1;
        Field* operand = value_of(prefix ? right : left);
        if (!operand)
            return nullptr;
        FieldOperator step = prefix ? (up ? kOpPreIncrement : kOpPreDecrement)
                                    : (up ? kOpPostIncrement : kOpPostDecrement);
        return keep(operand->apply_operator(step, nullptr), operand);
    }
    std::cout << "VsBinaryExprNode: Error: operator " << op << " not yet supported" << std::endl;
    made_ = std::make_unique<SFLong>(-1);
    return made_.get();
}

}  // namespace vrml1
