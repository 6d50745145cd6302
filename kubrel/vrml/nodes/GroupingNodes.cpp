/*
 * Builds the grouping nodes, the lights and LOD from field tables, and gives Transform and Inline
 * a parse step of their own. Base constructors run first, so in a class derived from GroupingNode
 * the rows of its own table start at index 5. Transform turns its parsed fields into a matrix.
 * Inline reads another file through the same parse_node, appends the resulting nodes to its
 * children, and records them in the shared VrmlState so that a later Inline of that file reuses
 * them.
 */
#include "vrml/nodes/GroupingNodes.h"
#include "file/printable_text.h"

#include "math/transform_matrix.h"
#include "vrml/nodes/PROTOList.h"
#include "vrml/fields/VrmlFile.h"
#include "vrml/fields/field_reading.h"
#include "vrml/nodes/parse_nodes.h"
#include "vrml/scene/vrml_state.h"

#include <algorithm>
#include <iostream>

namespace {

// Rows 0 to 4 of every class derived from GroupingNode. A new row here would shift the fixed
// indices used below, such as 5 for the url of Inline and 5 to 9 for Transform. The negative
// bboxSize can't be a real size and stands for a box not given.
const FieldSpec kGroupingFields[] = {
    {"addChildren", kEventIn, kMFNode, nullptr},
    {"removeChildren", kEventIn, kMFNode, nullptr},
    {"children", kExposedField, kMFNode, nullptr},
    {"bboxCenter", kPlainField, kSFVec3f, "0 0 0"},
    {"bboxSize", kPlainField, kSFVec3f, "-1 -1 -1"},
};

const FieldSpec kAnchorFields[] = {
    {"description", kExposedField, kSFString, nullptr},
    {"parameter", kExposedField, kMFString, nullptr},
    {"url", kExposedField, kMFString, nullptr},
};

const FieldSpec kBillboardFields[] = {
    {"axisOfRotation", kExposedField, kSFVec3f, "0 1 0"},
};

const FieldSpec kCollisionFields[] = {
    {"collide", kExposedField, kSFBool, "FALSE"},
    {"proxy", kPlainField, kSFNode, nullptr},
    {"collideTime", kEventOut, kSFTime, nullptr},
};

const FieldSpec kTransformFields[] = {
    {"center", kExposedField, kSFVec3f, "0 0 0"},
    {"rotation", kExposedField, kSFRotation, "0 0 1 0"},
    {"scale", kExposedField, kSFVec3f, "1 1 1"},
    {"scaleOrientation", kExposedField, kSFRotation, "0 0 1 0"},
    {"translation", kExposedField, kSFVec3f, "0 0 0"},
};

const FieldSpec kInlineFields[] = {
    {"url", kExposedField, kMFString, nullptr},
};

// The default -1 is no valid position in the choice list, so no child is chosen until whichChoice
// is set.
const FieldSpec kSwitchFields[] = {
    {"choice", kExposedField, kMFNode, nullptr},
    {"whichChoice", kExposedField, kSFInt32, "-1"},
};

// LOD has no grouping rows in front, so level is index 0 and not 5.
const FieldSpec kLODFields[] = {
    {"level", kExposedField, kMFNode, nullptr},
    {"center", kPlainField, kSFVec3f, "0 0 0"},
    {"range", kPlainField, kMFFloat, nullptr},
};

const FieldSpec kDirectionalLightFields[] = {
    {"ambientIntensity", kExposedField, kSFFloat, "0"},
    {"color", kExposedField, kSFColor, "1 1 1"},
    {"direction", kExposedField, kSFVec3f, "0 0 -1"},
    {"intensity", kExposedField, kSFFloat, "1"},
    {"on", kExposedField, kSFBool, "TRUE"},
};

const FieldSpec kPointLightFields[] = {
    {"ambientIntensity", kExposedField, kSFFloat, "0"},
    {"attenuation", kExposedField, kSFVec3f, "1 0 0"},
    {"color", kExposedField, kSFColor, "1 1 1"},
    {"intensity", kExposedField, kSFFloat, "1"},
    {"location", kExposedField, kSFVec3f, "0 0 0"},
    {"on", kExposedField, kSFBool, "TRUE"},
    {"radius", kExposedField, kSFFloat, "100"},
};

// The two angles are in radians: 1.570796 is a quarter turn and 0.785398 an eighth.
const FieldSpec kSpotLightFields[] = {
    {"ambientIntensity", kExposedField, kSFFloat, "0"},
    {"attenuation", kExposedField, kSFVec3f, "1 0 0"},
    {"beamWidth", kExposedField, kSFFloat, "1.570796"},
    {"color", kExposedField, kSFColor, "1 1 1"},
    {"cutOffAngle", kExposedField, kSFFloat, "0.785398"},
    {"direction", kExposedField, kSFVec3f, "0 0 -1"},
    {"intensity", kExposedField, kSFFloat, "1"},
    {"location", kExposedField, kSFVec3f, "0 0 0"},
    {"on", kExposedField, kSFBool, "TRUE"},
    {"radius", kExposedField, kSFFloat, "100"},
};

}  // namespace

