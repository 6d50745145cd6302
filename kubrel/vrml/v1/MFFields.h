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
    static const char* type_name_of(int type_id) { return field_type_name(type_id); }
};

class MFColor : public vrml_fields::MFFieldOf<MFField, MFColor, SFColor, kMFColor> {};
class MFFloat : public vrml_fields::MFFieldOf<MFField, MFFloat, SFFloat, kMFFloat> {};
class MFLong : public vrml_fields::MFFieldOf<MFField, MFLong, SFLong, kMFLong> {};
class MFString : public vrml_fields::MFFieldOf<MFField, MFString, SFString, kMFString> {};
class MFVec2f : public vrml_fields::MFFieldOf<MFField, MFVec2f, SFVec2f, kMFVec2f> {};
class MFVec3f : public vrml_fields::MFFieldOf<MFField, MFVec3f, SFVec3f, kMFVec3f> {};

class MFNode : public vrml_fields::MFFieldOf<MFField, MFNode, SFNode, kMFNode>
{
public:
    // Elements are node type names read by vrml1::parse_node.
    void parse() override;
    // Reads the default of an MFNode declaration, recording each element's
    // text; "[ ]" gives one element holding an empty node.
    void record_texts();
};

}  // namespace vrml1
