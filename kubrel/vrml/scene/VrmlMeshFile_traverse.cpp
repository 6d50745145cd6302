// The walk from parsed nodes to the mesh. ALGORITHM: grouping nodes push
// their transform (Transform) or pick one child (LOD, Switch) and recurse
// into their children; a Shape converts its appearance into the current
// material and its geometry into vertices and faces under the top matrix;
// every other node is only counted. DEF-named nodes record the range of
// faces they produced. A shared (USE) node is converted at every use, so
// before converting, plan_conversion walks each distinct node once to learn
// how deep the walk goes, how many nodes it visits and how often it
// converts each geometry; each geometry's triangles and vertices, weighed
// from its fields, times that count, are what all its uses will make.

#include "vrml/scene/VrmlMeshFile.h"

#include "geom/Face.h"
#include "geom/Mesh.h"
#include "geom/MeshMaterial.h"
#include "geom/MyBox.h"
#include "geom/MyCone.h"
#include "geom/MyCylinder.h"
#include "geom/MyExtrusion.h"
#include "geom/MyGrid.h"
#include "geom/MySphere.h"
#include "geom/Vertex.h"
#include "vrml/nodes/GroupingNodes.h"
#include "vrml/fields/MFFields.h"
#include "vrml/nodes/PROTONodes.h"
#include "vrml/scene/geometry_weight.h"
#include "vrml/scene/scene_limits.h"
#include "vrml/scene/vrml_state.h"
#include "process/work_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <unordered_map>

namespace {

const int kTransform = 4;
const int kInline = 5;
const int kLOD = 6;
const int kSwitch = 7;
const int kShape = 13;

// The node a child or top-level entry converts as; null for none.
VrmlNode* converted_node(VrmlNode* node)
{
    node = prototype_target(node);
    if (!node || node->type_code < 0 || node->type_code >= VrmlMeshFile::kNrNodeCounts)
        return nullptr;
    return node;
}

// Calls visit with each node the walk enters from a grouping node: the
// first level of an LOD, the chosen node of a Switch, the children of the
// others (null ones included).
template <class Visit>
void for_each_converted_child(const VrmlNode* node, Visit visit)
{
    if (node->type_code == kLOD) {
        const MFNode* levels = node->field_at<MFNode>(0);
        if (levels && levels->size() > 0)
            visit(levels->at(0)->node);
    } else if (node->type_code == kSwitch) {
        const MFNode* choice = node->field_at<MFNode>(5);
        const SFInt32* which = node->field_at<SFInt32>(6);
        if (choice && which && which->value >= 0 && which->value < choice->size())
            visit(choice->at(which->value)->node);
    } else {
        const MFNode* kids = node->field_at<MFNode>(GroupingNode::kChildren);
        for (int i = 0; kids && i < kids->size(); i++)
            visit(kids->at(i)->node);
    }
}

// A Shape's geometry as the conversion takes it; null for none.
VrmlNode* shape_geometry(const VrmlNode* shape)
{
    return converted_node(shape->node_at(1));
}

// The distinct nodes below the top-level nodes, each walked once.
class ConversionPlan
{
public:
    struct Extent {
        int64_t visits = 0;  // nodes the conversion visits from this one, itself included
        int height = 0;      // levels of the walk from this one down
    };

    // The node's extent, measured once; refuses the scene when the walk
    // would go deeper than the limit.
    Extent measure(VrmlNode* node, int depth)
    {
        auto known = extents_.find(node);
        if (known != extents_.end()) {
            check_depth(depth + known->second.height);
            return known->second;
        }
        check_depth(depth + 1);
        Extent extent{1, 1};
        if (node->is_grouping_node()) {
            for_each_converted_child(node, [&](VrmlNode* child) {
                if (VrmlNode* target = converted_node(child)) {
                    Extent below = measure(target, depth + 1);
                    extent.visits = capped_sum(extent.visits, below.visits);
                    extent.height = std::max(extent.height, below.height + 1);
                }
            });
        }
        extents_[node] = extent;
        finished_.push_back(node);
        return extent;
    }

