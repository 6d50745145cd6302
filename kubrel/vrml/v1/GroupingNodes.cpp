/*
 * Builds the VRML 1.0 grouping, light, level-of-detail and camera nodes from field tables, and
 * composes the matrix of a MatrixTransform. Nodes derived from GroupingNode get its three fields
 * first, so their own tables start at index 3; LOD and PerspectiveCamera derive from VrmlNode
 * directly and start at 0. The index constants in the header and the field_at calls below depend
 * on this numbering.
 */
#include "vrml/v1/GroupingNodes.h"

#include "math/transform_matrix.h"
#include "vrml/v1/SFFields.h"

namespace vrml1 {

namespace {

const FieldSpec kGroupingFields[] = {
    {"children", kPlainField, kMFNode, nullptr},
    {"bboxCenter", kPlainField, kSFVec3f, "0 0 0"},
    {"bboxSize", kPlainField, kSFVec3f, "-1 -1 -1"},
};

// Rows become fields 3 to 7 in this order. compute_transform_matrix fetches them by number and
// type, so a moved row must be moved there too.
const FieldSpec kMatrixTransformFields[] = {
    {"center", kPlainField, kSFVec3f, "0 0 0"},
    {"rotation", kPlainField, kSFRotation, "0 0 1 0"},
    {"scale", kPlainField, kSFVec3f, "1 1 1"},
    {"scaleOrientation", kPlainField, kSFRotation, "0 0 1 0"},
    {"translation", kPlainField, kSFVec3f, "0 0 0"},
};

// Must agree with kChoice (3) and kWhichChoice (4), which count the three grouping fields before
// these rows.
const FieldSpec kSwitchFields[] = {
    {"choice", kPlainField, kMFNode, nullptr},
    {"whichChoice", kPlainField, kSFLong, "-1"},
};

const FieldSpec kWWWInlineFields[] = {{"url", kPlainField, kMFString, nullptr}};

// level has to stay the first row, since kLevel is 0.
const FieldSpec kLODFields[] = {
    {"level", kPlainField, kMFNode, nullptr},
    {"center", kPlainField, kSFVec3f, "0 0 0"},
    {"range", kPlainField, kMFFloat, nullptr},
};

const FieldSpec kDirectionalLightFields[] = {
    {"ambientIntensity", kPlainField, kSFFloat, "0"},
    {"color", kPlainField, kSFColor, "1 1 1"},
    {"direction", kPlainField, kSFVec3f, "0 0 -1"},
    {"intensity", kPlainField, kSFFloat, "1"},
    {"on", kPlainField, kSFBool, "TRUE"},
};

const FieldSpec kPointLightFields[] = {
    {"ambientIntensity", kPlainField, kSFFloat, "0"},
    {"attenuation", kPlainField, kSFVec3f, "1 0 0"},
    {"color", kPlainField, kSFColor, "1 1 1"},
    {"intensity", kPlainField, kSFFloat, "1"},
    {"location", kPlainField, kSFVec3f, "0 0 0"},
    {"on", kPlainField, kSFBool, "TRUE"},
    {"radius", kPlainField, kSFFloat, "100"},
};

// The angles are in radians: 1.570796 is pi/2 and 0.785398 is pi/4. With the grouping fields in
// front, ambientIntensity is field 3 and radius field 12.
const FieldSpec kSpotLightFields[] = {
    {"ambientIntensity", kPlainField, kSFFloat, "0"},
    {"attenuation", kPlainField, kSFVec3f, "1 0 0"},
    {"beamWidth", kPlainField, kSFFloat, "1.570796"},
    {"color", kPlainField, kSFColor, "1 1 1"},
    {"cutOffAngle", kPlainField, kSFFloat, "0.785398"},
    {"direction", kPlainField, kSFVec3f, "0 0 -1"},
    {"intensity", kPlainField, kSFFloat, "1"},
    {"location", kPlainField, kSFVec3f, "0 0 0"},
    {"on", kPlainField, kSFBool, "TRUE"},
    {"radius", kPlainField, kSFFloat, "100"},
};

// No grouping fields come first, so set_bind is field 0 and isBound field 6.
const FieldSpec kPerspectiveCameraFields[] = {
    {"set_bind", kEventIn, kSFBool, "FALSE"},
    {"fieldOfView", kExposedField, kSFFloat, "0.785398"},
    {"jump", kExposedField, kSFBool, "TRUE"},
    {"orientation", kExposedField, kSFRotation, "0 0 1 0"},
    {"position", kExposedField, kSFVec3f, "0 0 10"},
    {"description", kPlainField, kSFString, "\"(no name)\""},
    {"isBound", kEventOut, kSFBool, "FALSE"},
};

}  // namespace

// Sets no type; the derived constructors do that once these fields are in place.
GroupingNode::GroupingNode()
{
    add_fields(kGroupingFields);
}

Separator::Separator()
{
    set_type(24, "Separator");
}

MatrixTransform::MatrixTransform()
{
    set_type(19, "MatrixTransform");
    add_fields(kMatrixTransformFields);
}

// The matrix is derived from the fields, so it can be composed only after the node body has been
// read. It does not follow later changes: code that alters fields 3 to 7 has to call
// compute_transform_matrix again.
void MatrixTransform::parse()
{
    VrmlNode::parse();
    compute_transform_matrix(this);
}

void compute_transform_matrix(MatrixTransform* node)
{
    node->matrix = Matrix(4);
    const SFVec3f* center = node->field_at<SFVec3f>(3);
    const SFRotation* rotation = node->field_at<SFRotation>(4);
    const SFVec3f* scale = node->field_at<SFVec3f>(5);
    const SFRotation* scale_orientation = node->field_at<SFRotation>(6);
    const SFVec3f* translation = node->field_at<SFVec3f>(7);
    // The arguments are not in field order: translation (field 7) goes first. Scaling and rotation
    // act about the center: with center 1 0 0, scale 2 2 2 and the other defaults, the point 2 0 0
    // moves to 1 0 0, doubles to 2 0 0 and moves back to 3 0 0, while the center itself stays put.
    node->matrix = transform_matrix(translation->value, center->value,
                                    {rotation->axis, rotation->angle}, scale->value,
                                    {scale_orientation->axis, scale_orientation->angle});
}

Switch::Switch()
{
    set_type(25, "Switch");
    add_fields(kSwitchFields);
}

WWWInline::WWWInline()
{
    set_type(33, "WWWInline");
    add_fields(kWWWInlineFields);
}

LOD::LOD()
{
    set_type(27, "LOD");
    add_fields(kLODFields);
}

DirectionalLight::DirectionalLight()
{
    set_type(30, "DirectionalLight");
    add_fields(kDirectionalLightFields);
}

PointLight::PointLight()
{
    set_type(31, "PointLight");
    add_fields(kPointLightFields);
}

SpotLight::SpotLight()
{
    set_type(32, "SpotLight");
    add_fields(kSpotLightFields);
}

PerspectiveCamera::PerspectiveCamera()
{
    set_type(29, "PerspectiveCamera");
    add_fields(kPerspectiveCameraFields);
}

}  // namespace vrml1
