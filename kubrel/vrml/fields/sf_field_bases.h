#pragma once

#include "math/Vector.h"
#include "vrml/fields/field_operator_rules.h"
#include "vrml/fields/field_values.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace vrml_fields {

// The single-valued field classes of both languages: the value, its
// constructors, the type id and name, how it is read, written, copied and
// assigned, and the script operators. L is one language's SFClasses, Self
// the language's class, id its type id in that language. SFNode keeps only
// its members here: the languages own their nodes differently.

// What the bases and the operator rules need of one language: its root
// class, the classes that compute and their type ids (time_id -1 where the
// language has no SFTime), and Reading, how values are read there:
//   kIsReferences      whether a value may be "IS <interface name>"
//   kIntTypeName       the integer class's name
//   token_file()       the file values are read from
// and where kIsReferences is set:
//   starts_with_is(c)  whether the value ahead, c its first character, is IS
//   read_is_reference(id)  reads "IS <name>": the interface field when it has
//                      the type, else null
//   interface_after_is()   the interface field named after an IS already read
template <class FieldClass, class SFBoolClass, class SFFloatClass, class SFIntClass, int bool_id,
          int float_id, int time_id, int int_id, class ReadingClass>
struct SFClasses {
    using Field = FieldClass;
    using SFBool = SFBoolClass;
    using SFFloat = SFFloatClass;
    using SFInt = SFIntClass;
    using Reading = ReadingClass;
    using Op = FieldOperator;
    static constexpr int kBool = bool_id;
    static constexpr int kFloat = float_id;
    static constexpr int kTime = time_id;
    static constexpr int kInt = int_id;
};

// Where the value ahead (c its first character) is "IS <name>": reads it,
// assigns the interface field's value when its type fits and assign is set,
// and returns true. Otherwise, and always in a language without IS, false
// with nothing read.
template <class L>
bool read_is_value(typename L::Field* field, int c, int id, bool assign = true)
{
    using R = typename L::Reading;
    if constexpr (!R::kIsReferences) {
        return false;
    } else {
        if (!R::starts_with_is(c))
            return false;
        typename L::Field* source = R::read_is_reference(id);
        if (source && assign)
            field->set_value(source);
        return true;
    }
}

// The same, first skipping to the value where the language has IS.
template <class L>
bool read_is_value(typename L::Field* field, int id, bool assign = true)
{
    using R = typename L::Reading;
    if constexpr (!R::kIsReferences)
        return false;
    else
        return read_is_value<L>(field, next_value_char(R::token_file()), id, assign);
}

// Reads TRUE or FALSE; any other word is reported and leaves the value.
template <class L>
class SFBoolBase : public L::Field
{
public:
    using Self = typename L::SFBool;
    using Field = typename L::Field;
    int value = 0;  // 0 false, non-zero true

    SFBoolBase() = default;
    explicit SFBoolBase(int v) : value(v) {}
    static constexpr int kTypeId = L::kBool;
    int type_id() const override { return kTypeId; }
    const char* type_name() const override { return "SFBool"; }
    void parse() override
    {
        char token[Tokenfile::token_size];
        L::Reading::token_file().get_token(token, 0);
        if constexpr (L::Reading::kIsReferences) {
            if (std::strcmp(token, "IS") == 0) {
                Field* source = L::Reading::interface_after_is();
                if (source && source->type_id() == L::kBool)
                    this->set_value(source);
                return;
            }
        }
        read_bool_word(token, value);
    }
    void set_value(const Field* source) override { value = static_cast<const Self*>(source)->value; }
    void to_string(std::string& out) const override { write_bool(out, value); }
    Field* create_copy() const override { return new Self(value); }
    // ! ~ (both logical not), = (numbers count as their != 0), == != && ||
    // & | ^ with SFBool operands only.
    Field* apply_operator(typename L::Op op, const Field* operand) override
    {
        return field_operator_rules::bool_operator<L>(static_cast<Self*>(this), op, operand);
    }
};

template <class L, class Self, int id>
class SFColorBase : public L::Field
{
public:
    using Field = typename L::Field;
    float r = 0;
    float g = 0;
    float b = 0;

