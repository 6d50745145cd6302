#include "vrml/script/VsExprNodes.h"

#include "file/Tokenfile.h"
#include "vrml/MFFields.h"
#include "vrml/script/VsRunState.h"
#include "vrml/script/VsStatements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

// Operators that map straight onto one field operator of the left value.
struct BinaryOperator {
    const char* text;
    FieldOperator op;
};
const BinaryOperator kBinaryOperators[] = {
    {"+", kOpAdd},       {"-", kOpSubtract}, {"+=", kOpAddAssign}, {"-=", kOpSubAssign},
    {"*", kOpMultiply},  {"/", kOpDivide},   {"==", kOpEqual},     {"<", kOpLess},
    {">", kOpGreater},
};

bool is_shared_symbol(const VsExprNode* e)
{
    const int k = e->kind();
    return k == kVsExprSymbol || k == kVsExprFunction || k == kVsExprVariable;
}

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

// The element class of a list type (MFTime holds SFFloat elements too).
int element_type(int list_type)
{
    return list_type == kMFTime ? kSFTime : list_type - 1;
}

bool is_number_type(int type_id)
{
    return type_id == kSFBool || type_id == kSFFloat || type_id == kSFTime || type_id == kSFInt32;
}

// A new element of the list's class holding the value: a copy of the same
// class, or a converted number; null after a message otherwise.
Field* list_element(int list_type, const Field* value)
{
    if (!value) {
        std::cout << "Error: constructor for " << field_type_name(list_type)
                  << " got an argument without a value" << std::endl;
        return nullptr;
    }
    const int wanted = element_type(list_type);
    const int have = value->type_id();
    const bool floats = (wanted == kSFFloat || wanted == kSFTime) &&
                        (have == kSFFloat || have == kSFTime);
    if (have == wanted || floats) {
        Field* element = new_field_of_type(wanted);
        element->set_value(value);
        return element;
    }
    if (is_number_type(wanted) && is_number_type(have)) {
        Field* element = new_field_of_type(wanted);
        element->apply_operator(kOpAssign, value);
        return element;
    }
    std::cout << "Error: constructor for " << field_type_name(list_type) << " cannot hold a "
              << value->type_name() << std::endl;
    return nullptr;
}

}  // namespace

void delete_expression(VsExprNode* expression)
{
    if (expression && !is_shared_symbol(expression))
        delete expression;
}

int expression_depth(const VsExprNode* expression)
{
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
    if (result && result != self && result != operand)
        keep_value(result);
    return result;
}

// Constants

