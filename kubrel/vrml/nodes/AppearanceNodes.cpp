/*
 * Describes the fields of the shape, appearance, texture and geometry data nodes in tables, which
 * the constructors hand to VrmlNode. A row gives a field's name, its kind, its value type and its
 * default in VRML syntax, or nullptr for no default text. A row's position becomes the field
 * index, after any fields a base class has added, so reordering rows changes the indices that
 * other code uses. Material also checks the index of incoming events.
 */
#include "vrml/nodes/AppearanceNodes.h"

namespace {

const FieldSpec kShapeFields[] = {
    {"appearance", kExposedField, kSFNode, nullptr},
    {"geometry", kExposedField, kSFNode, nullptr},
};

const FieldSpec kAppearanceFields[] = {
    {"material", kExposedField, kSFNode, nullptr},
    {"texture", kExposedField, kSFNode, nullptr},
    {"textureTransform", kExposedField, kSFNode, nullptr},
};

const FieldSpec kMaterialFields[] = {
    {"ambientIntensity", kExposedField, kSFFloat, "0.2"},
    {"diffuseColor", kExposedField, kSFColor, "0.8 0.8 0.8"},
    {"emissiveColor", kExposedField, kSFColor, "0 0 0"},
    {"shininess", kExposedField, kSFFloat, "0"},
    {"specularColor", kExposedField, kSFColor, "0 0 0"},
    {"transparency", kExposedField, kSFFloat, "0"},
};

const FieldSpec kTextureFields[] = {
    {"repeatS", kPlainField, kSFBool, "TRUE"},
    {"repeatT", kPlainField, kSFBool, "TRUE"},
};

const FieldSpec kImageTextureFields[] = {
    {"url", kExposedField, kMFString, nullptr},
};

// MovieTexture does not derive from Texture, so it lists repeatS and repeatT itself, at 5 and 6
// instead of 0 and 1.
const FieldSpec kMovieTextureFields[] = {
    {"loop", kExposedField, kSFBool, "FALSE"},
    {"speed", kExposedField, kSFFloat, "1"},
    {"startTime", kExposedField, kSFTime, "0"},
    {"stopTime", kExposedField, kSFTime, "0"},
    {"url", kExposedField, kMFString, nullptr},
    {"repeatS", kPlainField, kSFBool, "TRUE"},
    {"repeatT", kPlainField, kSFBool, "TRUE"},
    {"duration_changed", kEventOut, kSFFloat, nullptr},
    {"isActive", kEventOut, kSFBool, nullptr},
};

const FieldSpec kTextureTransformFields[] = {
    {"center", kExposedField, kSFVec2f, "0 0"},
    {"rotation", kExposedField, kSFFloat, "0"},
    {"scale", kExposedField, kSFVec2f, "1 1"},
    {"translation", kExposedField, kSFVec2f, "0 0"},
};

const FieldSpec kColorFields[] = {{"color", kExposedField, kMFColor, nullptr}};
const FieldSpec kCoordinateFields[] = {{"point", kExposedField, kMFVec3f, nullptr}};
const FieldSpec kNormalFields[] = {{"vector", kExposedField, kMFVec3f, nullptr}};
const FieldSpec kTextureCoordinateFields[] = {{"point", kExposedField, kMFVec2f, nullptr}};

// Shared by Material's set_type and the filter in Appearance; if the two differed, a USE of a
// Material would not match there.
const int kMaterialType = 42;

}  // namespace

Shape::Shape()
{
    set_type(13, "Shape");
    add_fields(kShapeFields);
}

Appearance::Appearance()
{
    set_type(39, "Appearance");
    add_fields(kAppearanceFields);
    // Must follow add_fields, which creates field 0, and relies on "material" being the first row.
    field_at<SFNode>(0)->type_filter = kMaterialType;
}

void Material::event_in(int field_index, Field* value)
{
    // The 5 is the last index of kMaterialFields and must be raised when a row is added, or events
    // for the new field are reported as unknown.
    if (field_index < 0 || field_index > 5) {
        report_unknown_event_field(field_index);
        return;
    }
    VrmlNode::event_in(field_index, value);
}

Material::Material()
{
    set_type(kMaterialType, "Material");
    add_fields(kMaterialFields);
}

Texture::Texture()
{
    // Runs before the constructors of the derived textures, which is why their own first field has
    // index 2. The type is left for them to set.
    add_fields(kTextureFields);
}

ImageTexture::ImageTexture()
{
    set_type(41, "ImageTexture");
    add_fields(kImageTextureFields);
}

PixelTexture::PixelTexture()
{
    set_type(44, "PixelTexture");
    // Registers the inherited member by its address instead of through a table. An ImageTexture
    // has the member too but does not list it.
    add_field("image", &image, kExposedField);
}

MovieTexture::MovieTexture()
{
    set_type(43, "MovieTexture");
    add_fields(kMovieTextureFields);
}

TextureTransform::TextureTransform()
{
    set_type(45, "TextureTransform");
    add_fields(kTextureTransformFields);
}

Color::Color()
{
    set_type(34, "Color");
    add_fields(kColorFields);
}

Coordinate::Coordinate()
{
    set_type(35, "Coordinate");
    add_fields(kCoordinateFields);
}

Normal::Normal()
{
    set_type(36, "Normal");
    add_fields(kNormalFields);
}

TextureCoordinate::TextureCoordinate()
{
    set_type(37, "TextureCoordinate");
    add_fields(kTextureCoordinateFields);
}
