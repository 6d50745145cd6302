/*
 * Builds the seven sensor nodes, each from a constant table that lists its fields with their kind,
 * value type and default text. A constructor sets the type code and name, then hands its table to
 * add_fields, so changing a sensor's interface means changing its table. The two update methods,
 * tick and set_pressed, return 0 and leave the node as it is.
 */
#include "vrml/SensorNodes.h"

#include "vrml/Field.h"

namespace {

// The defaults describe a one-second cycle from time 0 that does not repeat; VRML ignores a
// stopTime that is not later than startTime. Entries with a null last member have no default text.
const FieldSpec kTimeSensorFields[] = {
    {"cycleInterval", kExposedField, kSFTime, "1"},
    {"enabled", kExposedField, kSFBool, "TRUE"},
    {"loop", kExposedField, kSFBool, "FALSE"},
    {"startTime", kExposedField, kSFTime, "0"},
    {"stopTime", kExposedField, kSFTime, "0"},
    {"cycleTime", kEventOut, kSFTime, nullptr},
    {"fraction_changed", kEventOut, kSFFloat, nullptr},
    {"isActive", kEventOut, kSFBool, "FALSE"},
    {"time", kEventOut, kSFTime, nullptr},
};

const FieldSpec kTouchSensorFields[] = {
    {"enabled", kExposedField, kSFBool, "TRUE"},
    {"hitNormal_changed", kEventOut, kSFVec3f, "0 0 0"},
    {"hitPoint_changed", kEventOut, kSFVec3f, "0 0 0"},
    {"hitTexCoord_changed", kEventOut, kSFVec3f, "0 0 0"},
    {"isActive", kEventOut, kSFBool, "FALSE"},
    {"isOver", kEventOut, kSFBool, "FALSE"},
    {"touchTime", kEventOut, kSFTime, nullptr},
};

// The default maxPosition lies below minPosition on both axes, which in VRML means that the
// translation is not clamped.
const FieldSpec kPlaneSensorFields[] = {
    {"autoOffset", kExposedField, kSFBool, "TRUE"},
    {"enabled", kExposedField, kSFBool, "TRUE"},
    {"maxPosition", kExposedField, kSFVec2f, "-1 -1"},
    {"minPosition", kExposedField, kSFVec2f, "0 0"},
    {"offset", kExposedField, kSFVec3f, "0 0 0"},
    {"isActive", kEventOut, kSFBool, nullptr},
    {"trackPoint_changed", kEventOut, kSFVec3f, "0 0 0"},
    {"translation_changed", kEventOut, kSFVec3f, "0 0 0"},
};

// The offset is a rotation here, by default of angle 0 about the y axis, so it turns nothing.
const FieldSpec kSphereSensorFields[] = {
    {"autoOffset", kExposedField, kSFBool, "TRUE"},
    {"enabled", kExposedField, kSFBool, "TRUE"},
    {"offset", kExposedField, kSFRotation, "0 1 0 0"},
    {"isActive", kEventOut, kSFBool, nullptr},
    {"rotation_changed", kEventOut, kSFRotation, "0 0 1 0"},
    {"trackPoint_changed", kEventOut, kSFVec3f, "0 0 0"},
};

// A maxAngle of -1 below a minAngle of 0 leaves the rotation unclamped. The offset is a single
// angle, and diskAngle is in radians, about 15 degrees.
const FieldSpec kCylinderSensorFields[] = {
    {"autoOffset", kExposedField, kSFBool, "TRUE"},
    {"diskAngle", kExposedField, kSFFloat, "0.262"},
    {"enabled", kExposedField, kSFBool, "TRUE"},
    {"maxAngle", kExposedField, kSFFloat, "-1"},
    {"minAngle", kExposedField, kSFFloat, "0"},
    {"offset", kExposedField, kSFFloat, "0"},
    {"isActive", kEventOut, kSFBool, "TRUE"},
    {"rotation_changed", kEventOut, kSFRotation, "0 0 1 0"},
    {"trackPoint_changed", kEventOut, kSFVec3f, "0 0 0"},
};

const FieldSpec kProximitySensorFields[] = {
    {"center", kExposedField, kSFVec3f, "0 0 0"},
    {"size", kExposedField, kSFVec3f, "0 0 0"},
    {"enabled", kExposedField, kSFBool, "TRUE"},
    {"isActive", kEventOut, kSFBool, nullptr},
    {"position_changed", kEventOut, kSFVec3f, "0 0 0"},
    {"orientation_changed", kEventOut, kSFRotation, "0 0 1 0"},
    {"enterTime", kEventOut, kSFTime, nullptr},
    {"exitTime", kEventOut, kSFTime, nullptr},
};

// The order differs from ProximitySensor, where size comes before enabled, so a field position
// from one table does not fit the other.
const FieldSpec kVisibilitySensorFields[] = {
    {"center", kExposedField, kSFVec3f, "0 0 0"},
    {"enabled", kExposedField, kSFBool, "TRUE"},
    {"size", kExposedField, kSFVec3f, "0 0 0"},
    {"enterTime", kEventOut, kSFTime, nullptr},
    {"exitTime", kEventOut, kSFTime, nullptr},
    {"isActive", kEventOut, kSFBool, "FALSE"},
};

}  // namespace

TimeSensor::TimeSensor()
{
    // The sensors take the codes 16 to 22 in alphabetical order of their names; the scene walk
    // counts nodes by type code, so each needs its own.
    set_type(20, "TimeSensor");
    add_fields(kTimeSensorFields);
}

int TimeSensor::tick()
{
    return 0;
}

TouchSensor::TouchSensor()
{
    set_type(21, "TouchSensor");
    add_fields(kTouchSensorFields);
}

// The parameter has no name because the button state is not used.
int TouchSensor::set_pressed(int)
{
    return 0;
}

PlaneSensor::PlaneSensor()
{
    set_type(17, "PlaneSensor");
    add_fields(kPlaneSensorFields);
}

SphereSensor::SphereSensor()
{
    set_type(19, "SphereSensor");
    add_fields(kSphereSensorFields);
}

CylinderSensor::CylinderSensor()
{
    set_type(16, "CylinderSensor");
    add_fields(kCylinderSensorFields);
}

ProximitySensor::ProximitySensor()
{
    set_type(18, "ProximitySensor");
    add_fields(kProximitySensorFields);
}

VisibilitySensor::VisibilitySensor()
{
    set_type(22, "VisibilitySensor");
    add_fields(kVisibilitySensorFields);
}
