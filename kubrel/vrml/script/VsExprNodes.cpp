/*
 * Evaluates expression trees from the leaves up, passing Field pointers between nodes. Operators
 * work on the field of their left operand, and keep_result hands only newly made fields to the run
 * state, so variables and constants keep theirs. A null result means failure, and the nodes above
 * must check for it before using the value. Each compound node stores its depth while the tree is
 * built, and deletion goes through delete_expression so that symbols shared with a table survive.
 */
#include "vrml/script/VsExprNodes.h"

#include "vrml/fields/MFFields.h"
#include "vrml/script/VsRunState.h"
#include "vrml/script/VsStatements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Operators that map straight onto one field operator of the left value.
struct BinaryOperator {
    const char* text;
    FieldOperator op;
};
// The operators =, ++, -- and ! are handled before this table is searched; a token found in
// neither place ends in the "not yet supported" message.
const BinaryOperator kBinaryOperators[] = {
    {"+", kOpAdd},       {"-", kOpSubtract}, {"+=", kOpAddAssign}, {"-=", kOpSubAssign},
    {"*", kOpMultiply},  {"/", kOpDivide},   {"==", kOpEqual},     {"<", kOpLess},
    {">", kOpGreater},
};

bool is_shared_symbol(const VsExprNode* e)
{
    // Tested by kind and not by class: VsArrayNode derives from VsVariableNode but belongs to its
    // tree, so it must not count as shared.
    const int k = e->kind();
    return k == kVsExprSymbol || k == kVsExprFunction || k == kVsExprVariable;
}

}  // namespace

bool is_list_type(int type_id)
{
    switch (type_id) {
    case kMFColor:
    case kMFFloat:
    case kMFInt32:
    case kMFNode:
    case kMFRotation:
    case kMFString:
    case kMFTime:
    case kMFVec2f:
    case kMFVec3f:
        return true;
    default:
        return false;
    }
}

void delete_expression(VsExprNode* expression)
{
    if (expression && !is_shared_symbol(expression))
        delete expression;
}

int expression_depth(const VsExprNode* expression)
{
    // Stored depths are read instead of walking the tree, so the cost does not grow with its size.
    // Constructor and Browser calls are covered by the function call case.
    if (!expression)
        return 0;
    if (auto* b = dynamic_cast<const VsBinaryExprNode*>(expression))
        return b->depth;
    if (auto* c = dynamic_cast<const VsFunctionCallNode*>(expression))
        return c->depth;
    if (auto* a = dynamic_cast<const VsArrayNode*>(expression))
        return a->depth;
    return 1;
}

bool numeric_value(const Field* operand, const char* what, double* value)
{
    if (!operand) {
        std::cerr << "Error: " << what << " has no value" << std::endl;
        return false;
    }
    switch (operand->type_id()) {
    case kSFFloat:
    // The cast needs every field that reports kSFFloat or kSFTime to be an SFFloat object.
    case kSFTime:
        *value = static_cast<const SFFloat*>(operand)->value;
        return true;
    case kSFInt32:
        *value = static_cast<const SFInt32*>(operand)->value;
        return true;
    case kSFBool:
        *value = static_cast<const SFBool*>(operand)->value != 0;
        return true;
    default:
        std::cerr << "Error: " << what << " needs a number, not a " << operand->type_name()
                  << std::endl;
        return false;
    }
}

Field* keep_result(Field* result, const Field* self, const Field* operand)
{
    // An operator may return the very field it worked on. Handing that to the run state would tie
    // a variable's or constant's field to the end of the statement.
    if (result && result != self && result != operand)
        keep_value(result);
    return result;
}

// Constants

VsConstantNode::VsConstantNode(const char* literal)
{
    std::snprintf(text, text_size, "%s", literal);
    const bool is_true = std::strcmp(text, "TRUE") == 0 || std::strcmp(text, "true") == 0;
    // "FALSE" becomes 0 because atof finds no number in it, while "0x1F" becomes 31.
    value = new SFFloat(is_true ? 1 : std::atof(text));
}

VsConstantNode::~VsConstantNode()
{
    delete value;
}

Field* VsConstantNode::evaluate()
{
    return value;
}

VsStringConstantNode::VsStringConstantNode(SFString* v) : value(v) {}

VsStringConstantNode::~VsStringConstantNode()
{
    delete value;
}

Field* VsStringConstantNode::evaluate()
{
    return value;
}

// Operators

VsBinaryExprNode::VsBinaryExprNode(VsExprNode* l, const char* token, VsExprNode* r)
    : OperatorNode(l, token, r)
{
    // For a + b * c the product has depth 2 and the sum 3.
    const int below = std::max(expression_depth(left), expression_depth(right));
    depth = below + 1;
}

VsBinaryExprNode::~VsBinaryExprNode()
{
    delete_expression(left);
    delete_expression(right);
}

Field* VsBinaryExprNode::evaluate()
{
    // These come before the table search because = needs a variable to store into, not a left
    // value, and the unary operators use one operand.
    if (std::strcmp(op, "=") == 0)
        return assign();
    if (std::strcmp(op, "++") == 0)
        return step(kOpPreIncrement, kOpPostIncrement);
    if (std::strcmp(op, "--") == 0)
        return step(kOpPreDecrement, kOpPostDecrement);
    if (std::strcmp(op, "!") == 0) {
        Field* value = right ? right->evaluate() : nullptr;
        if (!value) {
            std::cerr << "Error: operator ! has no value to work on" << std::endl;
            return nullptr;
        }
        return keep_result(value->apply_operator(kOpNot, nullptr), value, nullptr);
    }
    for (const BinaryOperator& entry : kBinaryOperators) {
        if (std::strcmp(op, entry.text) != 0)
            continue;
        // Both sides are evaluated before the check, so the effects of the right side happen even
        // if the left has no value. A null right value is passed on to the field operator.
        Field* l = left ? left->evaluate() : nullptr;
        Field* r = right ? right->evaluate() : nullptr;
        if (!l) {
            std::cerr << "Error: operator " << op << " has no value to work on" << std::endl;
            return nullptr;
        }
        return keep_result(l->apply_operator(entry.op, r), l, r);
    }
    std::cout << "VsBinaryExprNode: Error: operator " << op << " not yet supported" << std::endl;
    return keep_value(new SFInt32(-1));
}

