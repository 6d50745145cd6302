#include "vrml/nodes/parse_nodes.h"

#include "vrml/nodes/AppearanceNodes.h"
#include "vrml/nodes/BindableNodes.h"
#include "vrml/nodes/GeometryNodes.h"
#include "vrml/nodes/GroupingNodes.h"
#include "vrml/nodes/InterpolatorNodes.h"
#include "vrml/fields/MFFields.h"
#include "vrml/nodes/PROTOList.h"
#include "vrml/nodes/PROTONodes.h"
#include "vrml/nodes/Route.h"
#include "vrml/script/Script.h"
#include "vrml/nodes/SensorNodes.h"
#include "vrml/fields/field_reading.h"
#include "vrml/scene/scene_limits.h"
#include "vrml/scene/vrml_state.h"

#include <cstring>
#include <iostream>
#include <vector>

namespace {

template <class Node>
VrmlNode* make()
{
    return new Node;
}

struct BuiltinType {
    const char* name;
    VrmlNode* (*create)();
};

const BuiltinType kBuiltinTypes[] = {
    {"Anchor", make<Anchor>},
    {"Billboard", make<Billboard>},
    {"Collision", make<Collision>},
    {"Group", make<Group>},
    {"Transform", make<Transform>},
    {"DirectionalLight", make<DirectionalLight>},
    {"PointLight", make<PointLight>},
    {"SpotLight", make<SpotLight>},
    {"Inline", make<Inline>},
    {"LOD", make<LOD>},
    {"Switch", make<Switch>},
    {"CylinderSensor", make<CylinderSensor>},
    {"PlaneSensor", make<PlaneSensor>},
    {"ProximitySensor", make<ProximitySensor>},
    {"SphereSensor", make<SphereSensor>},
    {"TimeSensor", make<TimeSensor>},
    {"TouchSensor", make<TouchSensor>},
    {"VisibilitySensor", make<VisibilitySensor>},
    {"Box", make<Box>},
    {"Cone", make<Cone>},
    {"Cylinder", make<Cylinder>},
    {"ElevationGrid", make<ElevationGrid>},
    {"Extrusion", make<Extrusion>},
    {"IndexedFaceSet", make<IndexedFaceSet>},
    {"IndexedLineSet", make<IndexedLineSet>},
    {"PointSet", make<PointSet>},
    {"Sphere", make<Sphere>},
    {"Text", make<Text>},
    {"FontStyle", make<FontStyle>},
    {"Shape", make<Shape>},
    {"Appearance", make<Appearance>},
    {"ImageTexture", make<ImageTexture>},
    {"Material", make<Material>},
    {"MovieTexture", make<MovieTexture>},
    {"PixelTexture", make<PixelTexture>},
    {"TextureTransform", make<TextureTransform>},
    {"Color", make<Color>},
    {"Coordinate", make<Coordinate>},
    {"Normal", make<Normal>},
    {"TextureCoordinate", make<TextureCoordinate>},
    {"ColorInterpolator", make<ColorInterpolator>},
    {"CoordinateInterpolator", make<CoordinateInterpolator>},
    {"NormalInterpolator", make<NormalInterpolator>},
    {"OrientationInterpolator", make<OrientationInterpolator>},
    {"PositionInterpolator", make<PositionInterpolator>},
    {"ScalarInterpolator", make<ScalarInterpolator>},
    {"AudioClip", make<AudioClip>},
    {"Sound", make<Sound>},
    {"WorldInfo", make<WorldInfo>},
    {"Background", make<Background>},
    {"Fog", make<Fog>},
    {"NavigationInfo", make<NavigationInfo>},
    {"Viewpoint", make<Viewpoint>},
    {"Script", make<Script>},
};

// Animation types read but not built: their block is skipped.
const char* const kSkippedTypes[] = {"CoKeyframeAnimation", "CoHermiteOrientationInterpolator",
                                     "CoHermitePositionInterpolator"};

bool equal(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

}  // namespace

VrmlNode* create_builtin_node(const char* type_name)
{
    for (const BuiltinType& type : kBuiltinTypes)
        if (equal(type_name, type.name))
            return type.create();
    return nullptr;
}

VrmlNode* parse_node(const char* token, int type_filter)
{
    VrmlState& state = vrml_state();
    VrmlFile& file = token_file();
    state.node_from_use = 0;
    if (equal(token, "DEF"))
        return parse_def();
    // Every other way in here may read a node inside this one.
    NodeNestingLevel level;
    if (equal(token, "IS")) {
        Field* field = interface_lookup(state.proto_interface_table);
        if (!field || field->type_id() != kSFNode)
            return nullptr;
        SFNode* value = static_cast<SFNode*>(field);
        if (!value->node_text.empty())
            value->instantiate();
        return value->node;
    }
    if (state.proto_interface_table)
        state.proto_interface_table->reset_cache();
    if (equal(token, "NULL"))
        return adopt_node(new VrmlNode);
    if (equal(token, "USE"))
        return parse_use(type_filter);
    for (const char* skipped : kSkippedTypes) {
        if (equal(token, skipped)) {
            file.skip_block();
            return adopt_node(new Group);
        }
    }
    if (VrmlNode* node = create_builtin_node(token)) {
        adopt_node(node);
        if (node->type_code == 20)
            state.time_sensors.push_back(node);
        else if (node->type_code == 21)
            state.touch_sensors.push_back(node);
        node->parse();
        return node;
    }
    if (equal(token, "PROTO") || equal(token, "EXTERNPROTO")) {
        PROTO* declaration = equal(token, "PROTO") ? new PROTO : new EXTERNPROTO;
        adopt_node(declaration);
        state.proto_list->add(declaration);
        declaration->parse();
        return declaration;
    }
    if (equal(token, "ROUTE")) {
        parse_route();
        return nullptr;
    }
    if (VrmlNode* declaration = state.proto_list->find(token)) {
        PROTO* instance = new PROTO(*static_cast<PROTO*>(declaration));
        adopt_node(instance);
        instance->instantiate();
        return instance;
    }
    if (ExtensionNodeType* type = find_extension_node_type(token))
        return adopt_node(type->create());
    file.report_location(0);
    std::cout << "Unknown node type [" << token << "]" << std::endl;
    // The unknown node's body is not left for the caller to read as nodes.
    char next[Tokenfile::token_size];
    file.peek_token(next);
    if (next[0] == '{')
        file.skip_block();
    return nullptr;
}

VrmlNode* parse_def()
{
    VrmlState& state = vrml_state();
    VrmlFile& file = token_file();
    // "DEF a DEF b node" gives the node both names; the names are read in a
    // loop, so that no number of them deepens the recursion.
    std::vector<DEFEntry*> entries;
    char token[Tokenfile::token_size];
    do {
        char name[Tokenfile::token_size];
        file.get_token(name, 1);
        entries.push_back(state.def_table.add(name));
        file.get_token(token, 0);
    } while (equal(token, "DEF"));
    VrmlNode* node = parse_node(token, kAnyNodeType);
    // The table may have grown while the node was parsed; the entries stay.
    for (DEFEntry* entry : entries)
        entry->node = node;
    return node;
}

VrmlNode* parse_use(int type_filter)
{
    VrmlState& state = vrml_state();
    VrmlFile& file = token_file();
    char name[Tokenfile::token_size];
    file.get_token(name, 1);
    if (file.defer_use) {
        state.node_from_use = 1;
        return nullptr;
    }
    if (VrmlNode* node = state.def_table.find(name, type_filter)) {
        state.node_from_use = 1;
        return node;
    }
    file.report_location(0);
    std::cout << "  couldn't find DEF for this id: " << name << std::endl;
    return nullptr;
}

ExtensionNodeType* find_extension_node_type(const char* name)
{
    for (ExtensionNodeType* type : vrml_state().extension_node_types)
        if (equal(type->name, name))
            return type;
    return nullptr;
}
