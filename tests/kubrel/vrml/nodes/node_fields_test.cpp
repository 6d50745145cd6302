// Every node class's field table: index, name, kind, type and default, with
// its type code and category, against the tables of the node types.

#include "vrml/fields/SFFields.h"
#include "vrml/nodes/VrmlNode.h"
#include "vrml/nodes/parse_nodes.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One expected line of a field table. A row carries no index of its own: its place in the vector
// is the index checked, so inserting or moving a row changes what every later row is compared
// with. The members are bare pointers, so copying rows, as grouping() does, copies no text, and
// the strings must outlive the tests.
struct FieldRow {
    const char* name;
    // Must be spelled exactly like one of the words in kKindWords, since the test turns the node's
    // number for the kind into a word and compares the characters.
    const char* kind;
    const char* type;
    const char* printed;  // the default as to_string writes it
};

struct NodeClassCase {
    // Serves three ends: it is the name the node is created by, the type_name the node must
    // report, and the last part of the test's name. The last use limits it to letters, digits and
    // underscores and forbids two cases with the same name.
    const char* type_name;
    // Written out rather than derived from the position in the table, because the two drift apart:
    // Box is case 23 counted from zero but has code 24.
    int type_code;
    int category;
    std::vector<FieldRow> fields;
};

// A multi-valued field writes " [ ", then each value with a space on both sides, then " ] ". With
// no values the two halves meet, which gives the two spaces between the brackets; with the one
// value 1 1 the same pattern gives " [  1 1  ] ", as in Extrusion's scale.
const char kNone[] = " [  ] ";
const char kNoNode[] = "";

