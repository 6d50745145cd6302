// VRML 1.0 scenes to mesh. ALGORITHM: the vrml1 reader builds the node tree
// of the whole file; the walk visits Separator children, one Switch choice
// and the first LOD level, turns the four primitive shapes into tessellated
// faces, appends every Coordinate3 point to the mesh's vertex list and makes
// IndexedFaceSet faces index that whole list.

#include "vrml/scene/Vrml1MeshFile.h"
#include "file/printable_text.h"

#include "geom/Face.h"
#include "geom/Mesh.h"
#include "geom/MeshMaterial.h"
#include "geom/MyBox.h"
#include "geom/MyCone.h"
#include "geom/MyCylinder.h"
#include "geom/MySphere.h"
#include "geom/Vertex.h"
#include "math/Timer.h"
#include "process/work_meter.h"
#include "vrml/v1/GroupingNodes.h"
#include "vrml/v1/MFFields.h"
#include "vrml/v1/VrmlFile.h"
#include "vrml/scene/geometry_weight.h"
#include "vrml/scene/scene_limits.h"


#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using vrml1::MFLong;
using vrml1::MFNode;
using vrml1::MFVec3f;
using vrml1::SFBool;
using vrml1::SFFloat;
using vrml1::SFLong;
using vrml1::SFVec3f;

enum TypeCode {
    kCone = 1,
    kCube = 2,
    kCylinder = 3,
    kIndexedFaceSet = 4,
    kSphere = 7,
    kCoordinate3 = 8,
    kSwitch = 25,
    kLOD = 27,
};

// Node types whose counts print_node_counts shows, in its order.
const struct {
    const char* name;
    int code;
} kCountedTypes[] = {{"Cube", 2},      {"Cone", 1},           {"Cylinder", 3},
                     {"IndexedFaceSet", 4}, {"IndexedLineSet", 5}, {"PointSet", 6},
                     {"Sphere", 7},    {"AsciiText", 0},      {"Texture2", 15}};

const int kProgressStep = 1000;

// The top-level nodes of a load, freed on every path out of it.
struct TopNodes {
    std::vector<vrml1::VrmlNode*> nodes;
    ~TopNodes()
    {
        for (vrml1::VrmlNode* node : nodes)
            delete node;
    }
};

// The child list the walk and the listing follow: level for LOD, children
// for the other grouping nodes.
const MFNode* child_list(const vrml1::VrmlNode* node)
{
    return node->field_at<MFNode>(node->type_code == kLOD ? vrml1::LOD::kLevel
                                                          : vrml1::GroupingNode::kChildren);
}

// Calls visit with each child the walk enters: the first level of an LOD,
// the chosen node of a Switch, the children of the others.
template <class Visit>
void for_each_converted_child(const vrml1::VrmlNode* node, Visit visit)
{
    const MFNode* list = child_list(node);
    if (node->type_code == kLOD) {
        if (list->size() > 0)
            visit(list->at(0)->node);
    } else if (node->type_code == kSwitch) {
        const MFNode* choice = node->field_at<MFNode>(vrml1::Switch::kChoice);
        int which = node->field_at<SFLong>(vrml1::Switch::kWhichChoice)->value;
        if (which >= 0 && which < choice->size())
            visit(choice->at(which)->node);
    } else {
        for (int i = 0; i < list->size(); i++)
            visit(list->at(i)->node);
    }
}

// What the conversion of a scene will make and do, following the walk's
// paths: the geometry, the nodes visited (each may print a line), and the
// values walked (each index may print a warning).
struct ConversionPlan {
    GeometryWeight weight;
    int64_t visits = 0;
    int64_t values = 0;

    // The work of it all: some 250 ns a visit, 16 ns a value walked or
    // made, as the VRML 2.0 conversion counts them.
    int64_t work() const
    {
        return capped_sum(capped_product(visits, 256),
                          capped_product(capped_sum(values, capped_sum(weight.triangles, weight.vertices)), 16));
    }
};