Field* VsBinaryExprNode::assign()
{
    auto* variable = dynamic_cast<VsVariableNode*>(left);
    if (!variable) {
        std::cerr << "Error: the left side of = is not a variable" << std::endl;
        return nullptr;
    }
    // Script::event_in looks for this mark after the call and then sends the field's event.
    variable->changed = 1;
    // The right side first: it may give the variable its first field.
    Field* value = right ? right->evaluate() : nullptr;
    // An existing field is written in place, so the variable keeps its field class and whatever
    // else points to the object sees the new value.
    if (Field* field = variable->get_field_p())
        return keep_result(field->apply_operator(kOpAssign, value), field, value);
    if (!value) {
        std::cerr << "Error: nothing to assign to " << variable->name << std::endl;
        return nullptr;
    }
    // The value may be a constant's or another variable's own field. Without a copy, x = 1
    // followed by x++ could change the literal itself.
    Field* copy = value->create_copy();
    if (!copy) {
        std::cerr << "Error: a " << value->type_name() << " cannot be assigned" << std::endl;
        return nullptr;
    }
    variable->field = copy;
    variable->owns_field = true;
    return variable->evaluate();
}

Field* VsBinaryExprNode::step(FieldOperator prefix, FieldOperator postfix)
{
    // A constant on the left marks the prefix form: ++i must arrive with a constant as left and i
    // as right, and i++ with i as left.
    const bool is_prefix = left && left->kind() == kVsExprConstant;
    VsExprNode* operand = is_prefix ? right : left;
    Field* value = operand ? operand->evaluate() : nullptr;
    if (!value) {
        std::cerr << "Error: operator " << op << " has no value to work on" << std::endl;
        return nullptr;
    }
    return keep_result(value->apply_operator(is_prefix ? prefix : postfix, nullptr), value,
                       nullptr);
}

// Calls

VsFunctionCallNode::~VsFunctionCallNode()
{
    for (VsExprNode* argument : arguments)
        delete_expression(argument);
}

void VsFunctionCallNode::add_argument(VsExprNode* argument)
{
    arguments.push_back(argument);
    // In f(a + b) the argument has depth 2 and the call 3. A null argument counts as 0 and leaves
    // the depth at 1 or more.
    depth = std::max(depth, expression_depth(argument) + 1);
}

Field* VsFunctionCallNode::argument_value(int i, const char* what)
{
    if (i >= static_cast<int>(arguments.size())) {
        std::cout << "Error: " << what << " needs " << i + 1 << " arguments, got "
                  << arguments.size() << std::endl;
        return nullptr;
    }
    return arguments[i] ? arguments[i]->evaluate() : nullptr;
}

bool VsFunctionCallNode::numeric_arguments(int count, const char* what, double* values)
{
    // The count is checked before anything is evaluated, so a call with too few arguments has no
    // side effects. Surplus arguments are not evaluated.
    if (count > static_cast<int>(arguments.size())) {
        std::cout << "Error: " << what << " needs " << count << " arguments, got "
                  << arguments.size() << std::endl;
        return false;
    }
    // Stops at the first failure with earlier entries already written, so callers must not use
    // values after false.
    for (int i = 0; i < count; i++)
        if (!numeric_value(argument_value(i, what), what, &values[i]))
            return false;
    return true;
}

Field* VsFunctionCallNode::evaluate()
{
    std::vector<Field*> values;
    values.reserve(arguments.size());
    // A failed argument stays as null in its place, so the later ones keep their positions. All
    // are evaluated even when there is no callee.
    for (VsExprNode* argument : arguments)
        values.push_back(argument ? argument->evaluate() : nullptr);
    if (!callee)
        return nullptr;
    return callee->call(static_cast<int>(values.size()), values.data());
}

// Array elements

VsArrayNode::VsArrayNode(VsSymbolNode* b) : VsVariableNode(*b), base(b) {}

VsArrayNode::~VsArrayNode()
{
    delete_expression(index);
}

Field* VsArrayNode::evaluate()
{
    // Always the variable's present field; a copy this node held retires.
    if (owns_field && field != base->get_field_p())
        retire_value(field);
    // Fetched on each evaluation because an assignment may have given the variable another field.
    // owns_field is cleared since this one belongs to the variable.
    field = base->get_field_p();
    owns_field = false;
    double position = 0;
    if (!numeric_value(index ? index->evaluate() : nullptr, "an array index", &position))
        return nullptr;
    if (!field || !is_list_type(field->type_id())) {
        std::cerr << "Error: " << name << " is no list of values" << std::endl;
        return nullptr;
    }
    auto* list = static_cast<MFField*>(field);
    // Compared as a double first: NaN and values beyond int fail here.
    if (!(position > -1 && position < list->size())) {
        std::cerr << "Error: index " << position << " outside " << name << " ("
                  << list->size() << " values)" << std::endl;
        return nullptr;
    }
    // The cast drops the fraction: in a list of three, 2.9 reads element 2 and -0.5 reads element
    // 0, while 3 and -1 were refused above. The result is the list's own element, so an operator
    // working in place changes the list.
    return list->element(static_cast<int>(position));
}