GroupingNode::GroupingNode()
{
    add_fields(kGroupingFields);
}

Anchor::Anchor()
{
    set_type(0, "Anchor");
    add_fields(kAnchorFields);
}

Billboard::Billboard()
{
    set_type(1, "Billboard");
    add_fields(kBillboardFields);
}

Collision::Collision()
{
    set_type(2, "Collision");
    add_fields(kCollisionFields);
}

Group::Group()
{
    set_type(3, "Group");
}

Transform::Transform()
{
    set_type(4, "Transform");
    add_fields(kTransformFields);
}

void Transform::parse()
{
    // The body has to be read first, because the matrix is computed from the field values. It is a
    // snapshot: code that changes those fields later must call compute_matrix again.
    VrmlNode::parse();
    compute_matrix();
}

void Transform::compute_matrix()
{
    matrix = transform_matrix_of(*this);
}

Matrix transform_matrix_of(const VrmlNode& node)
{
    const SFVec3f* center = node.field_at<SFVec3f>(5);
    const SFRotation* rotation = node.field_at<SFRotation>(6);
    const SFVec3f* scale = node.field_at<SFVec3f>(7);
    const SFRotation* scale_orientation = node.field_at<SFRotation>(8);
    const SFVec3f* translation = node.field_at<SFVec3f>(9);
    // If one of the five fields can't be had as its expected type, the result is the identity and
    // not a partial transform.
    if (!center || !rotation || !scale || !scale_orientation || !translation)
        return Matrix(4);
    return transform_matrix(translation->value, center->value, {rotation->axis, rotation->angle},
                            scale->value, {scale_orientation->axis, scale_orientation->angle});
}

Inline::Inline()
{
    set_type(5, "Inline");
    add_fields(kInlineFields);
}