void weigh_node(const vrml1::VrmlNode* node, ConversionPlan* plan)
{
    if (!node)
        return;
    plan->visits = capped_sum(plan->visits, 1);
    if (node->is_grouping_node()) {
        for_each_converted_child(node, [&](const vrml1::VrmlNode* child) { weigh_node(child, plan); });
        return;
    }
    GeometryWeight* weight = &plan->weight;
    switch (node->type_code) {
    case kCone:
        weight->add(cone_weight(), 1);
        break;
    case kCube:
        weight->add(box_weight(), 1);
        break;
    case kCylinder:
        weight->add(cylinder_weight(node->field_at<SFBool>(4)->value, node->field_at<SFBool>(0)->value,
                                    node->field_at<SFBool>(3)->value),
                    1);
        break;
    case kSphere:
        weight->add(sphere_weight(), 1);
        break;
    case kIndexedFaceSet:
        weight->add({polygon_triangles(*node->field_at<MFLong>(0)), 0}, 1);
        plan->values = capped_sum(plan->values, node->field_at<MFLong>(0)->size());
        break;
    case kCoordinate3:
        weight->add({0, node->field_at<MFVec3f>(0)->size()}, 1);
        break;
    }
}

}  // namespace

Vrml1MeshFile::Vrml1MeshFile(Mesh* mesh, const std::string& file_name) : VrmlMeshFile(mesh, file_name)
{
}

Vrml1MeshFile::~Vrml1MeshFile() = default;

int Vrml1MeshFile::load()
{
    std::cout << "Vrml1MeshFile::load(" << printable_text(file_name) << ")" << std::endl;
    vrml1::CurrentTokenFileGuard guard;
    auto file = std::make_unique<vrml1::VrmlFile>();
    if (!file->open(file_name)) {
        std::cout << "  error opening file [" << printable_text(file_name) << "]" << std::endl;
        return 0;
    }
    Timer timer("load_vrml", 1);
    int version = file->read_header();
    std::cout << "---" << std::endl
              << "NOTE that VRML 1.0 support is still in alpha" << std::endl
              << "---" << std::endl;
    if (version != 1) {
        file->report_location(0);
        std::cout << "expected VRML version 1.0" << std::endl;
        return 0;
    }
    free_mesh_records();
    node_counts.assign(vrml1::kNrNodeTypeCodes, 0);

    // Every top-level token up to the end of the input: a character that
    // makes no token is passed over rather than ending the scene there.
    TopNodes top;
    int threshold = 100;
    char token[Tokenfile::token_size];
    for (;;) {
        int more = file->get_token(token, 0);
        try {
            if (token[0])
                if (vrml1::VrmlNode* node = vrml1::parse_node(token, vrml1::kAnyNodeType))
                    top.nodes.push_back(node);
        } catch (const vrml1::NestingRefused&) {
            // Too deep for the reader, the walk and the destructors.
            return 0;
        }
        if (file->line_number >= threshold) {
            std::cout << "\r  " << file->line_number << " lines read of main VRML file / "
                      << std::flush;
            threshold += kProgressStep;
        }
        if (!more)
            break;
    }
    int line = file->line_number;
    const int64_t file_bytes = file->text_bytes;
    file.reset();
    nr_top_nodes = static_cast<int>(top.nodes.size());
    int default_material = start_traversal(line);
    // Refused before the first face when it makes much more than the file
    // writes out: "Sphere { }" is 1800 triangles.
    ConversionPlan plan;
    for (const vrml1::VrmlNode* node : top.nodes)
        weigh_node(node, &plan);
    try {
        weigh_scene(plan.weight.triangles, plan.weight.vertices, file_bytes);
        if (!draw_work(plan.work()))
            refuse_scene(work_refusal("scene conversion"));
    } catch (const SceneRefused&) {
        free_mesh_records();
        return 0;
    }
    for (int i = 0; i < nr_top_nodes; i++) {
        top_node_index = i;
        material_index = default_material;
        traverse_vrml_node(top.nodes[i], -1, 0);
    }

    if (print_hierarchy_on) {
        std::cout << "VRML hierarchy info begin" << std::endl;
        node_id_counter = 0;
        shape_id_counter = 0;
        for (vrml1::VrmlNode* node : top.nodes)
            print_hierarchy(node, 0);
        std::cout << "VRML hierarchy info end" << std::endl;
    }
    if (write_file_names)
        std::ofstream names("vrml_filenames.dat", std::ios::out | std::ios::trunc);
    if (free_scene)
        std::cout << "freeing VRML memory" << std::endl;
    if (print_node_counts)
        for (const auto& type : kCountedTypes)
            std::cout << "node [" << type.name << "]: " << node_counts[type.code] << " nodes"
                      << std::endl;
    return 1;
}

