#pragma once

#include "math/Vector.h"
#include "vrml/v1/Field.h"

#include <cstdint>
#include <string>

namespace vrml1 {

class VrmlNode;

// The single-valued VRML 1.0 fields. No value is ever written as IS: the
// first token of a value is the value itself.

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
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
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
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
    Field* apply_operator(FieldOperator op, const Field* operand) override;
};

// Decimal numbers only: "0x10" reads as 0, "inf" and "nan" are no numbers.
class SFFloat : public Field
{
public:
    double value = 0;

    SFFloat() = default;
    explicit SFFloat(double v) : value(v) {}
    // A value whose first token starts with ']' is left unread.
    void parse() override;
    int type_id() const override { return kSFFloat; }
    const char* type_name() const override { return "SFFloat"; }
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
    Field* apply_operator(FieldOperator op, const Field* operand) override;
    // The operand as a number: SFFloat, SFLong and SFBool values; any other
    // type is reported and counts as -1.
    double operand_value(const Field* operand) const;
};

// Reads "width height components" and width x height pixel numbers and
// keeps none of them.
class SFImage : public Field
{
public:
    void parse() override;
    int type_id() const override { return kSFImage; }
    const char* type_name() const override { return "SFImage"; }
    void to_string(std::string& out) const override;
};

// Decimal, or hexadecimal after a lower-case "0x" (a 32-bit pattern).
// Values beyond the int32 range saturate at its ends (hexadecimal at
// 0xFFFFFFFF).
class SFLong : public Field
{
public:
    int32_t value = 0;

    SFLong() = default;
    explicit SFLong(int32_t v) : value(v) {}
    void parse() override;
    int type_id() const override { return kSFLong; }
    const char* type_name() const override { return "SFLong"; }
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
    Field* apply_operator(FieldOperator op, const Field* operand) override;
    // The operand as an int: SFLong and SFBool values, SFFloat truncated
    // toward zero; any other type is reported and counts as -1.
    int32_t operand_value(const Field* operand) const;
};

// A node value; the field always owns its node.
class SFNode : public Field
{
public:
    int type_filter = 35;  // kept for copies; the VRML 1.0 factory ignores it
    VrmlNode* node = nullptr;
    std::string node_text;
    int shared = 0;  // nothing in VRML 1.0 sets it

    SFNode() = default;
    explicit SFNode(VrmlNode* node);
    SFNode(const SFNode&) = delete;
    SFNode& operator=(const SFNode&) = delete;
    ~SFNode() override;
    // One token, handed to vrml1::parse_node.
    void parse() override;
    int type_id() const override { return kSFNode; }
    const char* type_name() const override { return "SFNode"; }
    void to_string(std::string& out) const override;
    // A plain copy of the node (built from node_text first when there is
    // none); the copy owns it.
    Field* create_copy() const override;

    // Stores the node (owned from now on), deleting a node held before.
    void set_node(VrmlNode* node);
    // Reads one node value while recording its text into node_text; the
    // node built is not kept.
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
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
    Field* apply_operator(FieldOperator op, const Field* operand) override;
};

// A double-quoted string; every '\' is stored as '/'.
class SFString : public Field
{
public:
    std::string value;

    SFString() = default;
    explicit SFString(const char* text) : value(text) {}
    void parse() override;
    int type_id() const override { return kSFString; }
    const char* type_name() const override { return "SFString"; }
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
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
};

}  // namespace vrml1
