// The script operators of the VRML 1.0 field classes (rules shared with the
// VRML 2.0 family). Only SFBool, SFLong and SFFloat compute; SFColor and
// SFRotation assign; every other class keeps the base, which reports the
// operator.

#include "vrml/v1/SFFields.h"
#include "vrml/fields/field_operator_rules.h"

#include <iostream>

namespace vrml1 {

namespace {

// The VRML 1.0 family as the shared operator rules see it.
struct Vrml1Fields {
    using Field = vrml1::Field;
    using SFBool = vrml1::SFBool;
    using SFFloat = vrml1::SFFloat;
    using SFInt = SFLong;
    using Op = FieldOperator;
    static constexpr int kBool = kSFBool;
    static constexpr int kFloat = kSFFloat;
    static constexpr int kTime = -1;
    static constexpr int kInt = kSFLong;
};

namespace rules = field_operator_rules;

}  // namespace

// SFBool

Field* SFBool::apply_operator(FieldOperator op, const Field* operand)
{
    return rules::bool_operator<Vrml1Fields>(this, op, operand);
}

// SFColor and SFRotation: "=" only.

Field* SFColor::apply_operator(FieldOperator op, const Field* operand)
{
    return rules::assign_operator<Vrml1Fields>(this, op, operand, kSFColor, [this](const SFColor* c) {
        r = c->r;
        g = c->g;
        b = c->b;
    });
}

Field* SFRotation::apply_operator(FieldOperator op, const Field* operand)
{
    return rules::assign_operator<Vrml1Fields>(this, op, operand, kSFRotation,
                                               [this](const SFRotation* source) {
                                                   axis = source->axis;
                                                   angle = source->angle;
                                               });
}

// SFFloat

double SFFloat::operand_value(const Field* operand) const
{
    return rules::float_operand_value<Vrml1Fields>(this, operand);
}

Field* SFFloat::apply_operator(FieldOperator op, const Field* operand)
{
    return rules::float_operator<Vrml1Fields>(this, op, operand);
}

// SFLong

int32_t SFLong::operand_value(const Field* operand) const
{
    return rules::int_operand_value<Vrml1Fields>(this, operand);
}

Field* SFLong::apply_operator(FieldOperator op, const Field* operand)
{
    return rules::int_operator<Vrml1Fields>(this, op, operand);
}

}  // namespace vrml1
