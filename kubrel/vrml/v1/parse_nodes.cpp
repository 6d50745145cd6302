// The VRML 1.0 node factory. ALGORITHM: a type name picks the class; grouping
// nodes read their children as a list of node type names, every other node
// reads field names and values. Unknown type names make no node and read
// nothing, so their bodies are met by the caller as further tokens.

#include "vrml/nodes/NodeMaker.h"
#include "vrml/v1/GeometryNodes.h"
#include "vrml/v1/GroupingNodes.h"
#include "vrml/v1/MFFields.h"
#include "vrml/v1/field_reading.h"

#include <cstring>
#include <iostream>
#include <memory>

namespace vrml1 {

namespace {

using Maker = vrml_nodes::NodeMaker<VrmlNode>;

// The classes whose bodies are read by their own parse, in the order the
// names are tested.
const Maker kBodyNodes[] = {
    {"DirectionalLight", Maker::of<DirectionalLight>},
    {"PointLight", Maker::of<PointLight>},
    {"SpotLight", Maker::of<SpotLight>},
    {"Cube", Maker::of<Cube>},
    {"Cone", Maker::of<Cone>},
    {"Cylinder", Maker::of<Cylinder>},
    {"IndexedFaceSet", Maker::of<IndexedFaceSet>},
    {"IndexedLineSet", Maker::of<IndexedLineSet>},
    {"PointSet", Maker::of<PointSet>},
    {"Sphere", Maker::of<Sphere>},
    {"AsciiText", Maker::of<AsciiText>},
    {"WWWInline", Maker::of<WWWInline>},
    {"LOD", Maker::of<LOD>},
    {"Switch", Maker::of<Switch>},
    {"Coordinate3", Maker::of<Coordinate3>},
    {"Normal", Maker::of<Normal>},
    {"TextureCoordinate2", Maker::of<TextureCoordinate2>},
    {"FontStyle", Maker::of<FontStyle>},
    {"Texture2", Maker::of<Texture2>},
    {"Material", Maker::of<Material>},
    {"MaterialBinding", Maker::of<MaterialBinding>},
    {"Texture2Transform", Maker::of<Texture2Transform>},
    {"PerspectiveCamera", Maker::of<PerspectiveCamera>},
};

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
    if (vrml_nodes::is_skipped_node_type(type_name)) {
        token_file().skip_block();
        return new Separator;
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
    std::unique_ptr<VrmlNode> node(vrml_nodes::make_named_node(kBodyNodes, type_name));
    if (node)
        node->parse();
    return node.release();
}

void parse_children(VrmlNode* group)
{
    MFNode* children = group->field_at<MFNode>(GroupingNode::kChildren);
    token_file().read_braced_tokens([children](const char* token) {
        SFNode* child = new SFNode;
        children->append(child);
        child->set_node(parse_node(token, kAnyNodeType));
        return true;
    });
}

}  // namespace vrml1
