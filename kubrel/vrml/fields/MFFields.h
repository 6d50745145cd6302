#pragma once

#include "vrml/fields/FieldList.h"
#include "vrml/fields/SFFields.h"

#include <vector>

// Lists of single-valued fields. A value is "[ v v ... ]" (commas are blanks),
// a single value without brackets, or "IS <interface name>". Every parse
// empties the list first; a list cut off by the end of the input keeps the
// elements read so far.
class MFField : public vrml_fields::FieldList<Field>
{
public:
    void parse() override;
    static const char* type_name_of(int type_id) { return field_type_name(type_id); }

protected:
    // IS: the interface field of the same type (MFFloat and MFTime accept
    // each other) is copied; the list stays empty otherwise.
    void parse_is();
};

class MFColor : public vrml_fields::MFFieldOf<MFField, MFColor, SFColor, kMFColor> {};
class MFFloat : public vrml_fields::MFFieldOf<MFField, MFFloat, SFFloat, kMFFloat> {};
class MFInt32 : public vrml_fields::MFFieldOf<MFField, MFInt32, SFInt32, kMFInt32> {};
class MFRotation : public vrml_fields::MFFieldOf<MFField, MFRotation, SFRotation, kMFRotation> {};
class MFString : public vrml_fields::MFFieldOf<MFField, MFString, SFString, kMFString> {};
class MFTime : public vrml_fields::MFFieldOf<MFField, MFTime, SFTime, kMFTime, SFFloat> {};
class MFVec2f : public vrml_fields::MFFieldOf<MFField, MFVec2f, SFVec2f, kMFVec2f> {};
class MFVec3f : public vrml_fields::MFFieldOf<MFField, MFVec3f, SFVec3f, kMFVec3f> {};

class MFNode : public vrml_fields::MFFieldOf<MFField, MFNode, SFNode, kMFNode>
{
public:
    void parse() override;
    // Reads the default of an MFNode declaration, recording each element's
    // text; "[ ]" gives one element holding an empty node.
    void record_texts();
};
