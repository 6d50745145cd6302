#pragma once

#include "vrml/nodes/VrmlNode.h"

class Field;

// The sensor nodes (category 5). TimeSensor and TouchSensor have behaviour;
// the others only store the events they get.

// The library's clock. Fields: 0 cycleInterval, 1 enabled, 2 loop,
// 3 startTime, 4 stopTime, 5 cycleTime, 6 fraction_changed, 7 isActive,
// 8 time. Whoever ticks it writes the current time (seconds) into field 8
// first. Timing modes: 0 loops without end, 1 one cycle, 2 loops until
// stopTime, 3 one cycle or until stopTime, whichever comes first.
class TimeSensor : public VrmlNode
{
public:
    int timing_mode = 0;      // 0 to 3, from startTime, stopTime and loop
    double end_time = 0;      // seconds; an active sensor of mode 1-3 ends after it
    double last_fraction = 0;

    TimeSensor();
    // One clock step; 1 when it sent an event. An inactive sensor takes its
    // timing mode and end time from the current field values first, so
    // values read from a file count without an event.
    int tick();
    // An active sensor ignores cycleInterval and startTime, and a stopTime
    // not after startTime. Turning enabled off deactivates it. Events on the
    // eventOuts are stored and reported; other indices are reported only.
    void event_in(int field_index, Field* value) override;
    void compute_timing_mode();
    void compute_end_time();
    // fraction_changed for the current time; 1 when a new cycle began
    // (the fraction is then exactly 1.0).
    int update_fraction();
};

// No picking: isOver changes only by events. Fields: 0 enabled,
// 1 hitNormal_changed, 2 hitPoint_changed, 3 hitTexCoord_changed,
// 4 isActive, 5 isOver, 6 touchTime.
class TouchSensor : public VrmlNode
{
public:
    TouchSensor();
    // The pointer button state (non-zero pressed); 1 when it sent an event.
    // A press counts only over the sensor and when not active already; a
    // release always deactivates it.
    int set_pressed(int pressed);
};

class PlaneSensor : public VrmlNode
{
public:
    PlaneSensor();
};

class SphereSensor : public VrmlNode
{
public:
    SphereSensor();
};

class CylinderSensor : public VrmlNode
{
public:
    CylinderSensor();
};

class ProximitySensor : public VrmlNode
{
public:
    ProximitySensor();
};

class VisibilitySensor : public VrmlNode
{
public:
    VisibilitySensor();
};
