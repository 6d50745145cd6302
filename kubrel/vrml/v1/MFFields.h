#pragma once

#include "vrml/fields/FieldList.h"
#include "vrml/v1/SFFields.h"

#include <vector>

namespace vrml1 {

// Lists of single-valued fields: "[ v v ... ]" (commas are blanks) or a
// single value without brackets. Every parse empties the list first; a list
// cut off by the end of the input keeps the elements read so far.
class MFField : public vrml_fields::FieldList<Field>
{
public:
    void parse() override;
};

// The MF classes differ only in their element class, id and name.
template <class Derived, class Element, int Id>
class MFFieldOf : public MFField
{
public:
    int type_id() const override { return Id; }
    const char* type_name() const override { return Derived::kTypeName; }
    Field* create_copy() const override
    {
        Derived* copy = new Derived;
        for (const Field* element : elements)
            copy->elements.push_back(element->create_copy());
        return copy;
    }
    Element* at(int i) const { return static_cast<Element*>(elements[i]); }
    void append(Element* element) { elements.push_back(element); }

protected:
    Field* new_element() const override { return new Element; }
};

class MFColor : public MFFieldOf<MFColor, SFColor, kMFColor>
{
public:
    static constexpr const char* kTypeName = "MFColor";
};
class MFFloat : public MFFieldOf<MFFloat, SFFloat, kMFFloat>
{
public:
    static constexpr const char* kTypeName = "MFFloat";
};
class MFLong : public MFFieldOf<MFLong, SFLong, kMFLong>
{
public:
    static constexpr const char* kTypeName = "MFLong";
};
class MFString : public MFFieldOf<MFString, SFString, kMFString>
{
public:
    static constexpr const char* kTypeName = "MFString";
};
class MFVec2f : public MFFieldOf<MFVec2f, SFVec2f, kMFVec2f>
{
public:
    static constexpr const char* kTypeName = "MFVec2f";
};
class MFVec3f : public MFFieldOf<MFVec3f, SFVec3f, kMFVec3f>
{
public:
    static constexpr const char* kTypeName = "MFVec3f";
};

class MFNode : public MFFieldOf<MFNode, SFNode, kMFNode>
{
public:
    static constexpr const char* kTypeName = "MFNode";
    // Elements are node type names read by vrml1::parse_node.
    void parse() override;
    // Reads the default of an MFNode declaration, recording each element's
    // text; "[ ]" gives one element holding an empty node.
    void record_texts();
};

}  // namespace vrml1
