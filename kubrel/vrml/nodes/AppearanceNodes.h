#pragma once

#include "vrml/fields/SFFields.h"
#include "vrml/nodes/VrmlNode.h"

class Field;

// Shape, appearance and data nodes. Field indices as in their tables.

class Shape : public VrmlNode
{
public:
    Shape();  // 0 appearance, 1 geometry
    int category() const override { return 0; }
};

// material 0 (a USE in it finds only a Material), texture 1,
// textureTransform 2.
class Appearance : public VrmlNode
{
public:
    Appearance();
    int category() const override { return 3; }
};

class Material : public VrmlNode
{
public:
    Material();  // shininess defaults to 0
    int category() const override { return 3; }
    // Stores events on its six fields; reports any other index.
    void event_in(int field_index, Field* value) override;
};

// Base of ImageTexture and PixelTexture: repeatS 0, repeatT 1, and an image
// only PixelTexture lists as a field.
class Texture : public VrmlNode
{
public:
    SFImage image;

    Texture();
};

class ImageTexture : public Texture
{
public:
    ImageTexture();  // 2 url
    int category() const override { return 3; }
};

class PixelTexture : public Texture
{
public:
    PixelTexture();  // 2 image
    int category() const override { return 3; }
};

class MovieTexture : public VrmlNode
{
public:
    MovieTexture();
};

class TextureTransform : public VrmlNode
{
public:
    TextureTransform();
    int category() const override { return 3; }
};

class Color : public VrmlNode
{
public:
    Color();  // 0 color
    int category() const override { return 3; }
};

class Coordinate : public VrmlNode
{
public:
    Coordinate();  // 0 point
    int category() const override { return 3; }
};

class Normal : public VrmlNode
{
public:
    Normal();  // 0 vector
    int category() const override { return 3; }
};

class TextureCoordinate : public VrmlNode
{
public:
    TextureCoordinate();  // 0 point
    int category() const override { return 3; }
};
