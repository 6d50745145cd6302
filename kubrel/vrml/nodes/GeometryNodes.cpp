/*
 * Describes the shapes and the font style as data: each node has a table of field name, kind,
 * value type and default text, and its constructor sets the type code and name and adds that
 * table. There is no other behaviour here. A field's index is its row in the table, counted from
 * 0, and other code reads fields by that index, so a row that is moved or inserted changes the
 * meaning of every index after it.
 */
#include "vrml/nodes/GeometryNodes.h"

#include "vrml/fields/Field.h"

namespace {

const FieldSpec kBoxFields[] = {
    {"size", kPlainField, kSFVec3f, "2 2 2"},
};

// The rows do not follow the order used for the cylinder: bottom is 3 here and 0 there, while
// height is 1 in both.
const FieldSpec kConeFields[] = {
    {"bottomRadius", kPlainField, kSFFloat, "1"},
    {"height", kPlainField, kSFFloat, "2"},
    {"side", kPlainField, kSFBool, "TRUE"},
    {"bottom", kPlainField, kSFBool, "TRUE"},
};

const FieldSpec kCylinderFields[] = {
    {"bottom", kPlainField, kSFBool, "TRUE"},
    {"height", kPlainField, kSFFloat, "2"},
    {"radius", kPlainField, kSFFloat, "1"},
    {"side", kPlainField, kSFBool, "TRUE"},
    {"top", kPlainField, kSFBool, "TRUE"},
};

const FieldSpec kSphereFields[] = {
    {"radius", kPlainField, kSFFloat, "1"},
};

// The incoming set_coordIndex is row 1 and the stored coordIndex is row 12, so a value put in one
// is not by itself in the other. A null default means that no default text is given, as for the
// node fields and the index lists.
const FieldSpec kIndexedFaceSetFields[] = {
    {"set_colorIndex", kEventIn, kMFInt32, nullptr},
    {"set_coordIndex", kEventIn, kMFInt32, nullptr},
    {"set_normalIndex", kEventIn, kMFInt32, nullptr},
    {"set_texCoordIndex", kEventIn, kMFInt32, nullptr},
    {"color", kExposedField, kSFNode, nullptr},
    {"coord", kExposedField, kSFNode, nullptr},
    {"normal", kExposedField, kSFNode, nullptr},
    {"texCoord", kExposedField, kSFNode, nullptr},
    {"ccw", kPlainField, kSFBool, "TRUE"},
    {"colorIndex", kPlainField, kMFInt32, nullptr},
    {"colorPerVertex", kPlainField, kSFBool, "TRUE"},
    {"convex", kPlainField, kSFBool, "TRUE"},
    {"coordIndex", kPlainField, kMFInt32, nullptr},
    {"creaseAngle", kPlainField, kSFFloat, "0"},
    {"normalIndex", kPlainField, kMFInt32, nullptr},
    {"normalPerVertex", kPlainField, kSFBool, "TRUE"},
    {"solid", kPlainField, kSFBool, "TRUE"},
    {"texCoordIndex", kPlainField, kMFInt32, nullptr},
};

// With only two set_ rows in front, coord is 3 and coordIndex is 6, against 5 and 12 in the face
// set. Code shared by both nodes can't use one set of indices.
const FieldSpec kIndexedLineSetFields[] = {
    {"set_colorIndex", kEventIn, kMFInt32, nullptr},
    {"set_coordIndex", kEventIn, kMFInt32, nullptr},
    {"color", kExposedField, kSFNode, nullptr},
    {"coord", kExposedField, kSFNode, nullptr},
    {"colorIndex", kPlainField, kMFInt32, nullptr},
    {"colorPerVertex", kPlainField, kSFBool, "TRUE"},
    {"coordIndex", kPlainField, kMFInt32, nullptr},
};

// There is no index list and no eventIn row, so color is 0 and coord is 1.
const FieldSpec kPointSetFields[] = {
    {"color", kExposedField, kSFNode, nullptr},
    {"coord", kExposedField, kSFNode, nullptr},
};

// Both dimensions default to 0, so a grid that sets neither has no points. The stored height list
// is row 4, xDimension 10, xSpacing 11, zDimension 12 and zSpacing 13.
const FieldSpec kElevationGridFields[] = {
    {"set_height", kEventIn, kMFFloat, nullptr},
    {"color", kExposedField, kSFNode, nullptr},
    {"normal", kExposedField, kSFNode, nullptr},
    {"texCoord", kExposedField, kSFNode, nullptr},
    {"height", kPlainField, kMFFloat, nullptr},
    {"ccw", kPlainField, kSFBool, "TRUE"},
    {"colorPerVertex", kPlainField, kSFBool, "TRUE"},
    {"creaseAngle", kPlainField, kSFFloat, "0"},
    {"normalPerVertex", kPlainField, kSFBool, "TRUE"},
    {"solid", kPlainField, kSFBool, "TRUE"},
    {"xDimension", kPlainField, kSFInt32, "0"},
    {"xSpacing", kPlainField, kSFFloat, "0"},
    {"zDimension", kPlainField, kSFInt32, "0"},
    {"zSpacing", kPlainField, kSFFloat, "0"},
};

// The default section has five points, the last equal to the first, which closes a square of side
// 2. Swept along the default spine from 0 0 0 to 0 1 0, it gives a box 2 by 1 by 2. The single
// orientation and the single scale leave it unturned and at full size.
const FieldSpec kExtrusionFields[] = {
    {"set_crossSection", kEventIn, kMFVec2f, nullptr},
    {"set_orientation", kEventIn, kMFRotation, nullptr},
    {"set_scale", kEventIn, kMFVec2f, nullptr},
    {"set_spine", kEventIn, kMFVec3f, nullptr},
    {"beginCap", kPlainField, kSFBool, "TRUE"},
    {"ccw", kPlainField, kSFBool, "TRUE"},
    {"convex", kPlainField, kSFBool, "TRUE"},
    {"creaseAngle", kPlainField, kSFFloat, "0"},
    {"crossSection", kPlainField, kMFVec2f, "[ 1 1, 1 -1, -1 -1, -1 1, 1 1 ]"},
    {"endCap", kPlainField, kSFBool, "TRUE"},
    {"orientation", kPlainField, kMFRotation, "[ 0 0 1 0 ]"},
    {"scale", kPlainField, kMFVec2f, "[ 1 1 ]"},
    {"solid", kPlainField, kSFBool, "TRUE"},
    {"spine", kPlainField, kMFVec3f, "[ 0 0 0, 0 1 0 ]"},
};

const FieldSpec kTextFields[] = {
    {"string", kExposedField, kMFString, nullptr},
    {"fontStyle", kExposedField, kSFNode, nullptr},
    {"length", kExposedField, kMFFloat, nullptr},
    {"maxExtent", kExposedField, kSFFloat, "0"},
};

// Defaults are written as they would stand in a VRML file, so the string values carry their own
// quotes inside the C++ literal.
const FieldSpec kFontStyleFields[] = {
    {"family", kPlainField, kMFString, "\"SERIF\""},
    {"horizontal", kPlainField, kSFBool, "TRUE"},
    {"justify", kPlainField, kMFString, "\"BEGIN\""},
    {"language", kPlainField, kSFString, nullptr},
    {"leftToRight", kPlainField, kSFBool, "TRUE"},
    {"size", kPlainField, kSFFloat, "1"},
    {"spacing", kPlainField, kSFFloat, "1"},
    {"style", kPlainField, kSFString, "\"PLAIN\""},
    {"topToBottom", kPlainField, kSFBool, "TRUE"},
};

}  // namespace

