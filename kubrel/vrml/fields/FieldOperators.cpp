// The script operators of the field classes (rules shared with the VRML 1.0
// family). Only SFBool, SFInt32 and SFFloat (with SFTime) compute; SFColor
// and SFRotation assign; every other class keeps the base, which reports the
// operator.

#include "vrml/fields/SFFields.h"
#include "vrml/fields/field_operator_rules.h"

#include <iostream>

namespace {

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
};

namespace rules = field_operator_rules;

}  // namespace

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