    // How often the walk from the top nodes converts each geometry node.
    std::unordered_map<const VrmlNode*, int64_t> geometry_uses(const std::vector<VrmlNode*>& top_nodes)
    {
        // Every node is finished after the nodes below it, so in reverse
        // order each node's count is whole before it is handed down.
        std::unordered_map<const VrmlNode*, int64_t> uses;
        for (VrmlNode* top : top_nodes)
            if (VrmlNode* target = converted_node(top))
                uses[target]++;
        std::unordered_map<const VrmlNode*, int64_t> geometry;
        for (auto node = finished_.rbegin(); node != finished_.rend(); ++node) {
            int64_t count = uses[*node];
            if ((*node)->is_grouping_node()) {
                for_each_converted_child(*node, [&](VrmlNode* child) {
                    if (VrmlNode* target = converted_node(child))
                        uses[target] = capped_sum(uses[target], count);
                });
            } else if ((*node)->type_code == kShape) {
                if (VrmlNode* target = shape_geometry(*node))
                    geometry[target] = capped_sum(geometry[target], count);
            }
        }
        return geometry;
    }

private:
    static void check_depth(int depth)
    {
        if (depth > SceneLimits::max_nesting)
            refuse_scene("nodes nested more than " + std::to_string(SceneLimits::max_nesting) +
                         " deep through USE");
    }