// The constructors below share one pattern. The type code is what DEFTable::find_index compares
// with its filter, so each node type needs its own code, and none may be 59, which there means any
// type.
Box::Box()
{
    set_type(24, "Box");
    add_fields(kBoxFields);
}

Cone::Cone()
{
    set_type(25, "Cone");
    add_fields(kConeFields);
}

Cylinder::Cylinder()
{
    set_type(26, "Cylinder");
    add_fields(kCylinderFields);
}

ElevationGrid::ElevationGrid()
{
    set_type(27, "ElevationGrid");
    add_fields(kElevationGridFields);
}

Extrusion::Extrusion()
{
    set_type(28, "Extrusion");
    add_fields(kExtrusionFields);
}

IndexedFaceSet::IndexedFaceSet()
{
    set_type(29, "IndexedFaceSet");
    add_fields(kIndexedFaceSetFields);
}

IndexedLineSet::IndexedLineSet()
{
    set_type(30, "IndexedLineSet");
    add_fields(kIndexedLineSetFields);
}

PointSet::PointSet()
{
    set_type(31, "PointSet");
    add_fields(kPointSetFields);
}

Sphere::Sphere()
{
    set_type(32, "Sphere");
    add_fields(kSphereFields);
}

Text::Text()
{
    set_type(33, "Text");
    add_fields(kTextFields);
}

FontStyle::FontStyle()
{
    set_type(40, "FontStyle");
    add_fields(kFontStyleFields);
}
