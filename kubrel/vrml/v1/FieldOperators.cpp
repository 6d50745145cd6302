// The script operators of the VRML 1.0 field classes (rules shared with the
// VRML 2.0 family). Only SFBool, SFLong and SFFloat compute; SFColor and
// SFRotation assign; every other class keeps the base, which reports the
// operator.

#include "vrml/v1/SFFields.h"
#include "vrml/v1/field_operator_rules.h"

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
    static const char* text(Op op) { return field_operator_text(op); }
    static void report_operator_error(Op op, const Field* field)
    {
        vrml1::report_operator_error(op, field);
    }
    static void report_operand_error(Op op, const Field* field, const Field* operand)
    {
        vrml1::report_operand_error(op, field, operand);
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
