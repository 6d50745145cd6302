/*
 * Evaluates one script operator on a field and an optional operand. The bool, float and integer
 * functions share one path: operators without an operand are answered first, unsupported ones are
 * reported and give null, then a missing operand is reported, and only then is the operand read
 * and the result computed. The second switch in each relies on the first having let through only
 * the operators it handles, so a new operator must be added to both.
 */
#pragma once
// The script operators of the single-valued fields, written once for both
// VRML field families. A family describes itself in a traits struct:
//
//   Field, SFBool, SFFloat, SFInt     its classes
//   Op                                the operator enum (fixed order)
//   kBool, kFloat, kTime, kInt        its type ids (kTime -1 where none)
//
// Only SFBool, the integer class and SFFloat compute; SFColor and
// SFRotation assign. An operand is converted before anything else happens,
// so its message comes first. Results are new fields the caller owns, or the
// field itself for assignments and SFFloat's prefix steps.

#include "vrml/fields/field_operators.h"

#include <cmath>
#include <cstdint>
#include <iostream>

namespace field_operator_rules {

// Relies on the comparisons standing together in the enum, from kOpEqual to kOpGreater.
template <class Op>
bool is_comparison(Op op)
{
    return op >= Op::kOpEqual && op <= Op::kOpGreater;
}

// v is the field's own value and x the operand, so 2 < 3 arrives as v = 2, x = 3. Anything not
// listed counts as "greater than", so callers check is_comparison first. With a NaN on either side
// only "not equal" holds.
template <class Op, class V>
int compare(Op op, V v, V x)
{
    switch (op) {
    case Op::kOpEqual:
        return x == v;
    case Op::kOpNotEqual:
        return x != v;
    case Op::kOpLess:
        return v < x;
    case Op::kOpLessEqual:
        return v <= x;
    case Op::kOpGreaterEqual:
        return v >= x;
    default:
        return v > x;
    }
}

template <class F>
void report_conversion_error(const F* operand, const F* field)
{
    std::cerr << "Error: trying to convert a " << operand->type_name() << " to a "
              << field->type_name() << std::endl;
}

// A failed sub-expression leaves a null operand: reported, and no result.
template <class T>
bool operand_missing(typename T::Op op, const typename T::Field* field,
                     const typename T::Field* operand)
{
    // Callers must test this before using the operand, whose type_id is read without a further
    // check.
    if (operand)
        return false;
    std::cerr << "Error: called " << vrml_fields::field_operator_text(op) << " on a " << field->type_name()
              << " without an operand" << std::endl;
    return true;
}

// 32-bit two's-complement arithmetic without signed overflow.
inline int32_t wrap(uint32_t bits)
{
    // Callers compute in unsigned, where overflow is defined as modulo 2^32; 2147483647 + 1
    // becomes the bits of -2147483648.
    return static_cast<int32_t>(bits);
}

// Assignment converts numbers to a truth value, while the binary operators accept only another
// SFBool.
template <class T>
typename T::Field* bool_operator(typename T::SFBool* self, typename T::Op op,
                                 const typename T::Field* operand)
{
    using Op = typename T::Op;
    using SFBool = typename T::SFBool;
    switch (op) {
    case Op::kOpNot:
    case Op::kOpComplement:
        // Complement is treated as logical not, so the result is 0 or 1 and not the inverted bits
        // of the value.
        return new SFBool(self->value == 0);
    case Op::kOpAssign: {
        if (operand_missing<T>(op, self, operand))
            return nullptr;
        int id = operand->type_id();
        if (id == T::kBool)
            self->value = static_cast<const SFBool*>(operand)->value;
        else if (id == T::kFloat || id == T::kTime)
            self->value = static_cast<const typename T::SFFloat*>(operand)->value != 0;
        else if (id == T::kInt)
            self->value = static_cast<const typename T::SFInt*>(operand)->value != 0;
        else
            vrml_fields::print_operand_error<typename T::Field>(op, self, operand);
        // Self is returned even after an operand error; the message is printed and the value stays
        // as it was.
        return self;
    }
    case Op::kOpEqual:
    case Op::kOpNotEqual:
    case Op::kOpLogicalAnd:
    case Op::kOpLogicalOr:
    case Op::kOpBitAnd:
    case Op::kOpBitOr:
    case Op::kOpBitXor:
        break;
    default:
        vrml_fields::print_operator_error<typename T::Field>(op, self);
        return nullptr;
    }
    if (operand_missing<T>(op, self, operand))
        return nullptr;
    // Checked before the cast below, which is valid only for an SFBool operand.
    if (operand->type_id() != T::kBool) {
        vrml_fields::print_operand_error<typename T::Field>(op, self, operand);
        return nullptr;
    }
    const int v = self->value;
    const int o = static_cast<const SFBool*>(operand)->value;
    switch (op) {
    case Op::kOpEqual:
        return new SFBool(v == o);
    case Op::kOpNotEqual:
        return new SFBool(v != o);
    // Both operands are already evaluated fields here, so there is no short circuit.
    case Op::kOpLogicalAnd:
        return new SFBool(v != 0 && o != 0);
    case Op::kOpLogicalOr:
        return new SFBool(v != 0 || o != 0);
    // The bit operators work on the stored integers; they agree with the logical ones when both
    // values are 0 or 1.
    case Op::kOpBitAnd:
        return new SFBool(v & o);
    case Op::kOpBitOr:
        return new SFBool(v | o);
    // Only kOpBitXor is left, since the first switch let seven operators through and six are
    // handled above.
    default:
        return new SFBool(v ^ o);
    }
}

// "=" from a field of the same class only; copy(source) takes its value.
template <class T, class Self, class Copy>
typename T::Field* assign_operator(Self* self, typename T::Op op, const typename T::Field* operand,
                                   int own_id, Copy copy)
{
    // Every other operator is refused before the operand is looked at, so a null operand matters
    // only for "=".
    if (op != T::Op::kOpAssign) {
        vrml_fields::print_operator_error<typename T::Field>(op, self);
        return nullptr;
    }
    if (operand_missing<T>(op, self, operand))
        return nullptr;
    // The matching type id is what makes the cast to Self valid. On a mismatch the value is kept
    // and self is still returned.
    if (operand->type_id() == own_id)
        copy(static_cast<const Self*>(operand));
    else
        vrml_fields::print_operand_error<typename T::Field>(op, self, operand);
    return self;
}

// SFBool, SFFloat (and SFTime) and the integer class count as numbers; any
// other operand is reported and counts as -1.
template <class T>
double float_operand_value(const typename T::SFFloat* self, const typename T::Field* operand)
{
    int id = operand->type_id();
    if (id == T::kBool)
        return static_cast<const typename T::SFBool*>(operand)->value;
    if (id == T::kFloat || id == T::kTime)
        return static_cast<const typename T::SFFloat*>(operand)->value;
    if (id == T::kInt)
        return static_cast<const typename T::SFInt*>(operand)->value;
    // The caller gets no failure signal and goes on computing with -1: adding an SFColor to 5
    // prints the message and yields 4.
    report_conversion_error(operand, static_cast<const typename T::Field*>(self));
    return -1;
}

// Computed results are plain SFFloat fields, also when self is an SFTime; only assignments and
// prefix steps keep the field itself.
template <class T>
typename T::Field* float_operator(typename T::SFFloat* self, typename T::Op op,
                                  const typename T::Field* operand)
{
    using Op = typename T::Op;
    using SFFloat = typename T::SFFloat;
    // A reference, so the steps and assignments below change the field directly.
    double& value = self->value;
    switch (op) {
    case Op::kOpNegate:
        return new SFFloat(-value);
    case Op::kOpNot:
        return new SFFloat(value == 0 ? 1 : 0);
    case Op::kOpPreIncrement:
        value = value + 1;
        return self;
    case Op::kOpPreDecrement:
        value = value - 1;
        return self;
    case Op::kOpPostIncrement:
        value = value + 1;
        // The old value is derived by undoing the step: 2.5 is stored as 3.5 and the new field
        // holds 2.5.
        return new SFFloat(value - 1);
    case Op::kOpPostDecrement:
        value = value - 1;
        return new SFFloat(value + 1);
    case Op::kOpAssign:
    case Op::kOpAddAssign:
    case Op::kOpSubAssign:
    case Op::kOpAdd:
    case Op::kOpSubtract:
    case Op::kOpMultiply:
    case Op::kOpDivide:
        break;
    default:
        // Comparisons are admitted as a range here; what remains, such as "*=", "%" and the bit
        // operators, is reported.
        if (is_comparison(op))
            break;
        vrml_fields::print_operator_error<typename T::Field>(op, self);
        return nullptr;
    }
    if (operand_missing<T>(op, self, operand))
        return nullptr;
    // Taken as a copy before anything is written, so a field can be its own operand: f -= f gives
    // 0 for a finite f.
    const double x = self->operand_value(operand);
    switch (op) {
    case Op::kOpAssign:
        value = x;
        return self;
    case Op::kOpAddAssign:
        value = x + value;
        return self;
    case Op::kOpSubAssign:
        value = value - x;
        return self;
    case Op::kOpAdd:
        return new SFFloat(value + x);
    case Op::kOpSubtract:
        return new SFFloat(value - x);
    case Op::kOpMultiply:
        return new SFFloat(value * x);
    case Op::kOpDivide:
        // A zero divisor is not reported as it is for integers; with IEEE doubles the result is an
        // infinity, or NaN for 0 / 0.
        return new SFFloat(value / x);
    default:
        return new typename T::SFBool(compare(op, value, x));
    }
}

// SFBool and the integer class as they are, SFFloat (and SFTime) truncated
// toward zero, saturating at the int32 ends, NaN as 0 (a plain conversion
// has no defined result there); any other operand is reported and counts
// as -1.
template <class T>
int32_t int_operand_value(const typename T::SFInt* self, const typename T::Field* operand)
{
    int id = operand->type_id();
    if (id == T::kBool)
        return static_cast<const typename T::SFBool*>(operand)->value;
    if (id == T::kInt)
        return static_cast<const typename T::SFInt*>(operand)->value;
    if (id == T::kFloat || id == T::kTime) {
        const double x = static_cast<const typename T::SFFloat*>(operand)->value;
        // Must come first: a NaN fails both range tests below and would reach the cast.
        if (std::isnan(x))
            return 0;
        // These two tests keep the cast within the int32 range: -1e10 gives -2147483648 and 1e10
        // gives 2147483647, while 2.9 passes through to 2 and -2.9 to -2.
        if (x <= INT32_MIN)
            return INT32_MIN;
        if (x >= INT32_MAX)
            return INT32_MAX;
        return static_cast<int32_t>(x);
    }
    report_conversion_error(operand, static_cast<const typename T::Field*>(self));
    return -1;
}

template <class T>
typename T::Field* int_operator(typename T::SFInt* self, typename T::Op op,
                                const typename T::Field* operand)
{
    using Op = typename T::Op;
    using SFInt = typename T::SFInt;
    int32_t& value = self->value;
    // A snapshot of the value before any change; the steps and the wrapping arithmetic all start
    // from it.
    const uint32_t bits = static_cast<uint32_t>(value);
    switch (op) {
    case Op::kOpNegate:
        // Negating -2147483648 wraps back to the same value.
        return new SFInt(wrap(0u - bits));
    case Op::kOpNot:
        return new typename T::SFBool(value == 0);
    case Op::kOpComplement:
        return new SFInt(~value);
    case Op::kOpPreIncrement:
        value = wrap(bits + 1u);
        // Unlike SFFloat's prefix steps, this returns a new field with the stepped value, so
        // changing the result does not change self.
        return new SFInt(value);
    case Op::kOpPreDecrement:
        value = wrap(bits - 1u);
        return new SFInt(value);
    case Op::kOpPostIncrement:
        value = wrap(bits + 1u);
        // The snapshot still holds the value from before the step: 7 becomes 8 in the field and 7
        // is returned.
        return new SFInt(wrap(bits));
    case Op::kOpPostDecrement:
        value = wrap(bits - 1u);
        return new SFInt(wrap(bits));
    case Op::kOpAssign:
    case Op::kOpAdd:
    case Op::kOpSubtract:
    case Op::kOpMultiply:
    case Op::kOpDivide:
        break;
    // The compound assignments, "+=" and "-=" included, end here as not implemented, although
    // SFFloat has those two.
    default:
        if (is_comparison(op))
            break;
        vrml_fields::print_operator_error<typename T::Field>(op, self);
        return nullptr;
    }
    if (operand_missing<T>(op, self, operand))
        return nullptr;
    // Converted once, before any write. A float operand arrives truncated, so 5 + 2.9 computes 5 +
    // 2.
    const int32_t x = self->operand_value(operand);
    const uint32_t x_bits = static_cast<uint32_t>(x);
    switch (op) {
    case Op::kOpAssign:
        value = x;
        return self;
    case Op::kOpAdd:
        return new SFInt(wrap(bits + x_bits));
    case Op::kOpSubtract:
        return new SFInt(wrap(bits - x_bits));
    case Op::kOpMultiply:
        // The low 32 bits of a product are the same for signed and unsigned factors, so -2 * 3
        // gives -6, and 65536 * 65536 wraps to 0.
        return new SFInt(wrap(bits * x_bits));
    case Op::kOpDivide:
        // C++ defines neither case: division by zero, and -2147483648 / -1, whose result
        // 2147483648 does not fit in int32. Both are reported and give null.
        if (x == 0 || (value == INT32_MIN && x == -1)) {
            std::cerr << "Error: operator / has no " << self->type_name() << " result for "
                      << value << " / " << x << std::endl;
            return nullptr;
        }
        // Truncates toward zero, so -7 / 2 gives -3.
        return new SFInt(value / x);
    // Only comparisons remain; they are made on the converted integer, so 2 == 2.9 is true here
    // but false with the SFFloat on the left.
    default:
        return new typename T::SFBool(compare(op, value, x));
    }
}

}  // namespace field_operator_rules
