#pragma once

#include "vrml/fields/FieldList.h"
#include "vrml/fields/SFFields.h"

#include <memory>
#include <vector>

// Lists of single-valued fields. A value is "[ v v ... ]" (commas are blanks),
// a single value without brackets, or "IS <interface name>". Every parse
// empties the list first; a list cut off by the end of the input keeps the
// elements read so far.
class MFField : public vrml_fields::FieldList<Field>
{
public:
    void parse() override;

protected:
    // IS: the interface field of the same type (MFFloat and MFTime accept
    // each other) is copied; the list stays empty otherwise.
    void parse_is();
};

// The MF classes differ only in their element class, id and name.
// Access is the class elements are read as (SFFloat for MFTime, whose list
// may hold SFFloat elements copied from an MFFloat).
template <class Derived, class Element, int Id, class Access = Element>
class MFFieldOf : public MFField
{
public:
    int type_id() const override { return Id; }
    const char* type_name() const override { return field_type_name(Id); }
    Field* create_copy() const override
    {
        // Owned until whole: copying a node element may refuse the scene.
        std::unique_ptr<Derived> copy(new Derived);
        for (const Field* element : elements)
            copy->elements.push_back(element->create_copy());
        return copy.release();
    }
    Access* at(int i) const { return static_cast<Access*>(elements[i]); }
    void append(Element* element) { elements.push_back(element); }

protected:
    Field* new_element() const override { return new Element; }
};

class MFColor : public MFFieldOf<MFColor, SFColor, kMFColor> {};
class MFFloat : public MFFieldOf<MFFloat, SFFloat, kMFFloat> {};
class MFInt32 : public MFFieldOf<MFInt32, SFInt32, kMFInt32> {};
class MFRotation : public MFFieldOf<MFRotation, SFRotation, kMFRotation> {};
class MFString : public MFFieldOf<MFString, SFString, kMFString> {};
class MFTime : public MFFieldOf<MFTime, SFTime, kMFTime, SFFloat> {};
class MFVec2f : public MFFieldOf<MFVec2f, SFVec2f, kMFVec2f> {};
class MFVec3f : public MFFieldOf<MFVec3f, SFVec3f, kMFVec3f> {};

class MFNode : public MFFieldOf<MFNode, SFNode, kMFNode>
{
public:
    void parse() override;
    // Reads the default of an MFNode declaration, recording each element's
    // text; "[ ]" gives one element holding an empty node.
    void record_texts();
};
