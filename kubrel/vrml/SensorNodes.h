#pragma once

#include "vrml/VrmlNode.h"

// The sensor nodes (category 5). Only TimeSensor and TouchSensor will have
// behaviour; while the event model is not built their updates send nothing.

class TimeSensor : public VrmlNode
{
public:
    int timing_mode = 0;      // 0 to 3, from startTime, stopTime and loop
    double end_time = 0;      // seconds
    double last_fraction = 0;

    TimeSensor();
    // One clock step; 1 when it sent an event.
    int tick();
};

class TouchSensor : public VrmlNode
{
public:
    TouchSensor();
    // The pointer button state; 1 when it sent an event.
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
