#pragma once

#include "math/Matrix.h"
#include "vrml/fields/MFFields.h"
#include "vrml/nodes/VrmlNode.h"

#include <string>

// Grouping nodes, lights, Transform, Inline and LOD. Every class here but
// LOD derives GroupingNode, whose five fields take indices 0 to 4:
// addChildren, removeChildren, children, bboxCenter, bboxSize.
class GroupingNode : public VrmlNode
{
public:
    static const int kChildren = 2;

    GroupingNode();
    MFNode* children() const { return field_at<MFNode>(kChildren); }
};

class Anchor : public GroupingNode
{
public:
    Anchor();
};

class Billboard : public GroupingNode
{
public:
    Billboard();
};

class Collision : public GroupingNode
{
public:
    Collision();
    int category() const override { return 1; }
};

class Group : public GroupingNode
{
public:
    Group();
    int category() const override { return 1; }
};

// center 5, rotation 6, scale 7, scaleOrientation 8, translation 9.
class Transform : public GroupingNode
{
public:
    // Points are column vectors: p' = matrix * p. The identity until parsed.
    Matrix matrix{4};

    Transform();
    int category() const override { return 1; }
    // The body, then the matrix.
    void parse() override;
    // matrix = T * C * R * SR * S * SR^-1 * C^-1 from the fields.
    void compute_matrix();
};

// Reads the file its first url names into its children, with the DEF and
// PROTO names of that file in a scope of their own.
class Inline : public GroupingNode
{
public:
    std::string file_name;  // the file read, empty when none

    Inline();
    int category() const override { return 3; }
    void parse() override;
};

class Switch : public GroupingNode
{
public:
    Switch();
};

// level 0, center 1, range 2; no grouping fields.
class LOD : public VrmlNode
{
public:
    LOD();
    int category() const override { return 3; }
};

class DirectionalLight : public GroupingNode
{
public:
    DirectionalLight();
    int category() const override { return 2; }
    // Assigns, then reports every index outside 6 to 8.
    void event_in(int field_index, Field* value) override;
};

class PointLight : public GroupingNode
{
public:
    PointLight();
    int category() const override { return 2; }
};

class SpotLight : public GroupingNode
{
public:
    SpotLight();
    int category() const override { return 2; }
    // Assigns, then reports every index outside 5 to 12.
    void event_in(int field_index, Field* value) override;
};

// T * C * R * SR * S * SR^-1 * C^-1 from the fields center (5), rotation
// (6), scale (7), scaleOrientation (8) and translation (9) of a Transform or
// of a plain copy of one.
Matrix transform_matrix_of(const VrmlNode& node);

// How deeply Inline files may nest; a deeper one is reported and not read.
const int kMaxInlineDepth = 16;