    SFColorBase() = default;
    SFColorBase(float r, float g, float b) : r(r), g(g), b(b) {}
    static constexpr int kTypeId = id;
    int type_id() const override { return kTypeId; }
    const char* type_name() const override { return "SFColor"; }
    void parse() override
    {
        if (read_is_value<L>(this, id))
            return;
        Tokenfile& file = L::Reading::token_file();
        r = static_cast<float>(read_component(file));
        g = static_cast<float>(read_component(file));
        b = static_cast<float>(read_component(file));
    }
    void set_value(const Field* source) override { assign(static_cast<const SFColorBase*>(source)); }
    void to_string(std::string& out) const override { write_color(out, r, g, b); }
    Field* create_copy() const override { return new Self(r, g, b); }
    // "=" from another SFColor only.
    Field* apply_operator(typename L::Op op, const Field* operand) override
    {
        return field_operator_rules::assign_operator<L>(
            this, op, operand, id, [this](const SFColorBase* c) { assign(c); });
    }

private:
    void assign(const SFColorBase* c)
    {
        r = c->r;
        g = c->g;
        b = c->b;
    }
};

// Decimal numbers only: "0x10" reads as 0, and "inf" or "nan" are no numbers.
// A value whose first token starts with ']' is left as it is, unread.
template <class L>
class SFFloatBase : public L::Field
{
public:
    using Self = typename L::SFFloat;
    using Field = typename L::Field;
    double value = 0;

    SFFloatBase() = default;
    explicit SFFloatBase(double v) : value(v) {}
    static constexpr int kTypeId = L::kFloat;
    int type_id() const override { return kTypeId; }
    const char* type_name() const override { return "SFFloat"; }
    void parse() override
    {
        Tokenfile& file = L::Reading::token_file();
        int c = next_value_char(file);
        if (c == ']' || read_is_value<L>(this, c, L::kFloat))
            return;
        value = read_float_number(file);
    }
    void set_value(const Field* source) override { value = static_cast<const Self*>(source)->value; }
    void to_string(std::string& out) const override { write_float(out, value); }
    Field* create_copy() const override { return new Self(value); }
    // Unary - ! (an SFFloat 0 or 1), the four steps, = += -=, the
    // comparisons (SFBool) and + - * / (IEEE). Results are SFFloat, also
    // for SFTime; the prefix steps and assignments return the field itself.
    Field* apply_operator(typename L::Op op, const Field* operand) override
    {
        return field_operator_rules::float_operator<L>(static_cast<Self*>(this), op, operand);
    }
    // The operand as a number: SFBool, SFFloat, SFTime and the integer
    // class's values; any other type is reported and counts as -1.
    double operand_value(const Field* operand) const
    {
        return field_operator_rules::float_operand_value<L>(static_cast<const Self*>(this),
                                                            operand);
    }
};

// Reads "width height components" and width x height pixel integers and
// keeps none of them; writes nothing. It has no copy and takes no events.
template <class L, int id>
class SFImageBase : public L::Field
{
public:
    using Field = typename L::Field;

    static constexpr int kTypeId = id;
    int type_id() const override { return kTypeId; }
    const char* type_name() const override { return "SFImage"; }
    void parse() override
    {
        if (!read_is_value<L>(this, id, false))
            read_image(L::Reading::token_file());
    }
    void set_value(const Field*) override { std::cout << "eventIn on an SFImage..." << std::endl; }
    void to_string(std::string&) const override {}
};

// Decimal, or hexadecimal after "0x" (a 32-bit pattern: 0xFFFFFFFF is -1).
// Decimal values beyond the int32 range saturate at its ends; hexadecimal
// values beyond 32 bits saturate at 0xFFFFFFFF.
template <class L>
class SFIntBase : public L::Field
{
public:
    using Self = typename L::SFInt;
    using Field = typename L::Field;
    int32_t value = 0;

    SFIntBase() = default;
    explicit SFIntBase(int32_t v) : value(v) {}
    static constexpr int kTypeId = L::kInt;
    int type_id() const override { return kTypeId; }
    const char* type_name() const override { return L::Reading::kIntTypeName; }
    void parse() override
    {
        if (!read_is_value<L>(this, L::kInt))
            value = read_int32_number(L::Reading::token_file());
    }
    void set_value(const Field* source) override { value = static_cast<const Self*>(source)->value; }
    void to_string(std::string& out) const override { write_int32(out, value); }
    Field* create_copy() const override { return new Self(value); }
    // Unary - ! (SFBool) ~, the four steps (new fields), =, the comparisons
    // and + - * / in 32-bit two's complement. Division by 0 and INT32_MIN / -1
    // are reported and give null.
    Field* apply_operator(typename L::Op op, const Field* operand) override
    {
        return field_operator_rules::int_operator<L>(static_cast<Self*>(this), op, operand);
    }
    // The operand as an int: SFBool and integer values, SFFloat and SFTime
    // truncated toward zero; any other type is reported and counts as -1.
    int32_t operand_value(const Field* operand) const
    {
        return field_operator_rules::int_operand_value<L>(static_cast<const Self*>(this),
                                                          operand);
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

    static constexpr int kTypeId = id;
    int type_id() const override { return kTypeId; }
    const char* type_name() const override { return "SFNode"; }
    void to_string(std::string& out) const override { out += node_text; }

protected:
    SFNodeBase() = default;
    SFNodeBase(int filter, Node* n) : type_filter(filter), node(n) {}
};

template <class L, class Self, int id>
class SFRotationBase : public L::Field
{
public:
    using Field = typename L::Field;
    Vector axis{0, 0, 1};  // not normalised
    double angle = 0;      // radians

