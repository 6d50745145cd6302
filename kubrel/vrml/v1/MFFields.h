#pragma once

#include "vrml/fields/FieldList.h"
#include "vrml/v1/SFFields.h"

namespace vrml1 {

// Lists of single-valued fields: those named as in VRML 2.0, and MFLong.
#include "vrml/fields/shared_mf_classes.inc"

class MFLong : public vrml_fields::MFFieldOf<MFField, MFLong, SFLong, kMFLong> {};

}  // namespace vrml1