void Vrml1MeshFile::traverse_vrml_node(vrml1::VrmlNode* node, int, int depth)
{
    if (!node)
        return;
    node_counts[node->type_code]++;
    if (node->is_grouping_node()) {
        for_each_converted_child(node, [&](vrml1::VrmlNode* child) { traverse_vrml_node(child, -1, depth + 1); });
        return;
    }

    material_index = mesh->add_material(new MeshMaterial);
    std::unique_ptr<MyShape> shape;
    switch (node->type_code) {
    case kCone:
        shape = std::make_unique<MyCone>(node->field_at<SFFloat>(0)->value,
                                         node->field_at<SFFloat>(1)->value,
                                         node->field_at<SFBool>(2)->value,
                                         node->field_at<SFBool>(3)->value);
        break;
    case kCube:
        shape = std::make_unique<MyBox>(node->field_at<SFVec3f>(0)->value);
        break;
    case kCylinder:
        shape = std::make_unique<MyCylinder>(node->field_at<SFFloat>(2)->value,
                                             node->field_at<SFFloat>(1)->value,
                                             node->field_at<SFBool>(4)->value,
                                             node->field_at<SFBool>(0)->value,
                                             node->field_at<SFBool>(3)->value);
        break;
    case kSphere:
        shape = std::make_unique<MySphere>(node->field_at<SFFloat>(0)->value);
        break;
    case kIndexedFaceSet:
        convert_indexed_face_set(node, depth);
        return;
    case kCoordinate3:
        convert_coordinates(node);
        return;
    default:
        std::cout << "Vrml1MeshFile::traverse_vrml_node, node [" << node->type_name
                  << "] not supported" << std::endl;
        return;
    }
    shape->triangulate(texture_index != -1);
    shape->add_to_mesh(mesh, &matrix_stack.back(), material_index, texture_index, def_group_index,
                       top_node_index, depth);
}

void Vrml1MeshFile::convert_coordinates(vrml1::VrmlNode* node)
{
    const MFVec3f* points = node->field_at<MFVec3f>(0);
    const Matrix& m = matrix_stack.back();
    for (int i = 0; i < points->size(); i++)
        mesh->add_vertex(Vertex(m * points->value_at(i)));
}

void Vrml1MeshFile::convert_indexed_face_set(vrml1::VrmlNode* node, int depth)
{
    const MFLong* coord_index = node->field_at<MFLong>(0);
    int last = coord_index->size() - 1;
    std::vector<int> pending;
    for (int k = 0; k <= last; k++) {
        int index = coord_index->value_at(k);
        if (index != -1) {
            pending.push_back(index);
            if (k != last)
                continue;
        }
        if (pending.empty() && k != last) {
            std::cout << "  warning: face with 0 vertices" << std::endl;
            continue;
        }
        Face face;
        face.def_group = def_group_index;
        face.depth = depth;
        face.top_node = top_node_index;
        face.material = 0;
        int nr_vertices = static_cast<int>(mesh->vertices.size());
        for (int i : pending) {
            if (i < 0 || i >= nr_vertices)
                std::cout << "  warning: vertex index out of range: " << i << ", index_delta = 0"
                          << std::endl;
            else
                face.vertex_indices.push_back(i);
        }
        mesh->add_face(std::move(face));
        pending.clear();
    }
}

void Vrml1MeshFile::print_hierarchy(vrml1::VrmlNode* node, int depth)
{
    std::cout << std::string(2 * depth, ' ') << depth << ": ";
    if (!node) {
        std::cout << "ERROR: missing node" << std::endl;
        return;
    }
    std::cout << node->type_name;
    if (!node->is_grouping_node()) {
        std::cout << std::endl;
        return;
    }
    const MFNode* list = child_list(node);
    std::cout << " id " << node_id_counter++ << " children " << list->size() << std::endl;
    for (int i = 0; i < list->size(); i++)
        print_hierarchy(list->at(i)->node, depth + 1);
}
