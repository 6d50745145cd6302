#pragma once
// The script operators of both languages' fields, and their messages.

#include <iostream>

namespace vrml_fields {

// The script operators in their fixed order; the names after kOp give the
// operator text that messages print (field_operator_text).
enum FieldOperator {
    // No operand.
    kOpNegate,       // "-"
    kOpNot,          // "!"
    kOpComplement,   // "~"
    kOpPreIncrement, // "prefix ++"
    kOpPreDecrement, // "prefix --"
    kOpPostIncrement,// "postfix ++"
    kOpPostDecrement,// "postfix --"
    // Assignments.
    kOpAssign,       // "="
    kOpAddAssign,    // "+="
    kOpSubAssign,    // "-="
    kOpMulAssign,    // "*="
    kOpDivAssign,    // "/="
    kOpModAssign,    // "%="
    kOpAndAssign,    // "&="
    kOpOrAssign,     // "|="
    kOpXorAssign,    // "^="
    kOpShlAssign,    // "<<="
    kOpShrAssign,    // ">>="
    // Comparisons.
    kOpEqual,        // "=="
    kOpNotEqual,     // "!="
    kOpLess,         // "<"
    kOpLessEqual,    // "<="
    kOpGreaterEqual, // ">="
    kOpGreater,      // ">"
    // Arithmetic and logic.
    kOpAdd,          // "+"
    kOpSubtract,     // "-"
    kOpMultiply,     // "*"
    kOpDivide,       // "/"
    kOpModulo,       // "%"
    kOpLogicalAnd,   // "&&"
    kOpLogicalOr,    // "||"
    kOpBitAnd,       // "&"
    kOpBitOr,        // "|"
    kOpBitXor,       // "^"
    kOpShiftLeft,    // "<<"
    kOpShiftRight,   // ">>"
};
const int kNrFieldOperators = 36;

// The operator's text as messages print it.
const char* field_operator_text(FieldOperator op);

// "Error: operator <text> not implemented for <type name>" on standard error.
template <class Field>
void print_operator_error(FieldOperator op, const Field* field)
{
    std::cerr << "Error: operator " << field_operator_text(op) << " not implemented for "
              << field->type_name() << std::endl;
}

// "Error: called <text> on a <type name> and a <operand type name>" on
// standard error.
template <class Field>
void print_operand_error(FieldOperator op, const Field* field, const Field* operand)
{
    std::cerr << "Error: called " << field_operator_text(op) << " on a " << field->type_name()
              << " and a " << operand->type_name() << std::endl;
}

}  // namespace vrml_fields
