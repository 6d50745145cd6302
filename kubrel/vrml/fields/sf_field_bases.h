#pragma once

#include "math/Vector.h"
#include "vrml/fields/field_operator_rules.h"

#include <cstdint>
#include <string>

namespace vrml_fields {

// The single-valued field classes both languages share: the value, its
// constructors, the type id and name, and the script operators. L is one
// language's SFClasses, id the class's type id in that language; each
// language's class derives from its base here and adds how it reads, writes
// and copies the value.

// What the bases and the operator rules need of one language: its root
// class, the classes that compute and their type ids (time_id -1 where the
// language has no SFTime).
template <class FieldClass, class SFBoolClass, class SFFloatClass, class SFIntClass, int bool_id,
          int float_id, int time_id, int int_id>
struct SFClasses {
    using Field = FieldClass;
    using SFBool = SFBoolClass;
    using SFFloat = SFFloatClass;
    using SFInt = SFIntClass;
    using Op = FieldOperator;
    static constexpr int kBool = bool_id;
    static constexpr int kFloat = float_id;
    static constexpr int kTime = time_id;
    static constexpr int kInt = int_id;
};

// Reads TRUE or FALSE; any other word is reported and leaves the value.
template <class L>
class SFBoolBase : public L::Field
{
public:
    int value = 0;  // 0 false, non-zero true

    SFBoolBase() = default;
    explicit SFBoolBase(int v) : value(v) {}
    int type_id() const override { return L::kBool; }
    const char* type_name() const override { return "SFBool"; }
    // ! ~ (both logical not), = (numbers count as their != 0), == != && ||
    // & | ^ with SFBool operands only.
    typename L::Field* apply_operator(typename L::Op op, const typename L::Field* operand) override
    {
        return field_operator_rules::bool_operator<L>(static_cast<typename L::SFBool*>(this), op,
                                                      operand);
    }
};

template <class L, int id>
class SFColorBase : public L::Field
{
public:
    float r = 0;
    float g = 0;
    float b = 0;

    SFColorBase() = default;
    SFColorBase(float r, float g, float b) : r(r), g(g), b(b) {}
    int type_id() const override { return id; }
    const char* type_name() const override { return "SFColor"; }
    // "=" from another SFColor only.
    typename L::Field* apply_operator(typename L::Op op, const typename L::Field* operand) override
    {
        return field_operator_rules::assign_operator<L>(this, op, operand, id,
                                                        [this](const SFColorBase* c) {
                                                            r = c->r;
                                                            g = c->g;
                                                            b = c->b;
                                                        });
    }
};

// Decimal numbers only: "0x10" reads as 0, and "inf" or "nan" are no numbers.
template <class L>
class SFFloatBase : public L::Field
{
public:
    double value = 0;

    SFFloatBase() = default;
    explicit SFFloatBase(double v) : value(v) {}
    int type_id() const override { return L::kFloat; }
    const char* type_name() const override { return "SFFloat"; }
    // Unary - ! (an SFFloat 0 or 1), the four steps, = += -=, the
    // comparisons (SFBool) and + - * / (IEEE). Results are SFFloat, also
    // for SFTime; the prefix steps and assignments return the field itself.
    typename L::Field* apply_operator(typename L::Op op, const typename L::Field* operand) override
    {
        return field_operator_rules::float_operator<L>(static_cast<typename L::SFFloat*>(this), op,
                                                       operand);
    }
    // The operand as a number: SFBool, SFFloat, SFTime and the integer
    // class's values; any other type is reported and counts as -1.
    double operand_value(const typename L::Field* operand) const
    {
        return field_operator_rules::float_operand_value<L>(
            static_cast<const typename L::SFFloat*>(this), operand);
    }
};

// Reads "width height components" and width x height pixel integers and
// keeps none of them.
template <class L, int id>
class SFImageBase : public L::Field
{
public:
    int type_id() const override { return id; }
    const char* type_name() const override { return "SFImage"; }
};

// Decimal, or hexadecimal after "0x" (a 32-bit pattern: 0xFFFFFFFF is -1).
// Decimal values beyond the int32 range saturate at its ends; hexadecimal
// values beyond 32 bits saturate at 0xFFFFFFFF.
template <class L>
class SFIntBase : public L::Field
{
public:
    int32_t value = 0;

    SFIntBase() = default;
    explicit SFIntBase(int32_t v) : value(v) {}
    int type_id() const override { return L::kInt; }
    // Unary - ! (SFBool) ~, the four steps (new fields), =, the comparisons
    // and + - * / in 32-bit two's complement. Division by 0 and INT32_MIN / -1
    // are reported and give null.
    typename L::Field* apply_operator(typename L::Op op, const typename L::Field* operand) override
    {
        return field_operator_rules::int_operator<L>(static_cast<typename L::SFInt*>(this), op,
                                                     operand);
    }
    // The operand as an int: SFBool and integer values, SFFloat and SFTime
    // truncated toward zero; any other type is reported and counts as -1.
    int32_t operand_value(const typename L::Field* operand) const
    {
        return field_operator_rules::int_operand_value<L>(
            static_cast<const typename L::SFInt*>(this), operand);
    }
};

// A node value: what both languages keep of it. node_text holds the value as
// recorded text where a copy is to build its own node from it.
template <class L, int id, class Node, int any_type>
class SFNodeBase : public L::Field
{
public:
    int type_filter = any_type;  // type code a USE must find; any_type for any
    Node* node = nullptr;
    std::string node_text;
    int shared = 0;  // whether the node came from USE

    int type_id() const override { return id; }
    const char* type_name() const override { return "SFNode"; }

protected:
    SFNodeBase() = default;
    SFNodeBase(int filter, Node* n) : type_filter(filter), node(n) {}
};

template <class L, int id>
class SFRotationBase : public L::Field
{
public:
    Vector axis{0, 0, 1};  // not normalised
    double angle = 0;      // radians

    SFRotationBase() = default;
    SFRotationBase(double x, double y, double z, double a) : axis(x, y, z), angle(a) {}
    int type_id() const override { return id; }
    const char* type_name() const override { return "SFRotation"; }
    // "=" from another SFRotation only.
    typename L::Field* apply_operator(typename L::Op op, const typename L::Field* operand) override
    {
        return field_operator_rules::assign_operator<L>(this, op, operand, id,
                                                        [this](const SFRotationBase* source) {
                                                            axis = source->axis;
                                                            angle = source->angle;
                                                        });
    }
};

// A quoted string; every '\' is stored as '/', and there are no escapes.
template <class L, int id>
class SFStringBase : public L::Field
{
public:
    std::string value;

    SFStringBase() = default;
    explicit SFStringBase(const char* text) : value(text) {}
    int type_id() const override { return id; }
    const char* type_name() const override { return "SFString"; }

    void assign(const char* text) { value = text; }
};

template <class L, int id>
class SFVec2fBase : public L::Field
{
public:
    Vector value{0, 0, 0};  // z = 0

    SFVec2fBase() = default;
    SFVec2fBase(double x, double y) : value(x, y, 0) {}
    int type_id() const override { return id; }
    const char* type_name() const override { return "SFVec2f"; }
};

template <class L, int id>
class SFVec3fBase : public L::Field
{
public:
    Vector value{0, 0, 0};

    SFVec3fBase() = default;
    SFVec3fBase(double x, double y, double z) : value(x, y, z) {}
    int type_id() const override { return id; }
    const char* type_name() const override { return "SFVec3f"; }
};

}  // namespace vrml_fields
