#pragma once

#include "math/Matrix.h"
#include "vrml/v1/VrmlNode.h"

#include <string>

namespace vrml1 {

// Base of the nodes that hold children: children (MFNode, index 0),
// bboxCenter and bboxSize. Never created by itself.
class GroupingNode : public VrmlNode
{
public:
    static const int kChildren = 0;
    GroupingNode();
};

class Separator : public GroupingNode { public: Separator(); };

// Transform fields center, rotation, scale, scaleOrientation, translation
// (indices 3-7). In a file its body holds child nodes, so they keep their
// defaults.
class MatrixTransform : public GroupingNode
{
public:
    Matrix matrix{4};  // the composed transform
    MatrixTransform();
    // The node body, then compute_transform_matrix.
    void parse() override;
};

// matrix = T * C * R * SR * S * SR^-1 * C^-1 from the node's entries 3-7.
void compute_transform_matrix(MatrixTransform* node);

// choice (MFNode, 3) and whichChoice (SFLong, 4; -1).
class Switch : public GroupingNode
{
public:
    static const int kChoice = 3;
    static const int kWhichChoice = 4;
    Switch();
};

// url (MFString, 3). Reads no file: the url is only stored.
class WWWInline : public GroupingNode
{
public:
    std::string file_name;  // stays empty
    WWWInline();
};

// level (MFNode, 0), center, range; no children field.
class LOD : public VrmlNode
{
public:
    static const int kLevel = 0;
    LOD();
};

class DirectionalLight : public GroupingNode { public: DirectionalLight(); };
class PointLight : public GroupingNode { public: PointLight(); };
class SpotLight : public GroupingNode { public: SpotLight(); };

// set_bind fieldOfView jump orientation position description isBound.
class PerspectiveCamera : public VrmlNode { public: PerspectiveCamera(); };

}  // namespace vrml1
