/*
 * Builds one scene transform as a product of elementary 4x4 matrices, each made by a small helper.
 */
#include "math/transform_matrix.h"

namespace {

// A sign of -1 gives the inverse rotation, with which transform_matrix undoes the scale
// orientation.
Matrix rotation_matrix(const AxisAngle& rotation, double sign)
{
    Vector axis = rotation.axis;
    axis.normalize();
    Matrix m(4);
    // set_rotation turns by minus its angle for column vectors.
    m.set_rotation(axis, -sign * rotation.angle);
    return m;
}

Matrix translation_matrix(const Vector& t)
{
    Matrix m(4);
    m.set_translation(t);
    return m;
}

}  // namespace

Matrix transform_matrix(const Vector& translation, const Vector& center, const AxisAngle& rotation,
                        const Vector& scale, const AxisAngle& scale_orientation)
{
    Matrix scaling(4);
    scaling.set_scale(scale);
    // For column vectors the rightmost factor acts first: the center moves to the origin before
    // any scaling or turning, and moves back before the final translation.
    return translation_matrix(translation) * translation_matrix(center) *
           rotation_matrix(rotation, 1) * rotation_matrix(scale_orientation, 1) * scaling *
           rotation_matrix(scale_orientation, -1) * translation_matrix(-center);
}
