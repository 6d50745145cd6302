#pragma once

#include "vrml/VrmlNode.h"

// Interpolators (category 3): 0 set_fraction, 1 key, 2 keyValue,
// 3 value_changed. Their event handling is not built yet: events are stored
// in the field they name.
class Interpolator : public VrmlNode
{
public:
    Interpolator();
    int category() const override { return 3; }
};

// keyValue MFVec3f, value_changed SFVec3f.
class SFVec3fInterpolator : public Interpolator
{
public:
    SFVec3fInterpolator();
};

// keyValue MFVec3f, value_changed MFVec3f.
class MFVec3fInterpolator : public Interpolator
{
public:
    int values_per_key = 1;  // keyValue values that belong to one key

    MFVec3fInterpolator();
};

class ColorInterpolator : public SFVec3fInterpolator
{
public:
    ColorInterpolator();
};

class PositionInterpolator : public SFVec3fInterpolator
{
public:
    PositionInterpolator();
};

class CoordinateInterpolator : public MFVec3fInterpolator
{
public:
    CoordinateInterpolator();
};

class NormalInterpolator : public MFVec3fInterpolator
{
public:
    NormalInterpolator();
};

class OrientationInterpolator : public Interpolator
{
public:
    OrientationInterpolator();
};

class ScalarInterpolator : public Interpolator
{
public:
    ScalarInterpolator();
};