    std::unordered_map<const VrmlNode*, Extent> extents_;
    std::vector<VrmlNode*> finished_;
};

bool is_finite(const Matrix& m)
{
    for (double v : m.m)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The points of a data node's list field (Coordinate, Normal,
// TextureCoordinate) when the node has the expected type, else none.
const MFField* points_of(const VrmlNode* node, int type_code)
{
    if (!node || node->type_code != type_code)
        return nullptr;
    return node->field_at<MFField>(0);
}

int count_of(const MFField* list)
{
    return list ? list->size() : 0;
}

Vector point_at(const MFField* list, int i)
{
    if (list->type_id() == kMFVec2f)
        return static_cast<const MFVec2f*>(list)->value_at(i);
    return static_cast<const MFVec3f*>(list)->value_at(i);
}

// Walks a list of indices as polygons ended by -1: on_close gets the pending
// indices of each polygon (also an empty one at the last position), on_empty
// is called for a -1 with nothing pending elsewhere. last is the position
// that closes the polygon read so far.
template <class OnClose, class OnEmpty>
void walk_polygons(const MFInt32* indices, int last, OnClose on_close, OnEmpty on_empty)
{
    std::vector<int> pending;
    for (int p = 0; p < indices->size(); p++) {
        int entry = indices->value_at(p);
        if (entry != -1) {
            pending.push_back(entry);
            if (p != last)
                continue;
        }
        if (!pending.empty() || p == last)
            on_close(pending);
        else
            on_empty();
        pending.clear();
    }
}

// What one conversion of a geometry node makes (convert_geometry).
GeometryWeight weigh_geometry(const VrmlNode* geometry, bool point_sets)
{
    switch (geometry->type_code) {
    case 29: {  // IndexedFaceSet: all its points, and its polygons
        GeometryWeight weight{0, count_of(points_of(geometry->node_at(5), 35))};
        weight.triangles = polygon_triangles(*geometry->field_at<MFInt32>(12));
        return weight;
    }
    case 31:  // PointSet
        return {0, point_sets ? count_of(points_of(geometry->node_at(1), 35)) : 0};
    case 24:
        return box_weight();
    case 32:
        return sphere_weight();
    case 26:
        return cylinder_weight(geometry->field_at<SFBool>(4)->value, geometry->field_at<SFBool>(0)->value,
                               geometry->field_at<SFBool>(3)->value);
    case 25:
        return cone_weight();
    case 27: {  // ElevationGrid: a vertex per point, two triangles per cell
        int64_t x = std::max(0, geometry->field_at<SFInt32>(10)->value);
        int64_t z = std::max(0, geometry->field_at<SFInt32>(12)->value);
        return {x > 1 && z > 1 ? 2 * (x - 1) * (z - 1) : 0, x * z};
    }
    case 28: {  // Extrusion: a layer per spine point, its sides and two caps
        const MFVec2f* section = geometry->field_at<MFVec2f>(8);
        int64_t m = section->size();
        int64_t n = geometry->field_at<MFVec3f>(13)->size();
        if (m == 0 || n == 0)
            return {};
        bool closed = section->value_at(0) == section->value_at(static_cast<int>(m - 1));
        int64_t cap = std::max<int64_t>(0, closed ? m - 2 : m - 1);
        return {(n - 1) * 2 * (m - 1) + (n == 1 ? cap : 2 * cap), n * m};
    }
    default:
        return {};
    }
}

// The values of the node's lists of values (not of nodes).
int64_t list_values(const VrmlNode* node)
{
    int64_t values = 0;
    for (int i = 0; i < node->field_count(); i++) {
        const Field* field = node->get_field(i);
        if (field && field->type_id() != kMFNode)
            if (const MFField* list = dynamic_cast<const MFField*>(field))
                values += list->size();
    }
    return values;
}

// The values one conversion of a geometry walks, with the lines it may print
// about them: every list it holds or its data nodes (coordinates, normals,
// colours, texture points) hold, whether the geometry uses them or not.
int64_t walked_values(const VrmlNode* geometry)
{
    int64_t values = list_values(geometry);
    for (int i = 0; i < geometry->field_count(); i++) {
        const Field* field = geometry->get_field(i);
        if (field && field->type_id() == kSFNode)
            if (const VrmlNode* data = geometry->node_at(i))
                values += list_values(data);
    }
    return values;
}

}  // namespace

void VrmlMeshFile::plan_conversion(const std::vector<VrmlNode*>& top_nodes)
{
    ConversionPlan plan;
    int64_t visits = 0;
    for (VrmlNode* top : top_nodes)
        if (VrmlNode* target = converted_node(top))
            visits = capped_sum(visits, plan.measure(target, 0).visits);
    if (visits > SceneLimits::max_converted_nodes)
        refuse_scene("more than " + std::to_string(SceneLimits::max_converted_nodes) +
                     " nodes to convert, a shared node at every use");
    // What the geometry makes at all its uses, refused before the first.
    const auto geometry_uses = plan.geometry_uses(top_nodes);
    GeometryWeight weight;
    for (const auto& [geometry, uses] : geometry_uses)
        weight.add(weigh_geometry(geometry, !skip_point_sets), uses);
    weigh_scene(weight.triangles, weight.vertices, vrml_state().file_bytes);
    // The whole conversion's work, drawn before the first node is converted:
    // the nodes it visits, and at every use of a geometry the values it
    // walks and the triangles and vertices it makes. A visit costs some
    // 250 ns (a grouping node with a DEF name records its faces and prints),
    // a value walked or made some 16 ns.
    int64_t work = capped_product(visits, 256);
    for (const auto& [geometry, uses] : geometry_uses) {
        GeometryWeight made = weigh_geometry(geometry, !skip_point_sets);
        int64_t each = capped_sum(walked_values(geometry), capped_sum(made.triangles, made.vertices));
        work = capped_sum(work, capped_product(capped_product(each, 16), uses));
    }
    if (!draw_work(work))
        refuse_scene(work_refusal("scene conversion"));
    // The conversions left to read each face set and each point list: the
    // last one frees the lists, which are the size of the mesh they make.
    reads_left_.clear();
    for (const auto& [geometry, uses] : geometry_uses) {
        const bool face_set = geometry->type_code == 29;
        if (!face_set && (geometry->type_code != 31 || skip_point_sets))
            continue;
        reads_left_[geometry] = capped_sum(reads_left_[geometry], uses);
        if (const MFField* points = points_of(geometry->node_at(face_set ? 5 : 1), 35))
            reads_left_[points] = capped_sum(reads_left_[points], uses);
    }
    // The DEF table's search goes through every name: once per name here,
    // not once per node visited.
    def_names_.clear();
    for (const DEFEntry* entry : vrml_state().def_table.entries)
        if (entry->node)
            def_names_.emplace(entry->node, entry->name.c_str());
}

bool VrmlMeshFile::last_read(const void* data)
{
    auto left = reads_left_.find(data);
    return left != reads_left_.end() && --left->second == 0;
}

const char* VrmlMeshFile::def_name_of(const VrmlNode* node) const
{
    auto named = def_names_.find(node);
    return named == def_names_.end() ? nullptr : named->second;
}

void VrmlMeshFile::traverse_vrml_node(VrmlNode* node, int parent_def_group, int depth)
{
    // A prototype instance converts as its first body node, at its depth.
    node = converted_node(node);
    if (!node)
        return;
    node_counts[node->type_code]++;
    if (node->is_grouping_node())
        traverse_grouping_node(node, parent_def_group, depth);
    else if (node->type_code == kShape)
        traverse_shape(node, depth);
}

void VrmlMeshFile::traverse_grouping_node(VrmlNode* node, int parent_def_group, int depth)
{
    const char* def_name = def_name_of(node);
    int first_face = def_name ? nr_faces() : -1;
    int group = -1;
    if (use_segments && !segment_per_shape) {
        add_def_name(node);
        def_group_index++;
        mesh->parent_map.push_back(parent_def_group);
        group = def_group_index;
    }
    bool pushed = false;
    bool children = true;
    switch (node->type_code) {
    case kTransform: {
        Transform* transform = dynamic_cast<Transform*>(node);
        Matrix local = transform ? (transform->compute_matrix(), transform->matrix)
                                 : transform_matrix_of(*node);
        Matrix product = matrix_stack.back() * local;
        if (!is_finite(product)) {
            // A NaN or infinite transform would put such coordinates into the mesh.
            std::cout << "  warning: Transform with a matrix that is not finite, its children are "
                         "not converted"
                      << std::endl;
            children = false;
        } else {
            matrix_stack.push_back(product);
            pushed = true;
        }
        break;
    }
    case kInline:
        if (Inline* inline_node = dynamic_cast<Inline*>(node))
            file_names.push_back(inline_node->file_name);
        break;
    }
    if (children)
        for_each_converted_child(node, [&](VrmlNode* child) { traverse_vrml_node(child, group, depth + 1); });
    if (pushed)
        matrix_stack.pop_back();
    if (first_face != -1)
        mesh->add_def_name_group(def_name, first_face, nr_faces() - 1, depth);
}

void VrmlMeshFile::traverse_shape(VrmlNode* shape, int depth)
{
    const char* def_name = def_name_of(shape);
    std::string group_name = def_name ? def_name : "";
    int first_face = def_name ? nr_faces() : -1;

    MeshMaterial* material = new MeshMaterial;
    convert_appearance(shape->node_at(0), material);
    material_index = mesh->add_material(material);

    if (VrmlNode* geometry = shape_geometry(shape)) {
        node_counts[geometry->type_code]++;
        convert_geometry(geometry, shape, depth, &group_name, &first_face);
    }
    if (first_face != -1)
        mesh->add_def_name_group(group_name, first_face, nr_faces() - 1, depth);
}

int VrmlMeshFile::nr_faces() const
{
    // The conversion only adds faces, so none is removed yet: the same count
    // as Mesh::get_nr_faces without walking the whole list at every node.
    return static_cast<int>(mesh->faces.size());
}

int VrmlMeshFile::add_def_name(VrmlNode* node)
{
    const char* name = def_name_of(node);
    mesh->add_def_name(name ? name : "no_name");
    return name ? 1 : 0;
}

void VrmlMeshFile::convert_geometry(VrmlNode* geometry, VrmlNode* shape, int depth,
                                    std::string* group_name, int* first_face)
{
    auto new_segment = [&](VrmlNode* named) {
        if (use_segments && segment_per_shape) {
            add_def_name(named);
            def_group_index++;
        }
    };
    switch (geometry->type_code) {
    case 29: {  // IndexedFaceSet
        if (const char* name = def_name_of(geometry)) {
            *group_name = name;
            *first_face = nr_faces();
        }
        if (use_segments && segment_per_shape) {
            if (const char* name = def_name_of(geometry))
                mesh->add_def_name(name);
            else
                add_def_name(shape);
            def_group_index++;
        }
        convert_indexed_face_set(geometry, depth);
        break;
    }
    case 31:  // PointSet
        if (!skip_point_sets)
            convert_point_set(geometry);
        break;
    case 24: {  // Box
        new_segment(geometry);
        MyBox box(geometry->field_at<SFVec3f>(0)->value);
        box.triangulate(0);
        add_shape_faces(&box, depth, 0);
        break;
    }
    case 32: {  // Sphere
        new_segment(geometry);
        MySphere sphere(geometry->field_at<SFFloat>(0)->value);
        sphere.triangulate(0);
        add_shape_faces(&sphere, depth, 0);
        break;
    }
    case 26: {  // Cylinder
        new_segment(geometry);
        MyCylinder cylinder(geometry->field_at<SFFloat>(2)->value, geometry->field_at<SFFloat>(1)->value,
                            geometry->field_at<SFBool>(4)->value, geometry->field_at<SFBool>(0)->value,
                            geometry->field_at<SFBool>(3)->value);
        cylinder.triangulate(0);
        add_shape_faces(&cylinder, depth, 0);
        break;
    }
    case 25: {  // Cone
        new_segment(geometry);
        MyCone cone(geometry->field_at<SFFloat>(0)->value, geometry->field_at<SFFloat>(1)->value,
                    geometry->field_at<SFBool>(2)->value, geometry->field_at<SFBool>(3)->value);
        cone.triangulate(0);
        add_shape_faces(&cone, depth, 0);
        break;
    }
    case 27:  // ElevationGrid
        new_segment(geometry);
        convert_elevation_grid(geometry, depth);
        break;
    case 28:  // Extrusion
        new_segment(geometry);
        convert_extrusion(geometry, depth);
        break;
    default:  // IndexedLineSet, Text and the rest give no faces
        break;
    }
}

void VrmlMeshFile::add_shape_faces(MyShape* shape, int depth, int flip)
{
    int first = static_cast<int>(mesh->faces.size());
    shape->add_to_mesh(mesh, &matrix_stack.back(), material_index, texture_index, def_group_index,
                       top_node_index, depth);
    if (flip)
        for (size_t i = first; i < mesh->faces.size(); i++)
            mesh->faces[i].flip_orientation();
}

void VrmlMeshFile::convert_indexed_face_set(VrmlNode* node, int depth)
{
    const Matrix& m = matrix_stack.back();
    int base = static_cast<int>(mesh->vertices.size());
    const MFField* points = points_of(node->node_at(5), 35);
    int nr_points = count_of(points);
    const MFInt32* coord_index = node->field_at<MFInt32>(12);
    // At most one polygon per -1 and one after the last.
    size_t most_polygons = 1;
    for (int p = 0; p < coord_index->size(); p++)
        most_polygons += coord_index->value_at(p) == -1;
    mesh->reserve_more(size_t(nr_points), most_polygons);
    for (int i = 0; i < nr_points; i++) {
        Vector p = point_at(points, i);
        mesh->add_vertex(Vertex(m * Vector(p.x, p.y, p.z)));
    }
    if (points && last_read(points))
        const_cast<MFField*>(points)->clear();
    const bool last_use = last_read(node);

    // Faces: polygons stay whole. A polygon naming a point that does not
    // exist, or with fewer than three points, is dropped; faces_of keeps, per
    // polygon, its face (or -1) for the normal and texture passes, when
    // there are any.
    int last = coord_index->size() - 1;
    int ccw = node->field_at<SFBool>(8)->value;
    const MFField* normals = points_of(node->node_at(6), 36);
    int nr_normals = count_of(normals);
    const MFField* tex_coords = skip_textures ? nullptr : points_of(node->node_at(7), 37);
    const bool keep_faces = nr_normals > 0 || count_of(tex_coords) > 0;
    std::vector<int> faces_of;
    if (keep_faces)
        faces_of.reserve(most_polygons);
    // Read by this walk for the last time, the indices give their memory
    // back as the faces take theirs: the two are not held whole at once.
    const bool release_read = last_use && !keep_faces;
    size_t indices_read = 0, indices_released = 0;
    int nr_polygons = 0;
    walk_polygons(
        coord_index, last,
        [&](std::vector<int>& pending) {
            indices_read += pending.size() + 1;
            if (release_read && indices_read - indices_released >= (size_t(1) << 20)) {
                const_cast<MFInt32*>(coord_index)->release_values_before(int(indices_read));
                indices_released = indices_read;
            }
            Face face;
            face.top_node = top_node_index;
            face.depth = depth;
            face.def_group = def_group_index;
            bool refused = false;
            for (int i : pending) {
                if (i >= 0 && i < nr_points) {
                    face.vertex_indices.push_back(base + i);
                } else {
                    std::cout << "  warning: vertex index out of range: " << i << std::endl;
                    refused = true;
                }
            }
            if (!refused && face.nr_vertices() < 3) {
                std::cout << "  warning: face with " << face.nr_vertices() << " vertices" << std::endl;
                refused = true;
            }
            nr_polygons++;
            if (!refused && !ccw)
                face.flip_orientation();
            int added = refused ? -1 : mesh->add_face(std::move(face));
            if (keep_faces)
                faces_of.push_back(added);
        },
        [] { std::cout << "  warning: face with 0 vertices" << std::endl; });

    // Normals given in the scene, per face or per vertex.
    const MFInt32* normal_index = node->field_at<MFInt32>(14);
    auto normal = [&](int i) { return i >= 0 && i < nr_normals ? point_at(normals, i) : Vector(0, 0, 0); };
    if (nr_normals > 0 && !node->field_at<SFBool>(15)->value) {
        int count = normal_index->size() > 0 ? normal_index->size() : nr_normals;
        for (int k = 0; k < count; k++) {
            if (k >= nr_polygons) {
                std::cout << "warning: too many normals, too few faces" << std::endl;
                continue;
            }
            Vector n = normal_index->size() > 0 ? normal(normal_index->value_at(k)) : normal(k);
            if (faces_of[k] >= 0)
                mesh->faces[faces_of[k]].normal = n;
        }
    } else if (nr_normals > 0) {
        const MFInt32* walked = normal_index->size() > 0 ? normal_index : coord_index;
        int c = 0;
        walk_polygons(
            walked, last,
            [&](std::vector<int>& pending) {
                if (c >= nr_polygons) {
                    std::cout << "  warning: too many normal indices" << std::endl;
                    return;
                }
                if (faces_of[c] >= 0) {
                    const Face& face = mesh->faces[faces_of[c]];
                    for (int k = 0; k < face.nr_vertices() && k < static_cast<int>(pending.size()); k++)
                        mesh->vertices[face.vertex_indices[k]].normal = normal(pending[k]);
                }
                c++;
            },
            [] { std::cout << "  warning: face with 0 vertices" << std::endl; });
    }

    // Texture coordinates are checked against the faces, not stored.
    if (count_of(tex_coords) > 0) {
        const MFInt32* tex_index = node->field_at<MFInt32>(17);
        const MFInt32* walked = tex_index->size() > 0 ? tex_index : coord_index;
        int c = 0;
        walk_polygons(
            walked, last,
            [&](std::vector<int>& pending) {
                if (c == nr_polygons) {
                    std::cout << "  warning: too many texture coordinates" << std::endl;
                    return;
                }
                int vertices = faces_of[c] >= 0 ? mesh->faces[faces_of[c]].nr_vertices() : 0;
                if (static_cast<int>(pending.size()) < vertices)
                    std::cout << "  warning: not enough texture coordinates for face " << c << std::endl;
                c++;
            },
            [] { std::cout << "  warning: face with 0 vertices" << std::endl; });
        if (c < nr_polygons)
            std::cout << "  warning: not enough texture coordinate indices" << std::endl;
    } else if (!skip_textures && texture_index != -1) {
        std::cout << "texture specified, but no texcoords, generating defaults" << std::endl;
    }
    if (last_use)
        const_cast<MFInt32*>(coord_index)->clear();
}

void VrmlMeshFile::convert_point_set(VrmlNode* node)
{
    const Matrix& m = matrix_stack.back();
    const MFField* points = points_of(node->node_at(1), 35);
    int count = count_of(points);
    std::cout << "  found PointSet with " << count << " points" << std::endl;
    for (int i = 0; i < count; i++) {
        Vector p = point_at(points, i);
        mesh->add_vertex(Vertex(m * Vector(p.x, p.y, p.z)));
    }
    last_read(node);
    if (points && last_read(points))
        const_cast<MFField*>(points)->clear();
}

void VrmlMeshFile::convert_elevation_grid(VrmlNode* node, int depth)
{
    MyGrid grid;
    grid.x_dimension = node->field_at<SFInt32>(10)->value;
    grid.z_dimension = node->field_at<SFInt32>(12)->value;
    grid.x_spacing = node->field_at<SFFloat>(11)->value;
    grid.z_spacing = node->field_at<SFFloat>(13)->value;
    const MFFloat* heights = node->field_at<MFFloat>(4);
    for (int i = 0; i < heights->size(); i++)
        grid.heights.push_back(heights->value_at(i));
    int64_t expected = static_cast<int64_t>(grid.x_dimension) * grid.z_dimension;
    if (heights->size() != expected)
        std::cout << "  warning: ElevationGrid is [" << grid.x_dimension << " x " << grid.z_dimension
                  << "] but has " << heights->size() << " height values" << std::endl;
    grid.triangulate(0);
    add_shape_faces(&grid, depth, !node->field_at<SFBool>(5)->value);

    VrmlNode* colors = node->node_at(1);
    if (!colors)
        return;
    int per_vertex = node->field_at<SFBool>(6)->value ? 1 : 0;
    std::cout << "ElevationGrid has a Color node, and color_per_vertex = " << per_vertex << std::endl;
    int64_t x = grid.x_dimension - (per_vertex ? 0 : 1);
    int64_t z = grid.z_dimension - (per_vertex ? 0 : 1);
    int nr_colors = count_of(points_of(colors, 34));
    if (nr_colors != x * z)
        std::cout << "  warning: expecting " << x * z << " colors, but found " << nr_colors << std::endl;
    int64_t cells = grid.x_dimension >= 1 && grid.z_dimension >= 1
                        ? static_cast<int64_t>(grid.x_dimension - 1) * (grid.z_dimension - 1)
                        : 0;
    std::cout << "  added " << cells << " materials" << std::endl;
}

void VrmlMeshFile::convert_extrusion(VrmlNode* node, int depth)
{
    MyExtrusion extrusion;
    const MFVec2f* section = node->field_at<MFVec2f>(8);
    for (int i = 0; i < section->size(); i++)
        extrusion.cross_section.push_back(section->value_at(i));
    const MFVec3f* spine = node->field_at<MFVec3f>(13);
    for (int i = 0; i < spine->size(); i++)
        extrusion.spine.push_back(spine->value_at(i));
    const MFVec2f* scale = node->field_at<MFVec2f>(11);
    for (int i = 0; i < scale->size(); i++)
        extrusion.scale.push_back(scale->value_at(i));
    const MFRotation* orientation = node->field_at<MFRotation>(10);
    for (int i = 0; i < orientation->size(); i++) {
        extrusion.orientation_axes.push_back(orientation->value_at(i).axis);
        extrusion.orientation_angles.push_back(orientation->value_at(i).angle);
    }
    extrusion.triangulate(0);
    add_shape_faces(&extrusion, depth, !node->field_at<SFBool>(5)->value);
}
