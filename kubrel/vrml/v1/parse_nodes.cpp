// The VRML 1.0 node factory. ALGORITHM: a type name picks the class; grouping
// nodes read their children as a list of node type names, every other node
// reads field names and values. Unknown type names make no node and read
// nothing, so their bodies are met by the caller as further tokens.

#include "vrml/v1/GeometryNodes.h"
#include "vrml/v1/GroupingNodes.h"
#include "vrml/v1/MFFields.h"
#include "vrml/v1/field_reading.h"

#include <cstring>
#include <iostream>
#include <memory>

namespace vrml1 {

namespace {

template <class Node>
VrmlNode* make()
{
    return new Node;
}

struct NodeMaker {
    const char* name;
    VrmlNode* (*make)();
};

// The classes whose bodies are read by their own parse, in the order the
// names are tested.
const NodeMaker kBodyNodes[] = {
    {"DirectionalLight", make<DirectionalLight>},
    {"PointLight", make<PointLight>},
    {"SpotLight", make<SpotLight>},
    {"Cube", make<Cube>},
    {"Cone", make<Cone>},
    {"Cylinder", make<Cylinder>},
    {"IndexedFaceSet", make<IndexedFaceSet>},
    {"IndexedLineSet", make<IndexedLineSet>},
    {"PointSet", make<PointSet>},
    {"Sphere", make<Sphere>},
    {"AsciiText", make<AsciiText>},
    {"WWWInline", make<WWWInline>},
    {"LOD", make<LOD>},
    {"Switch", make<Switch>},
    {"Coordinate3", make<Coordinate3>},
    {"Normal", make<Normal>},
    {"TextureCoordinate2", make<TextureCoordinate2>},
    {"FontStyle", make<FontStyle>},
    {"Texture2", make<Texture2>},
    {"Material", make<Material>},
    {"MaterialBinding", make<MaterialBinding>},
    {"Texture2Transform", make<Texture2Transform>},
    {"PerspectiveCamera", make<PerspectiveCamera>},
};

// Animation nodes of another program: skipped whole.
const char* const kSkippedNodes[] = {"CoKeyframeAnimation", "CoHermiteOrientationInterpolator",
                                     "CoHermitePositionInterpolator"};

// Levels of parse_node under way.
int node_nesting = 0;

// Counts one level of nesting for as long as it lives; refuses the scene
// instead of going past kMaxNodeNesting.
class NestingLevel
{
public:
    NestingLevel()
    {
        if (node_nesting >= kMaxNodeNesting) {
            if (current_token_file)
                current_token_file->report_location(0);
            std::cout << "Error: nodes nested more than " << kMaxNodeNesting
                      << " deep, the scene is not loaded" << std::endl;
            throw NestingRefused{};
        }
        node_nesting++;
    }
    ~NestingLevel() { node_nesting--; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

}  // namespace

VrmlNode* parse_node(const char* type_name, int)
{
    NestingLevel level;
    if (std::strcmp(type_name, "NULL") == 0)
        return new VrmlNode;
    for (const char* skipped : kSkippedNodes) {
        if (std::strcmp(type_name, skipped) == 0) {
            token_file().skip_block();
            return new Separator;
        }
    }
    // Owned here until read whole: a child may refuse the scene.
    std::unique_ptr<VrmlNode> group;
    if (std::strcmp(type_name, "Separator") == 0)
        group = std::make_unique<Separator>();
    else if (std::strcmp(type_name, "MatrixTransform") == 0)
        group = std::make_unique<MatrixTransform>();
    if (group) {
        parse_children(group.get());
        return group.release();
    }
    for (const NodeMaker& maker : kBodyNodes) {
        if (std::strcmp(type_name, maker.name) == 0) {
            std::unique_ptr<VrmlNode> node(maker.make());
            node->parse();
            return node.release();
        }
    }
    return nullptr;
}

void parse_children(VrmlNode* group)
{
    MFNode* children = group->field_at<MFNode>(GroupingNode::kChildren);
    VrmlFile& file = token_file();
    file.expect_char('{');
    char token[Tokenfile::token_size];
    for (;;) {
        if (!file.get_token(token, 0) || token[0] == '}')
            return;
        SFNode* child = new SFNode;
        children->append(child);
        child->set_node(parse_node(token, kAnyNodeType));
    }
}

}  // namespace vrml1
