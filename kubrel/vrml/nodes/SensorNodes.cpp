/*
 * Gives the sensor nodes their fields and runs the two that act by themselves, the clock and the
 * touch button. A tick of TimeSensor reads the time from its own field, starts or ends the active
 * period, and sends the fraction of the current cycle. Timing mode and end time are derived from
 * the fields, the mode first because the end time depends on it; they are renewed while the sensor
 * is inactive and after an event changes one of their sources. TouchSensor keeps its whole state
 * in its isActive and isOver fields.
 */
#include "vrml/nodes/SensorNodes.h"

#include "vrml/fields/SFFields.h"

#include <cmath>

namespace {

// The order of the rows gives the field indices: TimeSensorField and the indices listed in the
// header must change along with it.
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

// set_pressed addresses rows 4, 5 and 6 by plain number, so a row put in before them would shift
// what it reads and sends.
const FieldSpec kTouchSensorFields[] = {
    {"enabled", kExposedField, kSFBool, "TRUE"},
    {"hitNormal_changed", kEventOut, kSFVec3f, "0 0 0"},
    {"hitPoint_changed", kEventOut, kSFVec3f, "0 0 0"},
    {"hitTexCoord_changed", kEventOut, kSFVec3f, "0 0 0"},
    {"isActive", kEventOut, kSFBool, "FALSE"},
    {"isOver", kEventOut, kSFBool, "FALSE"},
    {"touchTime", kEventOut, kSFTime, nullptr},
};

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

const FieldSpec kSphereSensorFields[] = {
    {"autoOffset", kExposedField, kSFBool, "TRUE"},
    {"enabled", kExposedField, kSFBool, "TRUE"},
    {"offset", kExposedField, kSFRotation, "0 1 0 0"},
    {"isActive", kEventOut, kSFBool, nullptr},
    {"rotation_changed", kEventOut, kSFRotation, "0 0 1 0"},
    {"trackPoint_changed", kEventOut, kSFVec3f, "0 0 0"},
};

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
    set_type(20, "TimeSensor");
    add_fields(kTimeSensorFields);
}

namespace {

// Positions in kTimeSensorFields. event_in takes kTime, the last one, as its upper bound.
enum TimeSensorField {
    kCycleInterval = 0,
    kEnabled = 1,
    kLoop = 2,
    kStartTime = 3,
    kStopTime = 4,
    kCycleTime = 5,
    kFractionChanged = 6,
    kIsActive = 7,
    kTime = 8,
};

}  // namespace

// A stopTime not after startTime is ignored: with the defaults, 0 and 0 without loop, the mode is
// 1. With startTime 10 and stopTime 20 it is 3, or 2 when looping.
void TimeSensor::compute_timing_mode()
{
    const double start = field_at<SFTime>(kStartTime)->value;
    const double stop = field_at<SFTime>(kStopTime)->value;
    const int loop = field_at<SFBool>(kLoop)->value;
    // A NaN compares as neither, and counts as a later stopTime.
    if (start >= stop)
        timing_mode = loop ? 0 : 1;
    else
        timing_mode = loop ? 2 : 3;
}

// Needs timing_mode to be current. In mode 3 with startTime 10 and cycleInterval 5, a stopTime of
// 12 gives 12 and one of 20 gives 15. Mode 0 leaves the old end_time standing, which is why tick
// checks the mode whenever it compares with it.
void TimeSensor::compute_end_time()
{
    const double cycle_end =
        field_at<SFTime>(kStartTime)->value + field_at<SFTime>(kCycleInterval)->value;
    const double stop = field_at<SFTime>(kStopTime)->value;
    switch (timing_mode) {
    case 1:
        end_time = cycle_end;
        break;
    case 2:
        end_time = stop;
        break;
    case 3:
        end_time = stop < cycle_end ? stop : cycle_end;
        break;
    default:
        break;
    }
}