VsConstantNode::VsConstantNode(const char* literal)
{
    std::snprintf(text, text_size, "%s", literal);
    const bool is_true = std::strcmp(text, "TRUE") == 0 || std::strcmp(text, "true") == 0;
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
    : left(l), right(r)
{
    std::snprintf(op, sizeof op, "%s", token);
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
    variable->changed = 1;
    // The right side first: it may give the variable its first field.
    Field* value = right ? right->evaluate() : nullptr;
    if (Field* field = variable->get_field_p())
        return keep_result(field->apply_operator(kOpAssign, value), field, value);
    if (!value) {
        std::cerr << "Error: nothing to assign to " << variable->name << std::endl;
        return nullptr;
    }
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
    if (count > static_cast<int>(arguments.size())) {
        std::cout << "Error: " << what << " needs " << count << " arguments, got "
                  << arguments.size() << std::endl;
        return false;
    }
    for (int i = 0; i < count; i++)
        if (!numeric_value(argument_value(i, what), what, &values[i]))
            return false;
    return true;
}

Field* VsFunctionCallNode::evaluate()
{
    std::vector<Field*> values;
    values.reserve(arguments.size());
    for (VsExprNode* argument : arguments)
        values.push_back(argument ? argument->evaluate() : nullptr);
    if (!callee)
        return nullptr;
    return callee->call(static_cast<int>(values.size()), values.data());
}

// Constructors

void VsConstructorNode::read_constructor_type(Tokenfile& file)
{
    static const int kConstructible[] = {kSFColor,    kMFColor,   kMFFloat,  kSFImage, kMFInt32,
                                         kSFNode,     kMFNode,    kSFRotation, kMFRotation,
                                         kSFString,   kMFString,  kSFVec2f,  kMFVec2f,
                                         kSFVec3f,    kMFVec3f};
    char token[Tokenfile::token_size];
    file.get_token(token, 0);
    for (int id : kConstructible) {
        // The string class is spelled "String" here.
        const char* name = id == kSFString ? "String" : field_type_name(id);
        if (std::strcmp(token, name) == 0) {
            type_id = id;
            return;
        }
    }
    file.report_location(0);
    std::cout << "constructor for type [" << token << "] is not available" << std::endl;
}

Field* VsConstructorNode::evaluate()
{
    const char* what = type_id < 0 ? "constructor" : field_type_name(type_id);
    double v[4];
    Field* made = nullptr;
    switch (type_id) {
    case kSFColor:
        if (!numeric_arguments(3, what, v))
            return nullptr;
        made = new SFColor(static_cast<float>(v[0]), static_cast<float>(v[1]),
                           static_cast<float>(v[2]));
        break;
    case kSFRotation:
        if (!numeric_arguments(4, what, v))
            return nullptr;
        made = new SFRotation(v[0], v[1], v[2], v[3]);
        break;
    case kSFVec2f:
        if (!numeric_arguments(2, what, v))
            return nullptr;
        made = new SFVec2f(v[0], v[1]);
        break;
    case kSFVec3f:
        if (!numeric_arguments(3, what, v))
            return nullptr;
        made = new SFVec3f(v[0], v[1], v[2]);
        break;
    case kSFImage:
        for (int i = 0; i < 4; i++)
            argument_value(i, what);
        made = new SFImage;
        break;
    case kSFString:
        made = build_string();
        break;
    case kSFNode:
    case kMFNode:
        made = build_nodes();
        break;
    default:
        if (is_list_type(type_id)) {
            made = build_list();
            break;
        }
        std::cout << "VsConstructorNode::evaluate: Runtime error: unsupported constructor"
                  << std::endl;
        return nullptr;
    }
    return keep_value(made);
}

Field* VsConstructorNode::build_list()
{
    std::unique_ptr<MFField> list(static_cast<MFField*>(new_field_of_type(type_id)));
    for (VsExprNode* argument : arguments) {
        Field* value = argument ? argument->evaluate() : nullptr;
        if (Field* element = list_element(type_id, value))
            list->elements.push_back(element);
    }
    return list.release();
}

Field* VsConstructorNode::build_string()
{
    Field* value = argument_value(0, "String");
    if (!value) {
        std::cout << "Error: String has no value to convert" << std::endl;
        return nullptr;
    }
    char text[64];
    switch (value->type_id()) {
    case kSFFloat:
    case kSFTime:
        std::snprintf(text, sizeof text, "%f", static_cast<const SFFloat*>(value)->value);
        return new SFString(text);
    case kSFInt32:
        std::snprintf(text, sizeof text, "%d", static_cast<const SFInt32*>(value)->value);
        return new SFString(text);
    case kSFString:
        return new SFString(static_cast<const SFString*>(value)->value.c_str());
    default: {
        // Other values as their text, without the blanks around it.
        std::string t = value->text();
        const size_t first = t.find_first_not_of(' ');
        const size_t last = t.find_last_not_of(' ');
        return new SFString(first == std::string::npos ? "" : t.substr(first, last - first + 1).c_str());
    }
    }
}

Field* VsConstructorNode::build_nodes()
{
    const char* what = field_type_name(type_id);
    std::vector<const SFString*> texts;
    const int wanted = type_id == kSFNode ? 1 : static_cast<int>(arguments.size());
    for (int i = 0; i < wanted; i++) {
        Field* value = argument_value(i, what);
        if (!value || value->type_id() != kSFString) {
            std::cout << "Error: " << what << " needs the text of a node" << std::endl;
            return nullptr;
        }
        texts.push_back(static_cast<const SFString*>(value));
    }
    if (type_id == kSFNode) {
        auto* node = new SFNode;
        node->node_text = texts[0]->value;
        return node;
    }
    auto* nodes = new MFNode;
    for (const SFString* text : texts) {
        auto* element = new SFNode;
        element->node_text = text->value;
        nodes->append(element);
    }
    return nodes;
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
    return list->elements[static_cast<int>(position)];
}