void Inline::parse()
{
    VrmlNode::parse();
    // Taken after the node's own body is read and before the new file is opened below, so this is
    // the file that contains the Inline.
    VrmlFile& including = token_file();
    const MFString* url = field_at<MFString>(5);
    if (!including.load_inlines || url->size() == 0)
        return;
    std::string name = url->at(0)->value;
    if (name.compare(0, 5, "file:") == 0)
        name.erase(0, 5);
    if (name.compare(0, 2, "//") == 0)
        name.erase(0, 2);
    file_name = name;
    std::cout << "Inline::parse, file [" << printable_text(name) << "]" << std::endl;

    // Only regular files are opened (a FIFO or a device would block), and a
    // file already being read, or one nested too deeply, is not read again.
    std::string identity;
    if (!regular_file_identity(name, &identity)) {
        std::cout << "  error opening file [" << printable_text(name) << "]" << std::endl;
        return;
    }
    VrmlState& state = vrml_state();
    std::vector<std::string>& chain = state.files_being_read;
    // The identity is compared, not the name as written. This test has to come before the lookup
    // in inline_files, which gets a file's entry only after its last token and so can't reveal a
    // file still being read.
    if (std::find(chain.begin(), chain.end(), identity) != chain.end()) {
        std::cout << "  error: Inline file [" << printable_text(name)
                  << "] includes itself, not read" << std::endl;
        return;
    }
    if (static_cast<int>(chain.size()) >= kMaxInlineDepth) {
        std::cout << "  error: Inline file [" << printable_text(name) << "] nested more than "
                  << kMaxInlineDepth
                  << " deep, not read" << std::endl;
        return;
    }

    // A file read before makes the same nodes again: they are shared, so
    // that Inlines of Inlines, and of prototype instances, cost their
    // distinct files, not every path. The file sees none of the DEF names,
    // prototypes and interface fields around it.
    MFNode* kids = children();
    auto known = state.inline_files.find(identity);
    if (known != state.inline_files.end()) {
        for (VrmlNode* node : known->second) {
            SFNode* element = new SFNode(node);
            // Marks the element as holding a node that other parents also hold.
            element->shared = 1;
            kids->elements.push_back(element);
        }
        return;
    }

    // Declared before the VrmlFile, so it is destroyed after it, on the early return as well.
    CurrentTokenFileGuard guard;
    VrmlFile file;
    if (!file.open(name)) {
        std::cout << "  error opening file [" << printable_text(name) << "]" << std::endl;
        return;
    }
    FileBeingRead reading(identity);
    // Declared before the object that takes its address, so the empty table outlives that use.
    VsSymbolTable no_interfaces;
    Restore<VsSymbolTable*> outside(state.proto_interface_table, &no_interfaces);
    Restore<BodyProbe*> unprobed(state.body_probe, nullptr);
    // Children given in the node's own body come before this index and are kept out of the list
    // recorded for the file.
    const int first = kids->size();
    // Both scopes are closed after the loop, so a return added in between would leave the outer
    // names hidden.
    state.def_table.store_state();
    state.proto_list->store_state();
    int threshold = 100;
    char token[Tokenfile::token_size];
    for (;;) {
        file.get_token(token, 0);
        // An empty token marks the end of the file. The loop still goes on to the progress report
        // before it stops.
        bool more = token[0] != 0;
        if (more) {
            if (VrmlNode* node = parse_node(token, kAnyNodeType)) {
                SFNode* element = new SFNode(node);
                // A node that came from a USE already has another holder, so the element takes
                // over that mark.
                element->shared = state.node_from_use;
                kids->elements.push_back(element);
            }
        }
        if (file.line_number >= threshold) {
            std::cout << "\r  " << file.line_number << " lines read of Inline file / " << std::flush;
            threshold += 100;
        }
        if (!more)
            break;
    }
    weigh_file(identity, file.text_bytes);
    state.proto_list->restore_state();
    // This drops the file's DEF entries but not their nodes, which the entries don't own.
    state.def_table.restore_state();
    // The entry is made even when the file gave no nodes, so an empty file isn't read twice
    // either. A file that failed to open gets none.
    std::vector<VrmlNode*>& nodes = state.inline_files[identity];
    for (int i = first; i < kids->size(); i++)
        nodes.push_back(kids->at(i)->node);
}

Switch::Switch()
{
    set_type(7, "Switch");
    add_fields(kSwitchFields);
}

LOD::LOD()
{
    set_type(6, "LOD");
    add_fields(kLODFields);
}

DirectionalLight::DirectionalLight()
{
    set_type(8, "DirectionalLight");
    add_fields(kDirectionalLightFields);
}

void DirectionalLight::event_in(int field_index, Field* value)
{
    VrmlNode::event_in(field_index, value);
    if (field_index < 6 || field_index > 8)
        report_unknown_event_field(field_index);
}

PointLight::PointLight()
{
    set_type(9, "PointLight");
    add_fields(kPointLightFields);
}

SpotLight::SpotLight()
{
    set_type(10, "SpotLight");
    add_fields(kSpotLightFields);
}

void SpotLight::event_in(int field_index, Field* value)
{
    VrmlNode::event_in(field_index, value);
    if (field_index < 5 || field_index > 12)
        report_unknown_event_field(field_index);
}
