#pragma once

#include "vrml/nodes/VrmlNode.h"

// The geometry nodes (category 0) and FontStyle. Field indices as in their
// tables; the scene conversion reads them by index.

class Box : public VrmlNode
{
public:
    Box();  // 0 size
    int category() const override { return 0; }
};

class Cone : public VrmlNode
{
public:
    Cone();  // 0 bottomRadius, 1 height, 2 side, 3 bottom
    int category() const override { return 0; }
};

class Cylinder : public VrmlNode
{
public:
    Cylinder();  // 0 bottom, 1 height, 2 radius, 3 side, 4 top
    int category() const override { return 0; }
};

class Sphere : public VrmlNode
{
public:
    Sphere();  // 0 radius
    int category() const override { return 0; }
};

// 5 coord, 8 ccw, 12 coordIndex, 16 solid; the four set_ eventIns (0-3) are
// fields of their own.
class IndexedFaceSet : public VrmlNode
{
public:
    IndexedFaceSet();
    int category() const override { return 0; }
};

class IndexedLineSet : public VrmlNode
{
public:
    IndexedLineSet();
    int category() const override { return 0; }
};

class PointSet : public VrmlNode
{
public:
    PointSet();
    int category() const override { return 0; }
};

// xSpacing and zSpacing default to 0.
class ElevationGrid : public VrmlNode
{
public:
    ElevationGrid();
    int category() const override { return 0; }
};

class Extrusion : public VrmlNode
{
public:
    Extrusion();
    int category() const override { return 0; }
};

class Text : public VrmlNode
{
public:
    Text();
    int category() const override { return 0; }
};

class FontStyle : public VrmlNode
{
public:
    FontStyle();
};
