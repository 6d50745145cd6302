/*
 * Turns one token, plus the text after it in the current token file, into a node. parse_node tries
 * the keywords first, then built-in types, declarations, prototype instances and extension types,
 * and built-in nodes read their own bodies through parse. Names bound by parse_def go into the
 * load state's DEF table, where parse_use looks them up. The load state also carries the prototype
 * list, the sensor lists and the node_from_use flag, so a call depends on what was read before it.
 */
#include "vrml/nodes/parse_nodes.h"
#include "file/printable_text.h"

#include "vrml/nodes/AppearanceNodes.h"
#include "vrml/nodes/BindableNodes.h"
#include "vrml/nodes/GeometryNodes.h"
#include "vrml/nodes/GroupingNodes.h"
#include "vrml/nodes/InterpolatorNodes.h"
#include "vrml/nodes/NodeMaker.h"
#include "vrml/fields/MFFields.h"
#include "vrml/nodes/PROTOList.h"
#include "vrml/nodes/PROTONodes.h"
#include "vrml/nodes/Route.h"
#include "vrml/script/Script.h"
#include "vrml/nodes/SensorNodes.h"
#include "vrml/fields/field_reading.h"
#include "vrml/scene/scene_limits.h"
#include "vrml/scene/vrml_state.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

using Maker = vrml_nodes::NodeMaker<VrmlNode>;

// Pairs each type name with the function that makes the node. Both create_builtin_node and
// is_builtin_node_type search this table, so a type added here is known to both.
const Maker kBuiltinTypes[] = {
    {"Anchor", Maker::of<Anchor>},
    {"Billboard", Maker::of<Billboard>},
    {"Collision", Maker::of<Collision>},
    {"Group", Maker::of<Group>},
    {"Transform", Maker::of<Transform>},
    {"DirectionalLight", Maker::of<DirectionalLight>},
    {"PointLight", Maker::of<PointLight>},
    {"SpotLight", Maker::of<SpotLight>},
    {"Inline", Maker::of<Inline>},
    {"LOD", Maker::of<LOD>},
    {"Switch", Maker::of<Switch>},
    {"CylinderSensor", Maker::of<CylinderSensor>},
    {"PlaneSensor", Maker::of<PlaneSensor>},
    {"ProximitySensor", Maker::of<ProximitySensor>},
    {"SphereSensor", Maker::of<SphereSensor>},
    {"TimeSensor", Maker::of<TimeSensor>},
    {"TouchSensor", Maker::of<TouchSensor>},
    {"VisibilitySensor", Maker::of<VisibilitySensor>},
    {"Box", Maker::of<Box>},
    {"Cone", Maker::of<Cone>},
    {"Cylinder", Maker::of<Cylinder>},
    {"ElevationGrid", Maker::of<ElevationGrid>},
    {"Extrusion", Maker::of<Extrusion>},
    {"IndexedFaceSet", Maker::of<IndexedFaceSet>},
    {"IndexedLineSet", Maker::of<IndexedLineSet>},
    {"PointSet", Maker::of<PointSet>},
    {"Sphere", Maker::of<Sphere>},
    {"Text", Maker::of<Text>},
    {"FontStyle", Maker::of<FontStyle>},
    {"Shape", Maker::of<Shape>},
    {"Appearance", Maker::of<Appearance>},
    {"ImageTexture", Maker::of<ImageTexture>},
    {"Material", Maker::of<Material>},
    {"MovieTexture", Maker::of<MovieTexture>},
    {"PixelTexture", Maker::of<PixelTexture>},
    {"TextureTransform", Maker::of<TextureTransform>},
    {"Color", Maker::of<Color>},
    {"Coordinate", Maker::of<Coordinate>},
    {"Normal", Maker::of<Normal>},
    {"TextureCoordinate", Maker::of<TextureCoordinate>},
    {"ColorInterpolator", Maker::of<ColorInterpolator>},
    {"CoordinateInterpolator", Maker::of<CoordinateInterpolator>},
    {"NormalInterpolator", Maker::of<NormalInterpolator>},
    {"OrientationInterpolator", Maker::of<OrientationInterpolator>},
    {"PositionInterpolator", Maker::of<PositionInterpolator>},
    {"ScalarInterpolator", Maker::of<ScalarInterpolator>},
    {"AudioClip", Maker::of<AudioClip>},
    {"Sound", Maker::of<Sound>},
    {"WorldInfo", Maker::of<WorldInfo>},
    {"Background", Maker::of<Background>},
    {"Fog", Maker::of<Fog>},
    {"NavigationInfo", Maker::of<NavigationInfo>},
    {"Viewpoint", Maker::of<Viewpoint>},
    {"Script", Maker::of<Script>},
};

