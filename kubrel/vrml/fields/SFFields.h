#pragma once

#include "math/Vector.h"
#include "vrml/fields/Field.h"

#include <cstdint>
#include <string>

class VrmlNode;
class PROTO;

// The single-valued fields. Each parse recognises "IS <interface name>"
// first (inside a PROTO body: the value of that interface field when it has
// the same type; SFFloat and SFTime accept each other).

class SFBool : public Field
{
public:
    int value = 0;  // 0 false, non-zero true

    SFBool() = default;
    explicit SFBool(int v) : value(v) {}
    // TRUE or FALSE; any other word is reported and leaves the value.
    void parse() override;
    int type_id() const override { return kSFBool; }
    const char* type_name() const override { return "SFBool"; }
    void set_value(const Field* source) override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
    // ! ~ (both logical not), = (numbers count as their != 0), == != && ||
    // & | ^ with SFBool operands only.
    Field* apply_operator(FieldOperator op, const Field* operand) override;
};

class SFColor : public Field
{
public:
    float r = 0;
    float g = 0;
    float b = 0;

    SFColor() = default;
    SFColor(float r, float g, float b) : r(r), g(g), b(b) {}
    void parse() override;
    int type_id() const override { return kSFColor; }
    const char* type_name() const override { return "SFColor"; }
    void set_value(const Field* source) override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
    // "=" from another SFColor only.
    Field* apply_operator(FieldOperator op, const Field* operand) override;
};

// Decimal numbers only: "0x10" reads as 0, and "inf" or "nan" are no numbers.
class SFFloat : public Field
{
public:
    double value = 0;

    SFFloat() = default;
    explicit SFFloat(double v) : value(v) {}
    // A value whose first token starts with ']' is left as it is, unread.
    void parse() override;
    int type_id() const override { return kSFFloat; }
    const char* type_name() const override { return "SFFloat"; }
    void set_value(const Field* source) override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
    // Unary - ! (an SFFloat 0 or 1), the four steps, = += -=, the
    // comparisons (SFBool) and + - * / (IEEE). Results are SFFloat, also
    // for SFTime; the prefix steps and assignments return the field itself.
    Field* apply_operator(FieldOperator op, const Field* operand) override;
    // The operand as a number: SFBool, SFFloat, SFTime and SFInt32 values;
    // any other type is reported and counts as -1.
    double operand_value(const Field* operand) const;
};

class SFTime : public SFFloat
{
public:
    SFTime() = default;
    explicit SFTime(double v) : SFFloat(v) {}
    int type_id() const override { return kSFTime; }
    const char* type_name() const override { return "SFTime"; }
    void set_value(const Field* source) override;
    Field* create_copy() const override;
};

// Reads "width height components" and width x height pixel integers and
// keeps none of them.
class SFImage : public Field
{
public:
    void parse() override;
    int type_id() const override { return kSFImage; }
    const char* type_name() const override { return "SFImage"; }
    void set_value(const Field* source) override;
    void to_string(std::string& out) const override;
};

// Decimal, or hexadecimal after "0x" (a 32-bit pattern: 0xFFFFFFFF is -1).
// Decimal values beyond the int32 range saturate at its ends; hexadecimal
// values beyond 32 bits saturate at 0xFFFFFFFF.
class SFInt32 : public Field
{
public:
    int32_t value = 0;

    SFInt32() = default;
    explicit SFInt32(int32_t v) : value(v) {}
    void parse() override;
    int type_id() const override { return kSFInt32; }
    const char* type_name() const override { return "SFInt32"; }
    void set_value(const Field* source) override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
    // Unary - ! (SFBool) ~, the four steps (new fields), =, the comparisons
    // and + - * / in 32-bit two's complement. Division by 0 and INT32_MIN / -1
    // are reported and give null.
    Field* apply_operator(FieldOperator op, const Field* operand) override;
    // The operand as an int: SFBool and SFInt32 values, SFFloat and SFTime
    // truncated toward zero; any other type is reported and counts as -1.
    int32_t operand_value(const Field* operand) const;
};

// A node value. Nodes belong to the per-load owner (adopt_node), so a field
// never deletes its node; `shared` still tells whether the node came from
// USE. PROTO interfaces and Script declarations keep the value as recorded
// text (node_text), from which every copy builds its own node.
class SFNode : public Field
{
public:
    int type_filter = 59;  // type code a USE must find; 59 for any
    VrmlNode* node = nullptr;
    std::string node_text;
    int shared = 0;
    // The prototype whose text node_text was recorded from (vrml_state's
    // text_origin at the time); it is current again while the text is built.
    const PROTO* origin = nullptr;

    SFNode() = default;
    // Holds the node (owned), with the node's type code as filter.
    explicit SFNode(VrmlNode* node);
    void parse() override;
    int type_id() const override { return kSFNode; }
    const char* type_name() const override { return "SFNode"; }
    void set_value(const Field* source) override;
    void to_string(std::string& out) const override;
    // A deep copy of the node (built from node_text first when there is no
    // node); the copy owns it.
    Field* create_copy() const override;

    // node = the argument, shared = node_from_use.
    void set_node(VrmlNode* node);
    // Reads one node value while recording its text into node_text; Inline
    // nodes inside it do not read their files. The node built is not kept.
    void record_text();
    // Builds node from node_text; 0 when the text is empty, else 1.
    int instantiate();
};

class SFRotation : public Field
{
public:
    Vector axis{0, 0, 1};  // not normalised
    double angle = 0;      // radians

    SFRotation() = default;
    SFRotation(double x, double y, double z, double a) : axis(x, y, z), angle(a) {}
    void parse() override;
    int type_id() const override { return kSFRotation; }
    const char* type_name() const override { return "SFRotation"; }
    void set_value(const Field* source) override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
    // "=" from another SFRotation only.
    Field* apply_operator(FieldOperator op, const Field* operand) override;
};

// A quoted string; every '\' is stored as '/', and there are no escapes.
class SFString : public Field
{
public:
    std::string value;

    SFString() = default;
    explicit SFString(const char* text) : value(text) {}
    void parse() override;
    int type_id() const override { return kSFString; }
    const char* type_name() const override { return "SFString"; }
    void set_value(const Field* source) override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;

    void assign(const char* text) { value = text; }
    // The parse with the given quote character.
    void read_quoted(char quote);
};

class SFVec2f : public Field
{
public:
    Vector value{0, 0, 0};  // z = 0

    SFVec2f() = default;
    SFVec2f(double x, double y) : value(x, y, 0) {}
    void parse() override;
    int type_id() const override { return kSFVec2f; }
    const char* type_name() const override { return "SFVec2f"; }
    void set_value(const Field* source) override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
};

class SFVec3f : public Field
{
public:
    Vector value{0, 0, 0};

    SFVec3f() = default;
    SFVec3f(double x, double y, double z) : value(x, y, z) {}
    void parse() override;
    int type_id() const override { return kSFVec3f; }
    const char* type_name() const override { return "SFVec3f"; }
    void set_value(const Field* source) override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
};
