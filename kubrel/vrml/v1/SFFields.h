#pragma once

#include "math/Vector.h"
#include "vrml/fields/sf_field_bases.h"
#include "vrml/v1/Field.h"

#include <cstdint>
#include <string>

namespace vrml1 {

class VrmlNode;
class SFBool;
class SFFloat;
class SFLong;

// The classes and ids the shared bases and operator rules see (no SFTime).
using Vrml1SFClasses =
    vrml_fields::SFClasses<Field, SFBool, SFFloat, SFLong, kSFBool, kSFFloat, -1, kSFLong>;

// The single-valued VRML 1.0 fields. No value is ever written as IS: the
// first token of a value is the value itself.

class SFBool : public vrml_fields::SFBoolBase<Vrml1SFClasses>
{
public:
    using SFBoolBase::SFBoolBase;
    void parse() override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
};

class SFColor : public vrml_fields::SFColorBase<Vrml1SFClasses, kSFColor>
{
public:
    using SFColorBase::SFColorBase;
    void parse() override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
};

// A value whose first token starts with ']' is left unread.
class SFFloat : public vrml_fields::SFFloatBase<Vrml1SFClasses>
{
public:
    using SFFloatBase::SFFloatBase;
    void parse() override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
};

class SFImage : public vrml_fields::SFImageBase<Vrml1SFClasses, kSFImage>
{
public:
    using SFImageBase::SFImageBase;
    void parse() override;
    void to_string(std::string& out) const override;
};

// Hexadecimal only after a lower-case "0x".
class SFLong : public vrml_fields::SFIntBase<Vrml1SFClasses>
{
public:
    using SFIntBase::SFIntBase;
    const char* type_name() const override { return "SFLong"; }
    void parse() override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
};

// A node value; the field always owns its node. type_filter is only kept for
// copies (the VRML 1.0 factory ignores it) and nothing sets shared.
class SFNode : public vrml_fields::SFNodeBase<Vrml1SFClasses, kSFNode, VrmlNode, 35>
{
public:
    SFNode() = default;
    explicit SFNode(VrmlNode* node);
    SFNode(const SFNode&) = delete;
    SFNode& operator=(const SFNode&) = delete;
    ~SFNode() override;
    // One token, handed to vrml1::parse_node.
    void parse() override;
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

class SFRotation : public vrml_fields::SFRotationBase<Vrml1SFClasses, kSFRotation>
{
public:
    using SFRotationBase::SFRotationBase;
    void parse() override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
};

class SFString : public vrml_fields::SFStringBase<Vrml1SFClasses, kSFString>
{
public:
    using SFStringBase::SFStringBase;
    void parse() override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;

    // The parse with the given quote character.
    void read_quoted(char quote);
};

class SFVec2f : public vrml_fields::SFVec2fBase<Vrml1SFClasses, kSFVec2f>
{
public:
    using SFVec2fBase::SFVec2fBase;
    void parse() override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
};

class SFVec3f : public vrml_fields::SFVec3fBase<Vrml1SFClasses, kSFVec3f>
{
public:
    using SFVec3fBase::SFVec3fBase;
    void parse() override;
    void to_string(std::string& out) const override;
    Field* create_copy() const override;
};

}  // namespace vrml1
