#pragma once

#include "math/Matrix.h"
#include "math/Vector.h"

// A rotation (axis, angle in radians) as scene files give it; the axis need
// not be normalised.
struct AxisAngle {
    Vector axis;
    double angle;
};

// The 4x4 matrix T * C * R * SR * S * SR^-1 * C^-1 of a scene transform:
// scale about the scale orientation, rotate, both about the center, then
// translate. Rotations are right-handed for column vectors.
Matrix transform_matrix(const Vector& translation, const Vector& center, const AxisAngle& rotation,
                        const Vector& scale, const AxisAngle& scale_orientation);