bool equal(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

}  // namespace

VrmlNode* create_builtin_node(const char* type_name)
{
    return vrml_nodes::make_named_node(kBuiltinTypes, type_name);
}

bool is_builtin_node_type(const char* type_name)
{
    return vrml_nodes::find_named_maker(kBuiltinTypes, type_name) != nullptr;
}

VrmlNode* parse_node(const char* token, int type_filter)
{
    VrmlState& state = vrml_state();
    VrmlFile& file = token_file();
    // Cleared on entry so that a USE read earlier does not mark this node as shared; parse_use
    // sets it again.
    state.node_from_use = 0;
    if (equal(token, "DEF"))
        return parse_def();
    // Every other way in here may read a node inside this one.
    NodeNestingLevel level;
    // Inside a prototype instance the node comes from the interface field that IS names. A field
    // still holding its node as text is instantiated first, and a missing field or one of another
    // type gives null.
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
    // NULL yields a real node of the empty type rather than a null pointer, so callers can tell it
    // from a failure.
    if (equal(token, "NULL"))
        return adopt_node(new VrmlNode);
    if (equal(token, "USE"))
        return parse_use(type_filter);
    // The body is skipped unread, and an empty Group stands in so that the caller still receives a
    // node.
    if (vrml_nodes::is_skipped_node_type(token)) {
        file.skip_block();
        return adopt_node(new Group);
    }
    if (VrmlNode* node = create_builtin_node(token)) {
        // Ownership passes to the per-load owner before the body is read, so an exception thrown
        // during parse does not leak the node. Prototype declarations and instances below follow
        // the same order.
        adopt_node(node);
        // Types 20 and 21 are also recorded in the load state's sensor lists. A later USE returns
        // the same pointer without passing here, so it adds no second entry.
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
        // The declaration is listed before its interface and body are read.
        state.proto_list->add(declaration);
        declaration->parse();
        return declaration;
    }
    if (equal(token, "ROUTE")) {
        parse_route();
        return nullptr;
    }
    // Reached after the built-in names, so a prototype declared with a built-in type's name is not
    // used for that name. The cast holds because the declarations added above are PROTO objects or
    // derive from PROTO. The instance is a copy, so instantiating it works on a separate object
    // from the listed declaration.
    if (VrmlNode* declaration = state.proto_list->find(token)) {
        PROTO* instance = new PROTO(*static_cast<PROTO*>(declaration));
        adopt_node(instance);
        instance->instantiate();
        return instance;
    }
    if (ExtensionNodeType* type = find_extension_node_type(token))
        return adopt_node(type->create());
    file.report_location(0);
    std::cout << "Unknown node type [" << printable_text(token) << "]" << std::endl;
    // The unknown node's body is not left for the caller to read as nodes.
    char next[Tokenfile::token_size];
    // The token is peeked at, not taken: if it is no '{', it belongs to whatever follows and must
    // stay for the caller.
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
    // For "DEF a DEF b Box", the first pass stores a and reads DEF, the second stores b and reads
    // Box, and the loop ends with two entries and Box as the token to parse.
    do {
        char name[Tokenfile::token_size];
        file.get_token(name, 1);
        entries.push_back(state.def_table.add(name));
        file.get_token(token, 0);
    } while (equal(token, "DEF"));
    // The token may itself be USE, in which case the new names refer to the node already shared.
    // If parsing fails, the entries receive null.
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
    // The name has been consumed by now, so reading can go on after it. The flag is set although
    // the result is null, which lets the caller tell a postponed USE from a failed one.
    if (file.defer_use) {
        state.node_from_use = 1;
        return nullptr;
    }
    int index = state.def_table.find_index(name, type_filter);
    // The probe keeps the smallest DEF index that a USE has asked for. A name not found counts
    // too: its negative index falls below that of every table entry.
    if (BodyProbe* probe = state.body_probe)
        probe->lowest_def = std::min(probe->lowest_def, index);
    if (index >= 0) {
        // The node still belongs to the per-load owner and is handed out again without being
        // adopted; the flag tells the caller that it is shared.
        state.node_from_use = 1;
        return state.def_table.entries[index]->node;
    }
    file.report_location(0);
    std::cout << "  couldn't find DEF for this id: " << printable_text(name) << std::endl;
    return nullptr;
}

ExtensionNodeType* find_extension_node_type(const char* name)
{
    for (ExtensionNodeType* type : vrml_state().extension_node_types)
        if (equal(type->name, name))
            return type;
    return nullptr;
}
