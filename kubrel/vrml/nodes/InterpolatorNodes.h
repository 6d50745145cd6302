#pragma once

#include "vrml/nodes/VrmlNode.h"

class Field;

// Interpolators (category 3): 0 set_fraction, 1 key, 2 keyValue,
// 3 value_changed. An event on set_fraction stores the fraction and sets
// value_changed piecewise-linearly over the keys, searched from the front:
// below the first key the first value, above the last key the last value, a
// fraction equal to a key that key's (first) value. Keys that do not ascend
// leave value_changed as it was for the fractions no interval holds. Events
// on fields 1 to 3 are stored and reported as id 3; other indices are
// reported and change nothing. A keyValue list too short for the keys
// selected is reported and leaves value_changed unchanged.
class Interpolator : public VrmlNode
{
public:
    Interpolator();
    int category() const override { return 3; }
    void event_in(int field_index, Field* value) override;

protected:
    // Called once per set_fraction with the number of keys (at least 1).
    virtual void prepare(int key_count) { (void)key_count; }
    // How many key values keyValue holds for the keys.
    virtual int value_count() const { return 0; }
    // value_changed = key value j.
    virtual void take_value(int j) { (void)j; }
    // value_changed = key value j blended towards key value j + 1 by t.
    virtual void blend_values(int j, double t) { (void)j, (void)t; }

private:
    void interpolate();
};

// keyValue MFVec3f, value_changed SFVec3f.
class SFVec3fInterpolator : public Interpolator
{
public:
    SFVec3fInterpolator();

protected:
    int value_count() const override;
    void take_value(int j) override;
    void blend_values(int j, double t) override;
};

// keyValue MFVec3f, value_changed MFVec3f.
class MFVec3fInterpolator : public Interpolator
{
public:
    int values_per_key = 1;  // keyValue values that belong to one key

    MFVec3fInterpolator();
    // value_changed = copies of keyValue start .. start + values_per_key - 1;
    // sends value_changed.
    void copy_key_values(int start);

protected:
    void prepare(int key_count) override;
    int value_count() const override;
    void take_value(int j) override;
    void blend_values(int j, double t) override;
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

protected:
    int value_count() const override;
    void take_value(int j) override;
    void blend_values(int j, double t) override;
};

class ScalarInterpolator : public Interpolator
{
public:
    ScalarInterpolator();

protected:
    int value_count() const override;
    void take_value(int j) override;
    void blend_values(int j, double t) override;
};
