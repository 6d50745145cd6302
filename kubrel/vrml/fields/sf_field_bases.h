#pragma once

#include "math/Vector.h"
#include "vrml/fields/field_operator_rules.h"
#include "vrml/fields/field_values.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace vrml_fields {

// The single-valued field classes of both languages: the value, its
// constructors, the type id and name, how it is read, written, copied and
// assigned, and the script operators. L is one language's SFClasses, Self
// the language's class, id its type id in that language. SFNode keeps only
// its members here: the languages own their nodes differently.

// What the bases and the operator rules need of one language: its root
// class, the classes that compute and their type ids (time_id -1 where the
// language has no SFTime), its type names by id, and Reading, how values are
// read there:
//   token_file()       the file values are read from
//   kIsReferences      whether a value may be "IS <interface name>"
// and where kIsReferences is set:
//   starts_with_is(c)  whether the value ahead, c its first character, is IS
//   read_is_reference(id)  reads "IS <name>": the interface field when it has
//                      the type, else null
//   interface_after_is()   the interface field named after an IS already read
// (FieldList.h adds what MFNode needs of it.)
template <class FieldClass, class SFBoolClass, class SFFloatClass, class SFIntClass, int bool_id,
          int float_id, int time_id, int int_id, class ReadingClass,
          const char* (*type_name_by_id)(int)>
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
    // The language's type names by id.
    static const char* type_name_of(int type_id) { return type_name_by_id(type_id); }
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

// A field of one value of type V: its type id, copies and assignment. Self
// is the language's class.
template <class L, class Self, class V, int id>
class SFValueBase : public L::Field
{
public:
    using Field = typename L::Field;
    V value;

    explicit SFValueBase(V v) : value(std::move(v)) {}
    static constexpr int kTypeId = id;
    int type_id() const override { return kTypeId; }
    void set_value(const Field* source) override { value = static_cast<const Self*>(source)->value; }
    Field* create_copy() const override
    {
        Self* copy = new Self;
        copy->value = value;
        return copy;
    }
};

// SFFloat and the integer class, the numbers scripts compute with.
//
// SFFloat: unary - ! (an SFFloat 0 or 1), the four steps, = += -=, the
// comparisons (SFBool) and + - * / (IEEE). Results are SFFloat, also for
// SFTime; the prefix steps and assignments return the field itself. Its
// operands count as numbers: SFBool, SFFloat, SFTime and the integer class.
//
// The integer class: unary - ! (SFBool) ~, the four steps (new fields), =,
// the comparisons and + - * / in 32-bit two's complement. Division by 0 and
// INT32_MIN / -1 are reported and give null. Its operands: SFBool and integer
// values, SFFloat and SFTime truncated toward zero.
//
// Any other operand type is reported and counts as -1.
template <class L, class Self, class V, int id>
class SFNumberBase : public SFValueBase<L, Self, V, id>
{
public:
    using Field = typename L::Field;
    using SFValueBase<L, Self, V, id>::SFValueBase;

    Field* apply_operator(typename L::Op op, const Field* operand) override
    {
        if constexpr (std::is_floating_point_v<V>)
            return field_operator_rules::float_operator<L>(self(), op, operand);
        else
            return field_operator_rules::int_operator<L>(self(), op, operand);
    }
    // The operand as this class's number.
    V operand_value(const Field* operand) const
    {
        if constexpr (std::is_floating_point_v<V>)
            return field_operator_rules::float_operand_value<L>(self(), operand);
        else
            return field_operator_rules::int_operand_value<L>(self(), operand);
    }

private:
    Self* self() { return static_cast<Self*>(this); }
    const Self* self() const { return static_cast<const Self*>(this); }
};

// Reads TRUE or FALSE; any other word is reported and leaves the value.
template <class L>
class SFBoolBase : public SFValueBase<L, typename L::SFBool, int, L::kBool>
{
public:
    using Self = typename L::SFBool;
    using Field = typename L::Field;
    using SFValueBase<L, Self, int, L::kBool>::value;  // 0 false, non-zero true

    SFBoolBase() : SFBoolBase(0) {}
    explicit SFBoolBase(int v) : SFValueBase<L, Self, int, L::kBool>(v) {}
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
    void to_string(std::string& out) const override { write_bool(out, value); }
    // ! ~ (both logical not), = (numbers count as their != 0), == != && ||
    // & | ^ with SFBool operands only.
    Field* apply_operator(typename L::Op op, const Field* operand) override
    {
        return field_operator_rules::bool_operator<L>(static_cast<Self*>(this), op, operand);
    }
};

// A value of several numbers that scripts only assign: "=" from a field of
// the same class only. Self copies one with assign(source).
template <class L, class Self, int id>
class SFCompositeBase : public L::Field
{
public:
    using Field = typename L::Field;

    static constexpr int kTypeId = id;
    int type_id() const override { return kTypeId; }
    void set_value(const Field* source) override { self()->assign(*static_cast<const Self*>(source)); }
    Field* create_copy() const override
    {
        Self* copy = new Self;
        copy->assign(*self());
        return copy;
    }
    Field* apply_operator(typename L::Op op, const Field* operand) override
    {
        return field_operator_rules::assign_operator<L>(
            self(), op, operand, id, [this](const Self* source) { self()->assign(*source); });
    }

private:
    Self* self() { return static_cast<Self*>(this); }
    const Self* self() const { return static_cast<const Self*>(this); }
};

