#pragma once

#include "vrml/fields/FieldList.h"
#include "vrml/fields/SFFields.h"

// Lists of single-valued fields: those named as in VRML 1.0, and the ones
// below.
#include "vrml/fields/shared_mf_classes.inc"

class MFInt32 : public vrml_fields::MFFieldOf<MFField, MFInt32, SFInt32, kMFInt32> {};
class MFRotation : public vrml_fields::MFFieldOf<MFField, MFRotation, SFRotation, kMFRotation> {};
class MFTime : public vrml_fields::MFFieldOf<MFField, MFTime, SFTime, kMFTime, SFFloat> {};