// Puts the five shared rows before the class's own, so own row k is expected at index 5 + k:
// Anchor's url is own row 2 and index 7. Group passes an empty list and expects exactly the five.
// The light classes go through here as well, while LOD, which has no children row, spells out its
// table. A change to the shared rows therefore alters the expectations of every case built with
// it.
std::vector<FieldRow> grouping(std::vector<FieldRow> own)
{
    std::vector<FieldRow> rows = {
        {"addChildren", "eventIn", "MFNode", kNone},
        {"removeChildren", "eventIn", "MFNode", kNone},
        {"children", "exposedField", "MFNode", kNone},
        {"bboxCenter", "field", "SFVec3f", " 0 0 0 "},
        {"bboxSize", "field", "SFVec3f", " -1 -1 -1 "},
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

// The interpolator classes differ in two types and one default, so the rest is fixed here. The
// first argument is the type of the list of key values, the second the type of the output and the
// third the output's default, which has to suit the second: ScalarInterpolator passes MFFloat,
// SFFloat and " 0 ", whereas CoordinateInterpolator puts out a whole list and so passes MFVec3f
// twice and kNone.
std::vector<FieldRow> interpolator(const char* key_value_type, const char* value_type,
                                   const char* value_default)
{
    return {
        {"set_fraction", "eventIn", "SFFloat", " 0 "},
        {"key", "exposedField", "MFFloat", kNone},
        {"keyValue", "exposedField", key_value_type, kNone},
        {"value_changed", "eventOut", value_type, value_default},
    };
}

// Gives the parameter list for the tests. The table is a function-local static, built on the first
// call and kept until the program ends, so the returned reference stays valid.
const std::vector<NodeClassCase>& node_classes()
{
    // Cases stand in the order of their type codes, from 0 to 55; 23 and 38 have no case. Defaults
    // have to be given in the form the fields write them, digit for digit. 1.570796 is expected
    // with all seven digits, where a stream at its standard precision of six would write 1.5708,
    // and 0.262 is expected without the padding of std::to_string, which would write 0.262000.
    // List values are joined with their own spaces: the two points of Extrusion's spine become " [
    // 0 0 0  0 1 0  ] ".
    static const std::vector<NodeClassCase> cases = {
        {"Anchor", 0, 5,
         grouping({{"description", "exposedField", "SFString", " \"\" "},
                   {"parameter", "exposedField", "MFString", kNone},
                   {"url", "exposedField", "MFString", kNone}})},
        {"Billboard", 1, 5, grouping({{"axisOfRotation", "exposedField", "SFVec3f", " 0 1 0 "}})},
        {"Collision", 2, 1,
         grouping({{"collide", "exposedField", "SFBool", " FALSE "},
                   {"proxy", "field", "SFNode", kNoNode},
                   {"collideTime", "eventOut", "SFTime", " 0 "}})},
        {"Group", 3, 1, grouping({})},
        {"Transform", 4, 1,
         grouping({{"center", "exposedField", "SFVec3f", " 0 0 0 "},
                   {"rotation", "exposedField", "SFRotation", " 0 0 1 0 "},
                   {"scale", "exposedField", "SFVec3f", " 1 1 1 "},
                   {"scaleOrientation", "exposedField", "SFRotation", " 0 0 1 0 "},
                   {"translation", "exposedField", "SFVec3f", " 0 0 0 "}})},
        {"Inline", 5, 3, grouping({{"url", "exposedField", "MFString", kNone}})},
        {"LOD", 6, 3,
         {{"level", "exposedField", "MFNode", kNone},
          {"center", "field", "SFVec3f", " 0 0 0 "},
          {"range", "field", "MFFloat", kNone}}},
        {"Switch", 7, 5,
         grouping({{"choice", "exposedField", "MFNode", kNone},
                   {"whichChoice", "exposedField", "SFInt32", " -1 "}})},
        {"DirectionalLight", 8, 2,
         grouping({{"ambientIntensity", "exposedField", "SFFloat", " 0 "},
                   {"color", "exposedField", "SFColor", " 1 1 1 "},
                   {"direction", "exposedField", "SFVec3f", " 0 0 -1 "},
                   {"intensity", "exposedField", "SFFloat", " 1 "},
                   {"on", "exposedField", "SFBool", " TRUE "}})},
        {"PointLight", 9, 2,
         grouping({{"ambientIntensity", "exposedField", "SFFloat", " 0 "},
                   {"attenuation", "exposedField", "SFVec3f", " 1 0 0 "},
                   {"color", "exposedField", "SFColor", " 1 1 1 "},
                   {"intensity", "exposedField", "SFFloat", " 1 "},
                   {"location", "exposedField", "SFVec3f", " 0 0 0 "},
                   {"on", "exposedField", "SFBool", " TRUE "},
                   {"radius", "exposedField", "SFFloat", " 100 "}})},
        {"SpotLight", 10, 2,
         grouping({{"ambientIntensity", "exposedField", "SFFloat", " 0 "},
                   {"attenuation", "exposedField", "SFVec3f", " 1 0 0 "},
                   {"beamWidth", "exposedField", "SFFloat", " 1.570796 "},
                   {"color", "exposedField", "SFColor", " 1 1 1 "},
                   {"cutOffAngle", "exposedField", "SFFloat", " 0.785398 "},
                   {"direction", "exposedField", "SFVec3f", " 0 0 -1 "},
                   {"intensity", "exposedField", "SFFloat", " 1 "},
                   {"location", "exposedField", "SFVec3f", " 0 0 0 "},
                   {"on", "exposedField", "SFBool", " TRUE "},
                   {"radius", "exposedField", "SFFloat", " 100 "}})},
        {"AudioClip", 11, 3,
         {{"description", "exposedField", "SFString", " \"\" "},
          {"loop", "exposedField", "SFBool", " FALSE "},
          {"pitch", "exposedField", "SFFloat", " 1 "},
          {"startTime", "exposedField", "SFTime", " 0 "},
          {"stopTime", "exposedField", "SFTime", " 0 "},
          {"url", "exposedField", "MFString", kNone},
          {"duration_changed", "eventOut", "SFTime", " 0 "},
          {"isActive", "eventOut", "SFBool", " FALSE "}}},
        {"Script", 12, 3,
         {{"url", "exposedField", "MFString", kNone},
          {"directOutput", "field", "SFBool", " FALSE "},
          {"mustEvaluate", "field", "SFBool", " FALSE "}}},
        {"Shape", 13, 0,
         {{"appearance", "exposedField", "SFNode", kNoNode},
          {"geometry", "exposedField", "SFNode", kNoNode}}},
        {"Sound", 14, 3,
         {{"direction", "exposedField", "SFVec3f", " 0 0 1 "},
          {"intensity", "exposedField", "SFFloat", " 1 "},
          {"location", "exposedField", "SFVec3f", " 0 0 0 "},
          {"maxBack", "exposedField", "SFFloat", " 10 "},
          {"maxFront", "exposedField", "SFFloat", " 10 "},
          {"minBack", "exposedField", "SFFloat", " 1 "},
          {"minFront", "exposedField", "SFFloat", " 1 "},
          {"priority", "exposedField", "SFFloat", " 0 "},
          {"source", "exposedField", "SFNode", kNoNode},
          {"spatialize", "field", "SFBool", " TRUE "}}},
        {"WorldInfo", 15, 3,
         {{"info", "field", "MFString", kNone}, {"title", "field", "SFString", " \"\" "}}},
        {"CylinderSensor", 16, 5,
         {{"autoOffset", "exposedField", "SFBool", " TRUE "},
          {"diskAngle", "exposedField", "SFFloat", " 0.262 "},
          {"enabled", "exposedField", "SFBool", " TRUE "},
          {"maxAngle", "exposedField", "SFFloat", " -1 "},
          {"minAngle", "exposedField", "SFFloat", " 0 "},
          {"offset", "exposedField", "SFFloat", " 0 "},
          {"isActive", "eventOut", "SFBool", " TRUE "},
          {"rotation_changed", "eventOut", "SFRotation", " 0 0 1 0 "},
          {"trackPoint_changed", "eventOut", "SFVec3f", " 0 0 0 "}}},
        {"PlaneSensor", 17, 5,
         {{"autoOffset", "exposedField", "SFBool", " TRUE "},
          {"enabled", "exposedField", "SFBool", " TRUE "},
          {"maxPosition", "exposedField", "SFVec2f", " -1 -1 "},
          {"minPosition", "exposedField", "SFVec2f", " 0 0 "},
          {"offset", "exposedField", "SFVec3f", " 0 0 0 "},
          {"isActive", "eventOut", "SFBool", " FALSE "},
          {"trackPoint_changed", "eventOut", "SFVec3f", " 0 0 0 "},
          {"translation_changed", "eventOut", "SFVec3f", " 0 0 0 "}}},
        {"ProximitySensor", 18, 5,
         {{"center", "exposedField", "SFVec3f", " 0 0 0 "},
          {"size", "exposedField", "SFVec3f", " 0 0 0 "},
          {"enabled", "exposedField", "SFBool", " TRUE "},
          {"isActive", "eventOut", "SFBool", " FALSE "},
          {"position_changed", "eventOut", "SFVec3f", " 0 0 0 "},
          {"orientation_changed", "eventOut", "SFRotation", " 0 0 1 0 "},
          {"enterTime", "eventOut", "SFTime", " 0 "},
          {"exitTime", "eventOut", "SFTime", " 0 "}}},
        {"SphereSensor", 19, 5,
         {{"autoOffset", "exposedField", "SFBool", " TRUE "},
          {"enabled", "exposedField", "SFBool", " TRUE "},
          {"offset", "exposedField", "SFRotation", " 0 1 0 0 "},
          {"isActive", "eventOut", "SFBool", " FALSE "},
          {"rotation_changed", "eventOut", "SFRotation", " 0 0 1 0 "},
          {"trackPoint_changed", "eventOut", "SFVec3f", " 0 0 0 "}}},
        {"TimeSensor", 20, 5,
         {{"cycleInterval", "exposedField", "SFTime", " 1 "},
          {"enabled", "exposedField", "SFBool", " TRUE "},
          {"loop", "exposedField", "SFBool", " FALSE "},
          {"startTime", "exposedField", "SFTime", " 0 "},
          {"stopTime", "exposedField", "SFTime", " 0 "},
          {"cycleTime", "eventOut", "SFTime", " 0 "},
          {"fraction_changed", "eventOut", "SFFloat", " 0 "},
          {"isActive", "eventOut", "SFBool", " FALSE "},
          {"time", "eventOut", "SFTime", " 0 "}}},
        {"TouchSensor", 21, 5,
         {{"enabled", "exposedField", "SFBool", " TRUE "},
          {"hitNormal_changed", "eventOut", "SFVec3f", " 0 0 0 "},
          {"hitPoint_changed", "eventOut", "SFVec3f", " 0 0 0 "},
          {"hitTexCoord_changed", "eventOut", "SFVec3f", " 0 0 0 "},
          {"isActive", "eventOut", "SFBool", " FALSE "},
          {"isOver", "eventOut", "SFBool", " FALSE "},
          {"touchTime", "eventOut", "SFTime", " 0 "}}},
        {"VisibilitySensor", 22, 5,
         {{"center", "exposedField", "SFVec3f", " 0 0 0 "},
          {"enabled", "exposedField", "SFBool", " TRUE "},
          {"size", "exposedField", "SFVec3f", " 0 0 0 "},
          {"enterTime", "eventOut", "SFTime", " 0 "},
          {"exitTime", "eventOut", "SFTime", " 0 "},
          {"isActive", "eventOut", "SFBool", " FALSE "}}},
        {"Box", 24, 0, {{"size", "field", "SFVec3f", " 2 2 2 "}}},
        {"Cone", 25, 0,
         {{"bottomRadius", "field", "SFFloat", " 1 "},
          {"height", "field", "SFFloat", " 2 "},
          {"side", "field", "SFBool", " TRUE "},
          {"bottom", "field", "SFBool", " TRUE "}}},
        {"Cylinder", 26, 0,
         {{"bottom", "field", "SFBool", " TRUE "},
          {"height", "field", "SFFloat", " 2 "},
          {"radius", "field", "SFFloat", " 1 "},
          {"side", "field", "SFBool", " TRUE "},
          {"top", "field", "SFBool", " TRUE "}}},
        {"ElevationGrid", 27, 0,
         {{"set_height", "eventIn", "MFFloat", kNone},
          {"color", "exposedField", "SFNode", kNoNode},
          {"normal", "exposedField", "SFNode", kNoNode},
          {"texCoord", "exposedField", "SFNode", kNoNode},
          {"height", "field", "MFFloat", kNone},
          {"ccw", "field", "SFBool", " TRUE "},
          {"colorPerVertex", "field", "SFBool", " TRUE "},
          {"creaseAngle", "field", "SFFloat", " 0 "},
          {"normalPerVertex", "field", "SFBool", " TRUE "},
          {"solid", "field", "SFBool", " TRUE "},
          {"xDimension", "field", "SFInt32", " 0 "},
          {"xSpacing", "field", "SFFloat", " 0 "},
          {"zDimension", "field", "SFInt32", " 0 "},
          {"zSpacing", "field", "SFFloat", " 0 "}}},
        {"Extrusion", 28, 0,
         {{"set_crossSection", "eventIn", "MFVec2f", kNone},
          {"set_orientation", "eventIn", "MFRotation", kNone},
          {"set_scale", "eventIn", "MFVec2f", kNone},
          {"set_spine", "eventIn", "MFVec3f", kNone},
          {"beginCap", "field", "SFBool", " TRUE "},
          {"ccw", "field", "SFBool", " TRUE "},
          {"convex", "field", "SFBool", " TRUE "},
          {"creaseAngle", "field", "SFFloat", " 0 "},
          {"crossSection", "field", "MFVec2f", " [  1 1  1 -1  -1 -1  -1 1  1 1  ] "},
          {"endCap", "field", "SFBool", " TRUE "},
          {"orientation", "field", "MFRotation", " [  0 0 1 0  ] "},
          {"scale", "field", "MFVec2f", " [  1 1  ] "},
          {"solid", "field", "SFBool", " TRUE "},
          {"spine", "field", "MFVec3f", " [  0 0 0  0 1 0  ] "}}},
        {"IndexedFaceSet", 29, 0,
         {{"set_colorIndex", "eventIn", "MFInt32", kNone},
          {"set_coordIndex", "eventIn", "MFInt32", kNone},
          {"set_normalIndex", "eventIn", "MFInt32", kNone},
          {"set_texCoordIndex", "eventIn", "MFInt32", kNone},
          {"color", "exposedField", "SFNode", kNoNode},
          {"coord", "exposedField", "SFNode", kNoNode},
          {"normal", "exposedField", "SFNode", kNoNode},
          {"texCoord", "exposedField", "SFNode", kNoNode},
          {"ccw", "field", "SFBool", " TRUE "},
          {"colorIndex", "field", "MFInt32", kNone},
          {"colorPerVertex", "field", "SFBool", " TRUE "},
          {"convex", "field", "SFBool", " TRUE "},
          {"coordIndex", "field", "MFInt32", kNone},
          {"creaseAngle", "field", "SFFloat", " 0 "},
          {"normalIndex", "field", "MFInt32", kNone},
          {"normalPerVertex", "field", "SFBool", " TRUE "},
          {"solid", "field", "SFBool", " TRUE "},
          {"texCoordIndex", "field", "MFInt32", kNone}}},
        {"IndexedLineSet", 30, 0,
         {{"set_colorIndex", "eventIn", "MFInt32", kNone},
          {"set_coordIndex", "eventIn", "MFInt32", kNone},
          {"color", "exposedField", "SFNode", kNoNode},
          {"coord", "exposedField", "SFNode", kNoNode},
          {"colorIndex", "field", "MFInt32", kNone},
          {"colorPerVertex", "field", "SFBool", " TRUE "},
          {"coordIndex", "field", "MFInt32", kNone}}},
        {"PointSet", 31, 0,
         {{"color", "exposedField", "SFNode", kNoNode},
          {"coord", "exposedField", "SFNode", kNoNode}}},
        {"Sphere", 32, 0, {{"radius", "field", "SFFloat", " 1 "}}},
        {"Text", 33, 0,
         {{"string", "exposedField", "MFString", kNone},
          {"fontStyle", "exposedField", "SFNode", kNoNode},
          {"length", "exposedField", "MFFloat", kNone},
          {"maxExtent", "exposedField", "SFFloat", " 0 "}}},
        {"Color", 34, 3, {{"color", "exposedField", "MFColor", kNone}}},
        {"Coordinate", 35, 3, {{"point", "exposedField", "MFVec3f", kNone}}},
        {"Normal", 36, 3, {{"vector", "exposedField", "MFVec3f", kNone}}},
        {"TextureCoordinate", 37, 3, {{"point", "exposedField", "MFVec2f", kNone}}},
        {"Appearance", 39, 3,
         {{"material", "exposedField", "SFNode", kNoNode},
          {"texture", "exposedField", "SFNode", kNoNode},
          {"textureTransform", "exposedField", "SFNode", kNoNode}}},
        {"FontStyle", 40, 5,
         {{"family", "field", "MFString", " [  \"SERIF\"  ] "},
          {"horizontal", "field", "SFBool", " TRUE "},
          {"justify", "field", "MFString", " [  \"BEGIN\"  ] "},
          {"language", "field", "SFString", " \"\" "},
          {"leftToRight", "field", "SFBool", " TRUE "},
          {"size", "field", "SFFloat", " 1 "},
          {"spacing", "field", "SFFloat", " 1 "},
          {"style", "field", "SFString", " \"PLAIN\" "},
          {"topToBottom", "field", "SFBool", " TRUE "}}},
        {"ImageTexture", 41, 3,
         {{"repeatS", "field", "SFBool", " TRUE "},
          {"repeatT", "field", "SFBool", " TRUE "},
          {"url", "exposedField", "MFString", kNone}}},
        {"Material", 42, 3,
         {{"ambientIntensity", "exposedField", "SFFloat", " 0.2 "},
          {"diffuseColor", "exposedField", "SFColor", " 0.8 0.8 0.8 "},
          {"emissiveColor", "exposedField", "SFColor", " 0 0 0 "},
          {"shininess", "exposedField", "SFFloat", " 0 "},
          {"specularColor", "exposedField", "SFColor", " 0 0 0 "},
          {"transparency", "exposedField", "SFFloat", " 0 "}}},
        {"MovieTexture", 43, 5,
         {{"loop", "exposedField", "SFBool", " FALSE "},
          {"speed", "exposedField", "SFFloat", " 1 "},
          {"startTime", "exposedField", "SFTime", " 0 "},
          {"stopTime", "exposedField", "SFTime", " 0 "},
          {"url", "exposedField", "MFString", kNone},
          {"repeatS", "field", "SFBool", " TRUE "},
          {"repeatT", "field", "SFBool", " TRUE "},
          {"duration_changed", "eventOut", "SFFloat", " 0 "},
          {"isActive", "eventOut", "SFBool", " FALSE "}}},
        {"PixelTexture", 44, 3,
         {{"repeatS", "field", "SFBool", " TRUE "},
          {"repeatT", "field", "SFBool", " TRUE "},
          {"image", "exposedField", "SFImage", ""}}},
        {"TextureTransform", 45, 3,
         {{"center", "exposedField", "SFVec2f", " 0 0 "},
          {"rotation", "exposedField", "SFFloat", " 0 "},
          {"scale", "exposedField", "SFVec2f", " 1 1 "},
          {"translation", "exposedField", "SFVec2f", " 0 0 "}}},
        {"ColorInterpolator", 46, 3, interpolator("MFVec3f", "SFVec3f", " 0 0 0 ")},
        {"CoordinateInterpolator", 47, 3, interpolator("MFVec3f", "MFVec3f", kNone)},
        {"NormalInterpolator", 48, 3, interpolator("MFVec3f", "MFVec3f", kNone)},
        {"OrientationInterpolator", 49, 3, interpolator("MFRotation", "SFRotation", " 0 0 1 0 ")},
        {"PositionInterpolator", 50, 3, interpolator("MFVec3f", "SFVec3f", " 0 0 0 ")},
        {"ScalarInterpolator", 51, 3, interpolator("MFFloat", "SFFloat", " 0 ")},
        {"Background", 52, 3,
         {{"set_bind", "eventIn", "SFBool", " FALSE "},
          {"groundAngle", "exposedField", "MFFloat", kNone},
          {"groundColor", "exposedField", "MFColor", kNone},
          {"backUrl", "exposedField", "MFString", kNone},
          {"bottomUrl", "exposedField", "MFString", kNone},
          {"frontUrl", "exposedField", "MFString", kNone},
          {"leftUrl", "exposedField", "MFString", kNone},
          {"rightUrl", "exposedField", "MFString", kNone},
          {"topUrl", "exposedField", "MFString", kNone},
          {"skyAngle", "exposedField", "MFFloat", kNone},
          {"skyColor", "exposedField", "MFColor", " [  0 0 0  ] "},
          {"isBound", "eventOut", "SFBool", " FALSE "}}},
        {"Fog", 53, 5,
         {{"color", "exposedField", "SFColor", " 1 1 1 "},
          {"fogType", "exposedField", "SFString", " \"LINEAR\" "},
          {"visibilityRange", "exposedField", "SFFloat", " 0 "},
          {"set_bind", "eventIn", "SFBool", " FALSE "},
          {"isBound", "eventOut", "SFBool", " FALSE "}}},
        {"NavigationInfo", 54, 3,
         {{"set_bind", "eventIn", "SFBool", " FALSE "},
          {"avatarSize", "exposedField", "MFFloat", " [  0.25  1.6  0.75  ] "},
          {"headlight", "exposedField", "SFBool", " TRUE "},
          {"speed", "exposedField", "SFFloat", " 1 "},
          {"type", "exposedField", "MFString", " [  \"WALK\"  ] "},
          {"visibilityLimit", "exposedField", "SFFloat", " 0 "},
          {"isBound", "eventOut", "SFBool", " FALSE "}}},
        {"Viewpoint", 55, 3,
         {{"set_bind", "eventIn", "SFBool", " FALSE "},
          {"fieldOfView", "exposedField", "SFFloat", " 0.785398 "},
          {"jump", "exposedField", "SFBool", " TRUE "},
          {"orientation", "exposedField", "SFRotation", " 0 0 1 0 "},
          {"position", "exposedField", "SFVec3f", " 0 0 10 "},
          {"description", "field", "SFString", " \"(no name)\" "},
          {"bindTime", "eventOut", "SFTime", " 0 "},
          {"isBound", "eventOut", "SFBool", " FALSE "}}},
    };
    return cases;
}

// Indexed by the number get_field_type() returns, so the order here is tied to those numbers: 0 is
// eventIn, 1 eventOut, 2 exposedField and 3 field. The number must lie in that range. Sorting the
// words otherwise or adding one in the middle would make correct nodes fail, because each row's
// kind is compared with the word found here.
const char* const kKindWords[] = {"eventIn", "eventOut", "exposedField", "field"};

// VrmlTest is also the fixture of the plain TEST_F below, which takes no parameter. Adding
// WithParamInterface beside it gives TEST_P its GetParam() while keeping what VrmlTest sets up.
class NodeFieldsTest : public VrmlTest, public testing::WithParamInterface<NodeClassCase> {};

// Runs once per node class, from the outside in: create the node by name, compare its identity,
// compare the number of fields, then walk table and node by the same index. The ASSERT lines guard
// what later lines dereference or index; the EXPECT lines let the check go on after a mismatch, so
// one run can show several differing rows.
TEST_P(NodeFieldsTest, TableHoldsEveryFieldInOrderWithItsDefault)
{
    const NodeClassCase& c = GetParam();
    // The test owns the node, so the pointer goes straight into a unique_ptr and is freed even
    // when an ASSERT leaves the test early.
    std::unique_ptr<VrmlNode> node(create_builtin_node(c.type_name));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->type_code, c.type_code);
    EXPECT_STREQ(node->type_name, c.type_name);
    EXPECT_EQ(node->category(), c.category);
    // Has to be an ASSERT: the loop takes its bound from the expected rows, and with a shorter
    // table in the node it would ask for entries that do not exist. Equal counts also mean that a
    // field the node has beyond the rows listed cannot go unnoticed.
    ASSERT_EQ(node->field_count(), static_cast<int>(c.fields.size()));
    for (size_t i = 0; i < c.fields.size(); i++) {
        const FieldRow& row = c.fields[i];
        // The entry describes the field by name and kind, while get_field() further down gives the
        // object that holds the value. Asking both with the same i checks that the two views agree
        // on the order.
        const VsSymbolNode* entry = node->fields->entry(static_cast<int>(i));
        // Adds a line such as Box.size to a failure reported inside this round of the loop and
        // lapses at the end of the round. The first operand is a std::string because two C strings
        // cannot be joined with +.
        SCOPED_TRACE(std::string(c.type_name) + "." + row.name);
        EXPECT_STREQ(entry->name, row.name);
        EXPECT_STREQ(kKindWords[entry->get_field_type()], row.kind);
        Field* field = node->get_field(static_cast<int>(i));
        ASSERT_TRUE(field);
        EXPECT_STREQ(field->type_name(), row.type);
        // Nothing has set the field since the node was created, so its text is the default. The
        // whole string has to match, with the spaces at both ends.
        EXPECT_EQ(field->text(), row.printed);
        // Each node has fields of its own.
        EXPECT_EQ(node->fields->index_of(row.name) >= static_cast<int>(i), true);
    }
}

// Supplies the last part of each test name, giving Box where googletest would otherwise use the
// position in the list, here 23. One class can then be picked by a filter, and its test keeps its
// name when a case is inserted before it.
std::string class_name(const testing::TestParamInfo<NodeClassCase>& info)
{
    return info.param.type_name;
}

// Without this line the TEST_P above would be defined but have no cases to run. A class added to
// node_classes() gets its test through it with no further change.
INSTANTIATE_TEST_SUITE_P(EveryClass, NodeFieldsTest, testing::ValuesIn(node_classes()), class_name);

// Two nodes of one class do not share field objects, and a filled node does
// not change the defaults of the next one.
TEST_F(VrmlTest, NodesOfOneClassHaveFieldsOfTheirOwn)
{
    // Kept alive to the end of the test, so that the addresses compared below belong to two live
    // objects; a freed one could be given out again.
    std::unique_ptr<VrmlNode> first(create_builtin_node("Box"));
    // Field 0 of Box is its size, an SFVec3f according to the table above. static_cast checks
    // nothing at run time, so the index and the type named here have to follow that table.
    static_cast<SFVec3f*>(first->get_field(0))->value.set(5, 5, 5);
    // Must be created after the change: if the class handed out one common default, this node
    // would show 5 5 5.
    std::unique_ptr<VrmlNode> second(create_builtin_node("Box"));
    EXPECT_NE(first->get_field(0), second->get_field(0));
    EXPECT_EQ(second->get_field(0)->text(), " 2 2 2 ");
    // An Appearance's material finds only Materials through USE.
    std::unique_ptr<VrmlNode> appearance(create_builtin_node("Appearance"));
    // Index 0 is material, and 42 is the type code the table gives for Material.
    EXPECT_EQ(appearance->field_at<SFNode>(0)->type_filter, 42);
    // Index 1 is texture. Its filter, 59, is none of the type codes in the table, which lists
    // three texture classes (41, 43 and 44), so it cannot be looked up there as the code of one
    // class.
    EXPECT_EQ(appearance->field_at<SFNode>(1)->type_filter, 59);
}

}  // namespace