// What lists of colors and rotations keep packed (FieldList.h).
struct PackedColor {
    float r, g, b;
};
struct PackedRotation {
    Vector axis;
    double angle;
};

template <class L, class Self, int id>
class SFColorBase : public SFCompositeBase<L, Self, id>
{
public:
    float r = 0;
    float g = 0;
    float b = 0;
    using PackedValue = PackedColor;

    SFColorBase() = default;
    SFColorBase(float r, float g, float b) : r(r), g(g), b(b) {}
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
    void to_string(std::string& out) const override { write_color(out, r, g, b); }
    void assign(const SFColorBase& source)
    {
        r = source.r;
        g = source.g;
        b = source.b;
    }
    PackedColor packed_value() const { return {r, g, b}; }
    void set_packed_value(const PackedColor& color)
    {
        r = color.r;
        g = color.g;
        b = color.b;
    }
};

// Decimal numbers only: "0x10" reads as 0, and "inf" or "nan" are no numbers.
// A value whose first token starts with ']' is left as it is, unread.
template <class L>
class SFFloatBase : public SFNumberBase<L, typename L::SFFloat, double, L::kFloat>
{
public:
    using SFNumberBase<L, typename L::SFFloat, double, L::kFloat>::value;
    using PackedValue = double;  // lists keep their values packed (FieldList.h)

    SFFloatBase() : SFFloatBase(0) {}
    explicit SFFloatBase(double v) : SFNumberBase<L, typename L::SFFloat, double, L::kFloat>(v) {}
    const char* type_name() const override { return "SFFloat"; }
    void parse() override
    {
        Tokenfile& file = L::Reading::token_file();
        int c = next_value_char(file);
        if (c == ']' || read_is_value<L>(this, c, L::kFloat))
            return;
        value = read_float_number(file);
    }
    void to_string(std::string& out) const override { write_float(out, value); }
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
class SFIntBase : public SFNumberBase<L, typename L::SFInt, int32_t, L::kInt>
{
public:
    using SFNumberBase<L, typename L::SFInt, int32_t, L::kInt>::value;
    using PackedValue = int32_t;

    SFIntBase() : SFIntBase(0) {}
    explicit SFIntBase(int32_t v) : SFNumberBase<L, typename L::SFInt, int32_t, L::kInt>(v) {}
    const char* type_name() const override { return L::type_name_of(L::kInt); }
    void parse() override
    {
        if (!read_is_value<L>(this, L::kInt))
            value = read_int32_number(L::Reading::token_file());
    }
    void to_string(std::string& out) const override { write_int32(out, value); }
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
class SFRotationBase : public SFCompositeBase<L, Self, id>
{
public:
    Vector axis{0, 0, 1};  // not normalised
    double angle = 0;      // radians
    using PackedValue = PackedRotation;

    SFRotationBase() = default;
    SFRotationBase(double x, double y, double z, double a) : axis(x, y, z), angle(a) {}
    const char* type_name() const override { return "SFRotation"; }
    void parse() override
    {
        if (read_is_value<L>(this, id))
            return;
        Tokenfile& file = L::Reading::token_file();
        read_components(file, axis);
        angle = read_component(file);
    }
    void to_string(std::string& out) const override { write_rotation(out, axis, angle); }
    void assign(const SFRotationBase& source)
    {
        axis = source.axis;
        angle = source.angle;
    }
    PackedRotation packed_value() const { return {axis, angle}; }
    void set_packed_value(const PackedRotation& rotation)
    {
        axis = rotation.axis;
        angle = rotation.angle;
    }
};

// A quoted string; every '\' is stored as '/', and there are no escapes.
template <class L, class Self, int id>
class SFStringBase : public SFValueBase<L, Self, std::string, id>
{
public:
    using SFValueBase<L, Self, std::string, id>::value;
    using PackedValue = std::string;

    SFStringBase() : SFStringBase("") {}
    explicit SFStringBase(const char* text) : SFValueBase<L, Self, std::string, id>(text) {}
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
    void to_string(std::string& out) const override { write_string(out, value); }

    void assign(const char* text) { value = text; }
};

template <class L, class Self, int id>
class SFVec2fBase : public SFValueBase<L, Self, Vector, id>
{
public:
    using SFValueBase<L, Self, Vector, id>::value;  // z = 0
    using PackedValue = Vector;

    SFVec2fBase() : SFVec2fBase(0, 0) {}
    SFVec2fBase(double x, double y) : SFValueBase<L, Self, Vector, id>(Vector(x, y, 0)) {}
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
    void to_string(std::string& out) const override { write_vec2(out, value); }
};

template <class L, class Self, int id>
class SFVec3fBase : public SFValueBase<L, Self, Vector, id>
{
public:
    using SFValueBase<L, Self, Vector, id>::value;
    using PackedValue = Vector;

    SFVec3fBase() : SFVec3fBase(0, 0, 0) {}
    SFVec3fBase(double x, double y, double z) : SFValueBase<L, Self, Vector, id>(Vector(x, y, z)) {}
    const char* type_name() const override { return "SFVec3f"; }
    void parse() override
    {
        if (!read_is_value<L>(this, id))
            read_components(L::Reading::token_file(), value);
    }
    void to_string(std::string& out) const override { write_vec3(out, value); }
};

}  // namespace vrml_fields
