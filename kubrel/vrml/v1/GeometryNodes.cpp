/*
 * Builds the VRML 1.0 geometry, appearance and data nodes from constant field tables. Most
 * constructors set a type code and name, then add their table, and the position of a row becomes
 * the field's index. Since the scene conversion reads fields by index, the order of rows is part
 * of the interface: a row put in the middle shifts those after it. A row holds the name, the
 * access kind, the value type and the default as VRML text, or null where no default is given.
 */
#include "vrml/v1/GeometryNodes.h"

#include "vrml/v1/Field.h"

namespace vrml1 {

namespace {

const FieldSpec kAsciiTextFields[] = {
    {"string", kExposedField, kMFString, nullptr},
    {"fontStyle", kExposedField, kSFNode, nullptr},
    {"length", kExposedField, kMFFloat, nullptr},
    {"maxExtent", kExposedField, kSFFloat, "0"},
};

// Similar shapes do not share indices: bottom is 3 here but 0 in kCylinderFields, and side is 2
// here but 3 there, while height is 1 in both.
const FieldSpec kConeFields[] = {
    {"bottomRadius", kPlainField, kSFFloat, "1"},
    {"height", kPlainField, kSFFloat, "2"},
    {"side", kPlainField, kSFBool, "TRUE"},
    {"bottom", kPlainField, kSFBool, "TRUE"},
};

const FieldSpec kCubeFields[] = {{"size", kPlainField, kSFVec3f, "2 2 2"}};

const FieldSpec kCylinderFields[] = {
    {"bottom", kPlainField, kSFBool, "TRUE"},
    {"height", kPlainField, kSFFloat, "2"},
    {"radius", kPlainField, kSFFloat, "1"},
    {"side", kPlainField, kSFBool, "TRUE"},
    {"top", kPlainField, kSFBool, "TRUE"},
};

// coordIndex is field 0 here but field 6 in kIndexedLineSetFields, so code that handles both nodes
// cannot share one index.
const FieldSpec kIndexedFaceSetFields[] = {
    {"coordIndex", kExposedField, kMFLong, nullptr},
    {"materialIndex", kExposedField, kMFLong, nullptr},
    {"normalIndex", kExposedField, kMFLong, nullptr},
    {"textureCoordIndex", kExposedField, kMFLong, nullptr},
};

// The two eventIns take indices 0 and 1, which puts color at 2 and coord at 3. In kPointSetFields
// the same two fields are 0 and 1.
const FieldSpec kIndexedLineSetFields[] = {
    {"set_colorIndex", kEventIn, kMFLong, nullptr},
    {"set_coordIndex", kEventIn, kMFLong, nullptr},
    {"color", kExposedField, kSFNode, nullptr},
    {"coord", kExposedField, kSFNode, nullptr},
    {"colorIndex", kPlainField, kMFLong, nullptr},
    {"colorPerVertex", kPlainField, kSFBool, "TRUE"},
    {"coordIndex", kPlainField, kMFLong, nullptr},
};

const FieldSpec kPointSetFields[] = {
    {"color", kExposedField, kSFNode, nullptr},
    {"coord", kExposedField, kSFNode, nullptr},
};

const FieldSpec kSphereFields[] = {{"radius", kPlainField, kSFFloat, "1"}};

const FieldSpec kCoordinate3Fields[] = {{"point", kExposedField, kMFVec3f, nullptr}};

// The family default carries its own quotes because it is written as a string value would be in a
// file.
const FieldSpec kFontStyleFields[] = {
    {"family", kPlainField, kSFString, "\"SERIF\""},
    {"size", kPlainField, kSFFloat, "10"},
    {"style", kPlainField, kSFLong, "0"},
};

// The types are lists although the defaults give a single value: "0.8 0.8 0.8" is one colour, not
// three numbers in a list. Readers therefore have to take an element of the list, not the field
// itself.
const FieldSpec kMaterialFields[] = {
    {"ambientColor", kExposedField, kMFColor, "0 0 0"},
    {"diffuseColor", kExposedField, kMFColor, "0.8 0.8 0.8"},
    {"specularColor", kExposedField, kMFColor, "0 0 0"},
    {"emissiveColor", kExposedField, kMFColor, "0 0 0"},
    {"shininess", kExposedField, kMFFloat, "0"},
    {"transparency", kExposedField, kMFFloat, "0"},
};

const FieldSpec kMaterialBindingFields[] = {{"value", kExposedField, kSFString, nullptr}};

const FieldSpec kNormalFields[] = {{"vector", kExposedField, kMFVec3f, nullptr}};

// Added by the Texture constructor, so these rows come before those of a derived class.
const FieldSpec kTextureFields[] = {
    {"repeatS", kPlainField, kSFBool, "TRUE"},
    {"repeatT", kPlainField, kSFBool, "TRUE"},
};

const FieldSpec kTexture2Fields[] = {{"url", kExposedField, kMFString, nullptr}};

const FieldSpec kTexture2TransformFields[] = {
    {"center", kExposedField, kSFVec2f, "0 0"},
    {"rotation", kExposedField, kSFFloat, "0"},
    {"scale", kExposedField, kSFVec2f, "1 1"},
    {"translation", kExposedField, kSFVec2f, "0 0"},
};

const FieldSpec kTextureCoordinate2Fields[] = {{"point", kExposedField, kMFVec2f, nullptr}};

}  // namespace

AsciiText::AsciiText()
{
    set_type(0, "AsciiText");
    add_fields(kAsciiTextFields);
}

Cone::Cone()
{
    set_type(1, "Cone");
    add_fields(kConeFields);
}

Cube::Cube()
{
    set_type(2, "Cube");
    add_fields(kCubeFields);
}

Cylinder::Cylinder()
{
    set_type(3, "Cylinder");
    add_fields(kCylinderFields);
}

IndexedFaceSet::IndexedFaceSet()
{
    set_type(4, "IndexedFaceSet");
    add_fields(kIndexedFaceSetFields);
}

IndexedLineSet::IndexedLineSet()
{
    set_type(5, "IndexedLineSet");
    add_fields(kIndexedLineSetFields);
}

PointSet::PointSet()
{
    set_type(6, "PointSet");
    add_fields(kPointSetFields);
}

Sphere::Sphere()
{
    set_type(7, "Sphere");
    add_fields(kSphereFields);
}

Coordinate3::Coordinate3()
{
    set_type(8, "Coordinate3");
    add_fields(kCoordinate3Fields);
}

FontStyle::FontStyle()
{
    set_type(9, "FontStyle");
    add_fields(kFontStyleFields);
}

Material::Material()
{
    set_type(11, "Material");
    add_fields(kMaterialFields);
}

MaterialBinding::MaterialBinding()
{
    set_type(12, "MaterialBinding");
    add_fields(kMaterialBindingFields);
}

Normal::Normal()
{
    set_type(13, "Normal");
    add_fields(kNormalFields);
}

// Sets no type code or name, unlike the other constructors here; Texture2 supplies its own after
// this one has run.
Texture::Texture()
{
    add_fields(kTextureFields);
}

// The base constructor has already added repeatS (0) and repeatT (1), so url, although the first
// row of its own table, becomes field 2.
Texture2::Texture2()
{
    set_type(15, "Texture2");
    add_fields(kTexture2Fields);
}

Texture2Transform::Texture2Transform()
{
    set_type(16, "Texture2Transform");
    add_fields(kTexture2TransformFields);
}

TextureCoordinate2::TextureCoordinate2()
{
    set_type(17, "TextureCoordinate2");
    add_fields(kTextureCoordinate2Fields);
}

}  // namespace vrml1
