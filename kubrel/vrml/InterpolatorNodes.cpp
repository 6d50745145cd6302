/*
 * Sets up the event and field tables of the VRML interpolator nodes. Each constructor that adds a
 * table does so after its base class has run, and this order gives the numbering set_fraction,
 * key, keyValue, value_changed. The concrete classes also set their type number and name.
 */
#include "vrml/InterpolatorNodes.h"

#include "vrml/Field.h"

namespace {

const FieldSpec kInterpolatorFields[] = {
    {"set_fraction", kEventIn, kSFFloat, nullptr},
    {"key", kExposedField, kMFFloat, nullptr},
};

const FieldSpec kSFVec3fFields[] = {
    {"keyValue", kExposedField, kMFVec3f, nullptr},
    {"value_changed", kEventOut, kSFVec3f, "0 0 0"},
};

const FieldSpec kMFVec3fFields[] = {
    {"keyValue", kExposedField, kMFVec3f, nullptr},
    {"value_changed", kEventOut, kMFVec3f, nullptr},
};

const FieldSpec kOrientationFields[] = {
    {"keyValue", kExposedField, kMFRotation, nullptr},
    {"value_changed", kEventOut, kSFRotation, "0 0 1 0"},
};

const FieldSpec kScalarFields[] = {
    {"keyValue", kExposedField, kMFFloat, nullptr},
    {"value_changed", kEventOut, kSFFloat, nullptr},
};

}  // namespace

Interpolator::Interpolator()
{
    add_fields(kInterpolatorFields);
}

SFVec3fInterpolator::SFVec3fInterpolator()
{
    add_fields(kSFVec3fFields);
}

MFVec3fInterpolator::MFVec3fInterpolator()
{
    add_fields(kMFVec3fFields);
}

// The fields come from SFVec3fInterpolator, whose constructor has already run; only the type is
// set here.
ColorInterpolator::ColorInterpolator()
{
    set_type(46, "ColorInterpolator");
}

PositionInterpolator::PositionInterpolator()
{
    set_type(50, "PositionInterpolator");
}

CoordinateInterpolator::CoordinateInterpolator()
{
    set_type(47, "CoordinateInterpolator");
}

NormalInterpolator::NormalInterpolator()
{
    set_type(48, "NormalInterpolator");
}

// Derives straight from Interpolator, so it has to add keyValue and value_changed itself.
OrientationInterpolator::OrientationInterpolator()
{
    set_type(49, "OrientationInterpolator");
    add_fields(kOrientationFields);
}

ScalarInterpolator::ScalarInterpolator()
{
    set_type(51, "ScalarInterpolator");
    add_fields(kScalarFields);
}
