#pragma once
// VrmlScript expression trees. Evaluating a tree yields a Field* that the
// caller does not own: a variable's or node's field, a constant's own value,
// or a value made by an operator, a constructor or a Math call, which the
// run state keeps until the enclosing statement ends (VsRunState.h). A null
// value means the expression failed; its message has been written.
//
// Trees own their operands except symbols (variables, parameters, functions,
// a Script's field entries), which belong to their tables.

#include "vrml/fields/Field.h"
#include "vrml/fields/VsSymbolTable.h"

#include <string>
#include <vector>

class Tokenfile;
class VsFunctionNode;
class SFFloat;
class SFString;

// Expression kinds as VsExprNode::kind returns them.
enum VsExprKind {
    kVsExprBinary = 0,
    kVsExprConstant = 1,
    kVsExprStringConstant = 2,
    kVsExprSymbol = 3,
    kVsExprFunction = 4,
    kVsExprFunctionCall = 5,
    kVsExprConstructor = 6,
    kVsExprMathCall = 7,
    kVsExprBrowserCall = 8,
    kVsExprVariable = 9,
    kVsExprArray = 10,
};

// Deletes an expression unless it is a shared symbol; null is allowed.
void delete_expression(VsExprNode* expression);

// Levels of the tree below and including the node (1 for a leaf), as the
// parser recorded them.
int expression_depth(const VsExprNode* expression);

// Whether the type id names a multi-valued field class.
bool is_list_type(int type_id);

// The number an operand stands for: SFFloat, SFTime, SFInt32 and SFBool
// convert. Anything else (or null) writes a message naming what, and
// returns false.
bool numeric_value(const Field* operand, const char* what, double* value);

// A number or TRUE/true (1); every other text is atof's value.
class VsConstantNode : public VsExprNode
{
public:
    static const int text_size = 64;
    SFFloat* value;  // owned; the same object on every evaluation
    char text[text_size];

    explicit VsConstantNode(const char* text);
    ~VsConstantNode() override;
    VsConstantNode(const VsConstantNode&) = delete;
    VsConstantNode& operator=(const VsConstantNode&) = delete;
    Field* evaluate() override;
    int kind() const override { return kVsExprConstant; }
};

class VsStringConstantNode : public VsExprNode
{
public:
    SFString* value;  // owned

    explicit VsStringConstantNode(SFString* value);
    ~VsStringConstantNode() override;
    VsStringConstantNode(const VsStringConstantNode&) = delete;
    VsStringConstantNode& operator=(const VsStringConstantNode&) = delete;
    Field* evaluate() override;
    int kind() const override { return kVsExprStringConstant; }
};

class VsBinaryExprNode : public vrml_symbols::OperatorNode<VsSymbols>
{
public:
    int depth;

    VsBinaryExprNode(VsExprNode* left, const char* op, VsExprNode* right);
    ~VsBinaryExprNode() override;
    Field* evaluate() override;

private:
    Field* assign();
    Field* step(FieldOperator prefix, FieldOperator postfix);
};

// A call of a script function with its argument expressions.
class VsFunctionCallNode : public VsExprNode
{
public:
    VsFunctionNode* callee = nullptr;  // not owned; null for the subclasses
    std::vector<VsExprNode*> arguments;  // owned; an entry may be null
    int depth = 1;

    VsFunctionCallNode() = default;
    explicit VsFunctionCallNode(VsFunctionNode* callee) : callee(callee) {}
    ~VsFunctionCallNode() override;
    VsFunctionCallNode(const VsFunctionCallNode&) = delete;
    VsFunctionCallNode& operator=(const VsFunctionCallNode&) = delete;
    Field* evaluate() override;
    int kind() const override { return kVsExprFunctionCall; }

    void add_argument(VsExprNode* argument);
    // The value of argument i; null (with a message) when there is none.
    Field* argument_value(int i, const char* what);
    // The numbers of arguments 0 to count-1 into values; false after a
    // message when one is missing or no number.
    bool numeric_arguments(int count, const char* what, double* values);
};

// "new <Type>(...)": builds a new value on every evaluation.
class VsConstructorNode : public VsFunctionCallNode
{
public:
    int type_id = -1;  // the class to build; -1 when the type was refused

    Field* evaluate() override;
    int kind() const override { return kVsExprConstructor; }
    // Reads the type token; an unavailable type is reported and leaves -1.
    void read_constructor_type(Tokenfile& file);

private:
    Field* build_list();
    Field* build_string();
    Field* build_nodes();
};

// "<variable>[<index>]": an element of a multi-valued field, read at the
// variable's present value.
class VsArrayNode : public VsVariableNode
{
public:
    VsExprNode* index = nullptr;  // owned
    VsSymbolNode* base;           // not owned
    int depth = 1;

    explicit VsArrayNode(VsSymbolNode* base);
    ~VsArrayNode() override;
    Field* evaluate() override;
    int kind() const override { return kVsExprArray; }
};

// A new value made by evaluation goes to the run state: any result that is
// neither of the fields the operator worked on.
Field* keep_result(Field* result, const Field* self, const Field* operand);