    SFRotationBase() = default;
    SFRotationBase(double x, double y, double z, double a) : axis(x, y, z), angle(a) {}
    static constexpr int kTypeId = id;
    int type_id() const override { return kTypeId; }
    const char* type_name() const override { return "SFRotation"; }
    void parse() override
    {
        if (read_is_value<L>(this, id))
            return;
        Tokenfile& file = L::Reading::token_file();
        double x = read_component(file);
        double y = read_component(file);
        double z = read_component(file);
        axis.set(x, y, z);
        angle = read_component(file);
    }
    void set_value(const Field* source) override
    {
        assign(static_cast<const SFRotationBase*>(source));
    }
    void to_string(std::string& out) const override { write_rotation(out, axis, angle); }
    Field* create_copy() const override
    {
        Self* copy = new Self;
        copy->assign(this);
        return copy;
    }
    // "=" from another SFRotation only.
    Field* apply_operator(typename L::Op op, const Field* operand) override
    {
        return field_operator_rules::assign_operator<L>(
            this, op, operand, id, [this](const SFRotationBase* source) { assign(source); });
    }

private:
    void assign(const SFRotationBase* source)
    {
        axis = source->axis;
        angle = source->angle;
    }
};

// A quoted string; every '\' is stored as '/', and there are no escapes.
template <class L, class Self, int id>
class SFStringBase : public L::Field
{
public:
    using Field = typename L::Field;
    std::string value;

    SFStringBase() = default;
    explicit SFStringBase(const char* text) : value(text) {}
    static constexpr int kTypeId = id;
    int type_id() const override { return kTypeId; }
    const char* type_name() const override { return "SFString"; }
    void parse() override { read_quoted('"'); }
    // The parse with the given quote character.
    void read_quoted(char quote)
    {
        Tokenfile& file = L::Reading::token_file();
        int next = next_value_char(file);
        if (!read_is_value<L>(this, next, id))
            vrml_fields::read_quoted(file, next, quote, value);
    }
    void set_value(const Field* source) override { value = static_cast<const Self*>(source)->value; }
    void to_string(std::string& out) const override { write_string(out, value); }
    Field* create_copy() const override
    {
        Self* copy = new Self;
        copy->value = value;
        return copy;
    }

    void assign(const char* text) { value = text; }
};

template <class L, class Self, int id>
class SFVec2fBase : public L::Field
{
public:
    using Field = typename L::Field;
    Vector value{0, 0, 0};  // z = 0

    SFVec2fBase() = default;
    SFVec2fBase(double x, double y) : value(x, y, 0) {}
    static constexpr int kTypeId = id;
    int type_id() const override { return kTypeId; }
    const char* type_name() const override { return "SFVec2f"; }
    void parse() override
    {
        if (read_is_value<L>(this, id))
            return;
        Tokenfile& file = L::Reading::token_file();
        double x = read_component(file);
        double y = read_component(file);
        value.set(x, y, 0);
    }
    void set_value(const Field* source) override { value = static_cast<const Self*>(source)->value; }
    void to_string(std::string& out) const override { write_vec2(out, value); }
    Field* create_copy() const override { return new Self(value.x, value.y); }
};

template <class L, class Self, int id>
class SFVec3fBase : public L::Field
{
public:
    using Field = typename L::Field;
    Vector value{0, 0, 0};

    SFVec3fBase() = default;
    SFVec3fBase(double x, double y, double z) : value(x, y, z) {}
    static constexpr int kTypeId = id;
    int type_id() const override { return kTypeId; }
    const char* type_name() const override { return "SFVec3f"; }
    void parse() override
    {
        if (read_is_value<L>(this, id))
            return;
        Tokenfile& file = L::Reading::token_file();
        double x = read_component(file);
        double y = read_component(file);
        double z = read_component(file);
        value.set(x, y, z);
    }
    void set_value(const Field* source) override { value = static_cast<const Self*>(source)->value; }
    void to_string(std::string& out) const override { write_vec3(out, value); }
    Field* create_copy() const override { return new Self(value.x, value.y, value.z); }
};

}  // namespace vrml_fields
