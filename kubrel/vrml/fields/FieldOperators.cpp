// The script operators of the field classes (rules shared with the VRML 1.0
// family). Only SFBool, SFInt32 and SFFloat (with SFTime) compute; SFColor
// and SFRotation assign; every other class keeps the base, which reports the
// operator.

#include "vrml/fields/SFFields.h"
#include "vrml/v1/field_operator_rules.h"

#include <iostream>

namespace {

const char* const kOperatorTexts[] = {
    "-",  "!",  "~",  "prefix ++", "prefix --", "postfix ++", "postfix --", "=",  "+=",
    "-=", "*=", "/=", "%=",        "&=",        "|=",         "^=",         "<<=", ">>=",
    "==", "!=", "<",  "<=",        ">=",        ">",          "+",          "-",  "*",
    "/",  "%",  "&&", "||",        "&",         "|",          "^",          "<<", ">>",
};
static_assert(sizeof(kOperatorTexts) / sizeof(kOperatorTexts[0]) == kNrFieldOperators,
              "one text per operator");

// The VRML 2.0 family as the shared operator rules see it.
struct Vrml2Fields {
    using Field = ::Field;
    using SFBool = ::SFBool;
    using SFFloat = ::SFFloat;
    using SFInt = SFInt32;
    using Op = FieldOperator;
    static constexpr int kBool = kSFBool;
    static constexpr int kFloat = kSFFloat;
    static constexpr int kTime = kSFTime;
    static constexpr int kInt = kSFInt32;
    static const char* text(Op op) { return field_operator_text(op); }
    static void report_operator_error(Op op, const Field* field) { ::report_operator_error(op, field); }
    static void report_operand_error(Op op, const Field* field, const Field* operand)
    {
        ::report_operand_error(op, field, operand);
    }
};

namespace rules = field_operator_rules;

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
    return rules::bool_operator<Vrml2Fields>(this, op, operand);
}

// SFColor and SFRotation: "=" only.

Field* SFColor::apply_operator(FieldOperator op, const Field* operand)
{
    return rules::assign_operator<Vrml2Fields>(this, op, operand, kSFColor,
                                               [this](const SFColor* c) { set_value(c); });
}

Field* SFRotation::apply_operator(FieldOperator op, const Field* operand)
{
    return rules::assign_operator<Vrml2Fields>(this, op, operand, kSFRotation,
                                               [this](const SFRotation* r) { set_value(r); });
}

// SFFloat and SFTime

double SFFloat::operand_value(const Field* operand) const
{
    return rules::float_operand_value<Vrml2Fields>(this, operand);
}

Field* SFFloat::apply_operator(FieldOperator op, const Field* operand)
{
    return rules::float_operator<Vrml2Fields>(this, op, operand);
}

// SFInt32

int32_t SFInt32::operand_value(const Field* operand) const
{
    return rules::int_operand_value<Vrml2Fields>(this, operand);
}

Field* SFInt32::apply_operator(FieldOperator op, const Field* operand)
{
    return rules::int_operator<Vrml2Fields>(this, op, operand);
}
