// The script operators of the VRML 1.0 field classes. Only SFBool, SFLong
// and SFFloat compute; SFColor and SFRotation assign; every other
// class keeps the base, which reports the operator. An operand is converted
// before anything else happens, so its message comes first.

#include "vrml/v1/SFFields.h"

#include <cmath>
#include <cstdint>
#include <iostream>

namespace vrml1 {

namespace {

const char* const kOperatorTexts[] = {
    "-",  "!",  "~",  "prefix ++", "prefix --", "postfix ++", "postfix --", "=",  "+=",
    "-=", "*=", "/=", "%=",        "&=",        "|=",         "^=",         "<<=", ">>=",
    "==", "!=", "<",  "<=",        ">=",        ">",          "+",          "-",  "*",
    "/",  "%",  "&&", "||",        "&",         "|",          "^",          "<<", ">>",
};
static_assert(sizeof(kOperatorTexts) / sizeof(kOperatorTexts[0]) == kNrFieldOperators,
              "one text per operator");

int is_comparison(FieldOperator op)
{
    return op >= kOpEqual && op <= kOpGreater;
}

template <class T>
int compare(FieldOperator op, T v, T x)
{
    switch (op) {
    case kOpEqual:
        return x == v;
    case kOpNotEqual:
        return x != v;
    case kOpLess:
        return v < x;
    case kOpLessEqual:
        return v <= x;
    case kOpGreaterEqual:
        return v >= x;
    default:
        return v > x;
    }
}

void report_conversion_error(const Field* operand, const Field* field)
{
    std::cerr << "Error: trying to convert a " << operand->type_name() << " to a "
              << field->type_name() << std::endl;
}

// A failed sub-expression leaves a null operand: reported, and no result.
int operand_missing(FieldOperator op, const Field* field, const Field* operand)
{
    if (operand)
        return 0;
    std::cerr << "Error: called " << field_operator_text(op) << " on a " << field->type_name()
              << " without an operand" << std::endl;
    return 1;
}

// 32-bit two's-complement arithmetic without signed overflow.
int32_t wrap(uint32_t bits)
{
    return static_cast<int32_t>(bits);
}

}  // namespace

const char* field_operator_text(FieldOperator op)
{
    return kOperatorTexts[op];
}

void report_operator_error(FieldOperator op, const Field* field)
{
    std::cerr << "Error: operator " << field_operator_text(op) << " not implemented for "
              << field->type_name() << std::endl;
}

void report_operand_error(FieldOperator op, const Field* field, const Field* operand)
{
    std::cerr << "Error: called " << field_operator_text(op) << " on a " << field->type_name()
              << " and a " << operand->type_name() << std::endl;
}

Field* Field::apply_operator(FieldOperator op, const Field*)
{
    report_operator_error(op, this);
    return nullptr;
}

// SFBool

Field* SFBool::apply_operator(FieldOperator op, const Field* operand)
{
    switch (op) {
    case kOpNot:
    case kOpComplement:
        return new SFBool(value == 0);
    case kOpAssign:
        if (operand_missing(op, this, operand))
            return nullptr;
        switch (operand->type_id()) {
        case kSFBool:
            value = static_cast<const SFBool*>(operand)->value;
            break;
        case kSFFloat:
            value = static_cast<const SFFloat*>(operand)->value != 0;
            break;
        case kSFLong:
            value = static_cast<const SFLong*>(operand)->value != 0;
            break;
        default:
            report_operand_error(op, this, operand);
            break;
        }
        return this;
    case kOpEqual:
    case kOpNotEqual:
    case kOpLogicalAnd:
    case kOpLogicalOr:
    case kOpBitAnd:
    case kOpBitOr:
    case kOpBitXor:
        break;
    default:
        report_operator_error(op, this);
        return nullptr;
    }
    if (operand_missing(op, this, operand))
        return nullptr;
    if (operand->type_id() != kSFBool) {
        report_operand_error(op, this, operand);
        return nullptr;
    }
    const int o = static_cast<const SFBool*>(operand)->value;
    switch (op) {
    case kOpEqual:
        return new SFBool(value == o);
    case kOpNotEqual:
        return new SFBool(value != o);
    case kOpLogicalAnd:
        return new SFBool(value != 0 && o != 0);
    case kOpLogicalOr:
        return new SFBool(value != 0 || o != 0);
    case kOpBitAnd:
        return new SFBool(value & o);
    case kOpBitOr:
        return new SFBool(value | o);
    default:
        return new SFBool(value ^ o);
    }
}

// SFColor and SFRotation: "=" only.

Field* SFColor::apply_operator(FieldOperator op, const Field* operand)
{
    if (op != kOpAssign)
        return Field::apply_operator(op, operand);
    if (operand_missing(op, this, operand))
        return nullptr;
    if (operand->type_id() == kSFColor) {
        const SFColor* c = static_cast<const SFColor*>(operand);
        r = c->r;
        g = c->g;
        b = c->b;
    }
    else
        report_operand_error(op, this, operand);
    return this;
}

Field* SFRotation::apply_operator(FieldOperator op, const Field* operand)
{
    if (op != kOpAssign)
        return Field::apply_operator(op, operand);
    if (operand_missing(op, this, operand))
        return nullptr;
    if (operand->type_id() == kSFRotation) {
        axis = static_cast<const SFRotation*>(operand)->axis;
        angle = static_cast<const SFRotation*>(operand)->angle;
    }
    else
        report_operand_error(op, this, operand);
    return this;
}

// SFFloat

double SFFloat::operand_value(const Field* operand) const
{
    switch (operand->type_id()) {
    case kSFBool:
        return static_cast<const SFBool*>(operand)->value;
    case kSFFloat:
        return static_cast<const SFFloat*>(operand)->value;
    case kSFLong:
        return static_cast<const SFLong*>(operand)->value;
    default:
        report_conversion_error(operand, this);
        return -1;
    }
}

Field* SFFloat::apply_operator(FieldOperator op, const Field* operand)
{
    switch (op) {
    case kOpNegate:
        return new SFFloat(-value);
    case kOpNot:
        return new SFFloat(value == 0 ? 1 : 0);
    case kOpPreIncrement:
        value = value + 1;
        return this;
    case kOpPreDecrement:
        value = value - 1;
        return this;
    case kOpPostIncrement:
        value = value + 1;
        return new SFFloat(value - 1);
    case kOpPostDecrement:
        value = value - 1;
        return new SFFloat(value + 1);
    case kOpAssign:
    case kOpAddAssign:
    case kOpSubAssign:
    case kOpAdd:
    case kOpSubtract:
    case kOpMultiply:
    case kOpDivide:
        break;
    default:
        if (is_comparison(op))
            break;
        report_operator_error(op, this);
        return nullptr;
    }
    if (operand_missing(op, this, operand))
        return nullptr;
    const double x = operand_value(operand);
    switch (op) {
    case kOpAssign:
        value = x;
        return this;
    case kOpAddAssign:
        value = x + value;
        return this;
    case kOpSubAssign:
        value = value - x;
        return this;
    case kOpAdd:
        return new SFFloat(value + x);
    case kOpSubtract:
        return new SFFloat(value - x);
    case kOpMultiply:
        return new SFFloat(value * x);
    case kOpDivide:
        return new SFFloat(value / x);
    default:
        return new SFBool(compare(op, value, x));
    }
}

// SFLong

int32_t SFLong::operand_value(const Field* operand) const
{
    switch (operand->type_id()) {
    case kSFBool:
        return static_cast<const SFBool*>(operand)->value;
    case kSFLong:
        return static_cast<const SFLong*>(operand)->value;
    case kSFFloat: {
        // Truncated toward zero; beyond the int32 range it saturates and a
        // NaN counts as 0, where a plain conversion has no defined result.
        const double x = static_cast<const SFFloat*>(operand)->value;
        if (std::isnan(x))
            return 0;
        if (x <= INT32_MIN)
            return INT32_MIN;
        if (x >= INT32_MAX)
            return INT32_MAX;
        return static_cast<int32_t>(x);
    }
    default:
        report_conversion_error(operand, this);
        return -1;
    }
}

Field* SFLong::apply_operator(FieldOperator op, const Field* operand)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    switch (op) {
    case kOpNegate:
        return new SFLong(wrap(0u - bits));
    case kOpNot:
        return new SFBool(value == 0);
    case kOpComplement:
        return new SFLong(~value);
    case kOpPreIncrement:
        value = wrap(bits + 1u);
        return new SFLong(value);
    case kOpPreDecrement:
        value = wrap(bits - 1u);
        return new SFLong(value);
    case kOpPostIncrement:
        value = wrap(bits + 1u);
        return new SFLong(wrap(bits));
    case kOpPostDecrement:
        value = wrap(bits - 1u);
        return new SFLong(wrap(bits));
    case kOpAssign:
    case kOpAdd:
    case kOpSubtract:
    case kOpMultiply:
    case kOpDivide:
        break;
    default:
        if (is_comparison(op))
            break;
        report_operator_error(op, this);
        return nullptr;
    }
    if (operand_missing(op, this, operand))
        return nullptr;
    const int32_t x = operand_value(operand);
    const uint32_t x_bits = static_cast<uint32_t>(x);
    switch (op) {
    case kOpAssign:
        value = x;
        return this;
    case kOpAdd:
        return new SFLong(wrap(bits + x_bits));
    case kOpSubtract:
        return new SFLong(wrap(bits - x_bits));
    case kOpMultiply:
        return new SFLong(wrap(bits * x_bits));
    case kOpDivide:
        if (x == 0 || (value == INT32_MIN && x == -1)) {
            std::cerr << "Error: operator / has no SFLong result for " << value << " / " << x
                      << std::endl;
            return nullptr;
        }
        return new SFLong(value / x);
    default:
        return new SFBool(compare(op, value, x));
    }
}

}  // namespace vrml1
