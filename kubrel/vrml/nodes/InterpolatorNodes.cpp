/*
 * Turns a fraction into a value by finding its place among the keys. An event on field 0 is stored
 * and then starts interpolate, which picks either one key or an interval with a weight. The
 * derived class does the rest: prepare, then value_count as a bounds check, then take_value or
 * blend_values, which write field 3. All of this relies on one layout: 0 set_fraction, 1 key, 2
 * keyValue, 3 value_changed.
 */
#include "vrml/nodes/InterpolatorNodes.h"

#include "vrml/fields/MFFields.h"

#include <iostream>

namespace {

const FieldSpec kInterpolatorFields[] = {
    {"set_fraction", kEventIn, kSFFloat, nullptr},
    {"key", kExposedField, kMFFloat, nullptr},
};

// Each of these four tables must keep keyValue first and value_changed second, as they become
// fields 2 and 3 after the two common rows.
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

// Sets only the type: fields 2 and 3 have to come from the base class, whose constructor has
// already run.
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

// The handler and the key search shared by every interpolator.

void Interpolator::event_in(int field_index, Field* value)
{
    // Checked before the base handler, so an index outside the four fields is reported and nothing
    // is stored.
    if (field_index < 0 || field_index > 3) {
        report_unknown_event_field(field_index);
        return;
    }
    VrmlNode::event_in(field_index, value);
    if (field_index != 0) {
        report_unknown_event_field(3);
        return;
    }
    // Only a new fraction starts a computation, and it must be stored by now because interpolate
    // reads it from field 0. Changed keys or key values take effect at the next fraction.
    interpolate();
}

void Interpolator::interpolate()
{
    const double f = field_at<SFFloat>(0)->value;
    const MFFloat* key = field_at<MFFloat>(1);
    const int n = key->size();
    int first = -1;  // the key value taken, or the start of the interval
    double t = -1;   // below 0: the whole value
    // Without keys nothing is computed, and the event at the end carries the value already held.
    if (n > 0) {
        auto k = [key](int i) { return key->at(i)->value; };
        // Outside the key range the nearest end value is taken whole, with no extrapolation.
        if (k(0) > f) {
            first = 0;
        } else if (f > k(n - 1)) {
            first = n - 1;
        } else if (f == k(0)) {
            first = 0;
        } else {
            // With keys 0, 0.5, 1 and fraction 0.75, the pass for i = 1 finds key 2 greater, so
            // first is 1 and t is 0.25 / 0.5 = 0.5. Fraction 0.5 equals key 1 and takes its value
            // whole. Of several equal keys the first one counts.
            for (int i = 0; i + 1 < n; i++) {
                if (f == k(i + 1)) {
                    first = i + 1;
                    break;
                }
                if (k(i + 1) > f) {
                    first = i;
                    // The divisor is above 0: key i was found to be below f, and key i + 1 is
                    // above it.
                    t = (f - k(i)) / (k(i + 1) - k(i));
                    break;
                }
            }
        }
    }
    if (first >= 0) {
        // Must precede value_count, which for the MFVec3f kind depends on the group size set here.
        // The key count passed is at least 1.
        prepare(n);
        // The highest key value needed: a blend also reads the one after first.
        const int last = t < 0 ? first : first + 1;
        if (last >= value_count())
            std::cout << "Event error: too few key values in node " << type_name << std::endl;
        else if (t < 0)
            take_value(first);
        else
            blend_values(first, t);
    }
    get_field(3)->send_event();
}

int SFVec3fInterpolator::value_count() const
{
    return field_at<MFVec3f>(2)->size();
}

void SFVec3fInterpolator::take_value(int j)
{
    field_at<SFVec3f>(3)->value = field_at<MFVec3f>(2)->at(j)->value;
}

void SFVec3fInterpolator::blend_values(int j, double t)
{
    const MFVec3f* values = field_at<MFVec3f>(2);
    const Vector& a = values->at(j)->value;
    const Vector& b = values->at(j + 1)->value;
    field_at<SFVec3f>(3)->value = a + t * (b - a);
}

void MFVec3fInterpolator::prepare(int key_count)
{
    // Each key owns a group of equal size. 12 vectors for 3 keys give 4 per key; 13 also give 4,
    // and the last vector is unused.
    values_per_key = field_at<MFVec3f>(2)->size() / key_count;
}

int MFVec3fInterpolator::value_count() const
{
    // Counts whole groups, not vectors. With fewer vectors than keys the group size is 0, and the
    // answer 0 avoids the division and leads to the error message in interpolate.
    return values_per_key > 0 ? field_at<MFVec3f>(2)->size() / values_per_key : 0;
}

void MFVec3fInterpolator::copy_key_values(int start)
{
    const MFVec3f* values = field_at<MFVec3f>(2);
    MFVec3f* out = field_at<MFVec3f>(3);
    out->clear();
    // Copies are appended, so the output list and keyValue don't share elements.
    for (int q = 0; q < values_per_key && start + q < values->size(); q++)
        out->append(static_cast<SFVec3f*>(values->at(start + q)->create_copy()));
    out->send_event();
}

void MFVec3fInterpolator::take_value(int j)
{
    copy_key_values(j * values_per_key);
}

void MFVec3fInterpolator::blend_values(int j, double t)
{
    const MFVec3f* values = field_at<MFVec3f>(2);
    MFVec3f* out = field_at<MFVec3f>(3);
    const int m = values_per_key;
    out->clear();
    for (int q = 0; q < m; q++) {
        // Vector q of one group is blended with vector q of the next. With 4 per key, j = 1 and q
        // = 2, these are vectors 6 and 10. The check in interpolate has made sure that group j + 1
        // is complete.
        const Vector& a = values->at(j * m + q)->value;
        const Vector& b = values->at((j + 1) * m + q)->value;
        Vector v = a + t * (b - a);
        out->append(new SFVec3f(v.x, v.y, v.z));
    }
}

int OrientationInterpolator::value_count() const
{
    return field_at<MFRotation>(2)->size();
}

void OrientationInterpolator::take_value(int j)
{
    field_at<SFRotation>(3)->set_value(field_at<MFRotation>(2)->at(j));
}

void OrientationInterpolator::blend_values(int j, double t)
{
    const MFRotation* values = field_at<MFRotation>(2);
    const SFRotation* a = values->at(j);
    const SFRotation* b = values->at(j + 1);
    SFRotation* out = field_at<SFRotation>(3);
    // Axis and angle are blended separately. Angles 0 and 2 about the same axis give 0.5 about
    // that axis at t = 0.25.
    out->axis = a->axis + t * (b->axis - a->axis);
    out->angle = a->angle + t * (b->angle - a->angle);
}

int ScalarInterpolator::value_count() const
{
    return field_at<MFFloat>(2)->size();
}

void ScalarInterpolator::take_value(int j)
{
    field_at<SFFloat>(3)->value = field_at<MFFloat>(2)->at(j)->value;
}

void ScalarInterpolator::blend_values(int j, double t)
{
    const MFFloat* values = field_at<MFFloat>(2);
    const double a = values->at(j)->value;
    const double b = values->at(j + 1)->value;
    // Values 10 and 20 with t = 0.5 give 15.
    field_at<SFFloat>(3)->value = a + t * (b - a);
}