int TimeSensor::update_fraction()
{
    const double now = field_at<SFTime>(kTime)->value;
    // Cycles since startTime; the part after the point is the place in the current cycle. With
    // startTime 10, cycleInterval 4 and the time 15, a is 1.25 and f is 0.25.
    const double a =
        (now - field_at<SFTime>(kStartTime)->value) / field_at<SFTime>(kCycleInterval)->value;
    const double f = a - std::floor(a);
    SFFloat* fraction = field_at<SFFloat>(kFractionChanged);
    // The fraction only falls when a cycle boundary was crossed. From 0.75 to 0.25, 1.0 is sent in
    // place of 0.25 so that receivers get the end value of the cycle, while 0.25 is kept for the
    // next comparison.
    if (last_fraction > f) {
        fraction->value = 1.0;
        last_fraction = f;
        get_field(kCycleTime)->send_event();
        return 1;
    }
    fraction->value = f;
    last_fraction = f;
    return 0;
}

int TimeSensor::tick()
{
    if (!field_at<SFBool>(kEnabled)->value)
        return 0;
    const double now = field_at<SFTime>(kTime)->value;
    // Stored at every tick of an enabled sensor, but sent only when the sensor starts or
    // update_fraction finds a new cycle.
    field_at<SFTime>(kCycleTime)->value = now;
    SFBool* active = field_at<SFBool>(kIsActive);
    if (!active->value) {
        compute_timing_mode();
        compute_end_time();
        if (now < field_at<SFTime>(kStartTime)->value)
            return 0;
        // A period already over does not start: with the default fields end_time is 1, so a first
        // tick at time 100 sends nothing.
        if (now > end_time && timing_mode != 0)
            return 0;
        // Clears what an earlier period left, which the first fraction of this one could otherwise
        // fall below and so be taken for a new cycle. The starting tick sends no fraction; that
        // begins with the next one.
        last_fraction = 0;
        active->value = 1;
        active->send_event();
        get_field(kCycleTime)->send_event();
        return 1;
    }
    // The ending tick still sends time and fraction. With the default fields, a last fraction of
    // 0.9 and the time 1.1, isActive goes off and the fraction 0.1, being below 0.9, is sent as
    // 1.0.
    if (timing_mode != 0 && now > end_time) {
        active->value = 0;
        active->send_event();
    }
    update_fraction();
    get_field(kTime)->send_event();
    get_field(kFractionChanged)->send_event();
    return 1;
}

void TimeSensor::event_in(int field_index, Field* value)
{
    if (field_index < 0 || field_index > kTime) {
        report_unknown_event_field(field_index);
        return;
    }
    // Taken before the base class handles the event, since afterwards the old value is gone and a
    // change from on to off could not be told.
    const int was_enabled = field_at<SFBool>(kEnabled)->value;
    if (field_at<SFBool>(kIsActive)->value) {
        if (field_index == kCycleInterval || field_index == kStartTime)
            return;
        if (field_index == kStopTime
            && field_at<SFTime>(kStartTime)->value >= static_cast<const SFFloat*>(value)->value)
            return;
    }
    VrmlNode::event_in(field_index, value);
    switch (field_index) {
    case kCycleInterval:
    case kLoop:
    case kStartTime:
    case kStopTime:
        // Lets an active sensor follow the change at once: loop turned off in mode 0 gives mode 1,
        // and the next tick past the end of the first cycle ends it.
        compute_timing_mode();
        compute_end_time();
        get_field(field_index)->send_event();
        break;
    case kEnabled:
        // Turning the sensor on sends nothing here; the next tick finds it inactive and may start
        // it.
        if (!field_at<SFBool>(kEnabled)->value && was_enabled) {
            field_at<SFBool>(kIsActive)->value = 0;
            get_field(kIsActive)->send_event();
            get_field(kTime)->send_event();
            get_field(kFractionChanged)->send_event();
            get_field(kEnabled)->send_event();
        }
        break;
    default:
        report_unknown_event_field(field_index);
        break;
    }
}

TouchSensor::TouchSensor()
{
    set_type(21, "TouchSensor");
    add_fields(kTouchSensorFields);
}

int TouchSensor::set_pressed(int pressed)
{
    SFBool* active = field_at<SFBool>(4);
    if (pressed) {
        if (!field_at<SFBool>(5)->value || active->value)
            return 0;
        active->value = 1;
        active->send_event();
        return 1;
    }
    // isActive is not checked first, so a release sends it and returns 1 even for a sensor that
    // was never pressed.
    active->value = 0;
    active->send_event();
    if (field_at<SFBool>(5)->value)
        get_field(6)->send_event();
    return 1;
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
