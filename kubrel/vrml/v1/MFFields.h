#pragma once

#include "vrml/fields/FieldList.h"
#include "vrml/v1/SFFields.h"

#include <vector>

namespace vrml1 {

// Lists of single-valued fields (vrml_fields::FieldList).
class MFField : public vrml_fields::FieldList<Field, Vrml1FieldReading>
{
public:
    static const char* type_name_of(int type_id) { return field_type_name(type_id); }
};

class MFColor : public vrml_fields::MFFieldOf<MFField, MFColor, SFColor, kMFColor> {};
class MFFloat : public vrml_fields::MFFieldOf<MFField, MFFloat, SFFloat, kMFFloat> {};
class MFLong : public vrml_fields::MFFieldOf<MFField, MFLong, SFLong, kMFLong> {};
class MFString : public vrml_fields::MFFieldOf<MFField, MFString, SFString, kMFString> {};
class MFVec2f : public vrml_fields::MFFieldOf<MFField, MFVec2f, SFVec2f, kMFVec2f> {};
class MFVec3f : public vrml_fields::MFFieldOf<MFField, MFVec3f, SFVec3f, kMFVec3f> {};

class MFNode : public vrml_fields::MFNodeOf<MFField, MFNode, SFNode, kMFNode> {};

}  // namespace vrml1
