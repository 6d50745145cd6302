// The walk from parsed nodes to the mesh. ALGORITHM: grouping nodes push
// their transform (Transform) or pick one child (LOD, Switch) and recurse
// into their children; a Shape converts its appearance into the current
// material and its geometry into vertices and faces under the top matrix;
// every other node is only counted. DEF-named nodes record the range of
// faces they produced.

#include "vrml/VrmlMeshFile.h"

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
#include "vrml/GroupingNodes.h"
#include "vrml/MFFields.h"
#include "vrml/PROTONodes.h"
#include "vrml/vrml_state.h"

#include <cmath>
#include <functional>
#include <iostream>

namespace {

// Type codes of the nodes the walk treats specially. The number cases in convert_geometry and the
// codes passed to points_of belong to the same numbering.
const int kTransform = 4;
const int kInline = 5;
const int kLOD = 6;
const int kSwitch = 7;
const int kShape = 13;

bool is_finite(const Matrix& m)
{
    // One bad element is enough to refuse the matrix, since it would spoil the points multiplied
    // by it.
    for (double v : m.m)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The points of a data node's list field (Coordinate, Normal,
// TextureCoordinate) when the node has the expected type, else none.
const MFField* points_of(const VrmlNode* node, int type_code)
{
    // The type is tested before the field is read because position 0 holds something else in other
    // node types. A null result becomes a count of 0 in count_of, so loops over the points do not
    // run.
    if (!node || node->type_code != type_code)
        return nullptr;
    return node->field_at<MFField>(0);
}

int count_of(const MFField* list)
{
    return list ? list->size() : 0;
}

const Vector& point_at(const MFField* list, int i)
{
    // SFVec3f and SFVec2f keep their point the same way.
    const Field* element = list->elements[i];
    // The casts are unchecked, so the type id must decide between them. The index is not checked
    // either: callers keep it from 0 to below count_of.
    if (element->type_id() == kSFVec2f)
        return static_cast<const SFVec2f*>(element)->value;
    return static_cast<const SFVec3f*>(element)->value;
}

// Walks a list of indices as polygons ended by -1: on_close gets the pending
// indices of each polygon (also an empty one at the last position), on_empty
// is called for a -1 with nothing pending elsewhere. last is the position
// that closes the polygon read so far.
void walk_polygons(const MFInt32* indices, int last, const std::function<void(std::vector<int>&)>& on_close,
                   const std::function<void()>& on_empty)
{
    std::vector<int> pending;
    for (int p = 0; p < indices->size(); p++) {
        int entry = indices->at(p)->value;
        // An index waits in pending, but the one at last falls through and closes its polygon
        // without a -1. For 0 1 2 -1 3 4 5 with last 6, the -1 at position 3 closes {0, 1, 2} and
        // the 5 at position 6 closes {3, 4, 5}.
        if (entry != -1) {
            pending.push_back(entry);
            if (p != last)
                continue;
        }
        // For 0 1 2 -1 -1 with last 4, the final -1 still reaches on_close, with an empty list.
        // The callers number polygons by their on_close calls, so a doubled -1 further inside,
        // which goes to on_empty, takes no number.
        if (!pending.empty() || p == last)
            on_close(pending);
        else
            on_empty();
        // The callback got a reference to this list, so it must copy what it wants to keep.
        pending.clear();
    }
}

}  // namespace

void VrmlMeshFile::traverse_vrml_node(VrmlNode* node, int parent_def_group, int depth)
{
    // A prototype instance converts as its first body node, at its depth.
    node = prototype_target(node);
    // The range test keeps the index into node_counts valid; a node refused here is neither
    // counted nor descended into.
    if (!node || node->type_code < 0 || node->type_code >= kNrNodeCounts)
        return;
    node_counts[node->type_code]++;
    if (node->is_grouping_node())
        traverse_grouping_node(node, parent_def_group, depth);
    else if (node->type_code == kShape)
        traverse_shape(node, depth);
}

void VrmlMeshFile::traverse_grouping_node(VrmlNode* node, int parent_def_group, int depth)
{
    const char* def_name = vrml_state().def_table.find_def_name(node);
    // Taken before the children add their faces. The -1 of an unnamed node tells the end of the
    // function to record no range.
    int first_face = def_name ? mesh->get_nr_faces() : -1;
    int group = -1;
    // Each segment gets a name, a number and a parent_map entry together, so an unnamed group has
    // to be entered too. The number is kept in group because nested groups raise def_group_index
    // before later children are visited. If def_group_index was 4, every child here gets 5 as its
    // parent, whatever the earlier ones added. In the other modes the children get -1.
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
        // The comma expression brings the matrix up to date before reading it. A node with this
        // type code that is not a Transform object has its matrix worked out by
        // transform_matrix_of.
        Matrix local = transform ? (transform->compute_matrix(), transform->matrix)
                                 : transform_matrix_of(*node);
        // The outer matrix stands on the left, so the local transform acts on a point first: with
        // an outer shift of 10 and a local scale of 2, x = 3 becomes 6 and then 16.
        Matrix product = matrix_stack.back() * local;
        // The product is tested, not just the local matrix, because two finite matrices can
        // overflow when multiplied.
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
    // Converts the first level and no other, so the mesh does not hold the same object several
    // times over. Clearing children keeps the common loop below from reading kChildren on this
    // node.
    case kLOD: {
        const MFNode* levels = node->field_at<MFNode>(0);
        if (levels && levels->size() > 0)
            traverse_vrml_node(levels->at(0)->node, group, depth + 1);
        children = false;
        break;
    }
    // With three choices the values 0 to 2 pick a child; -1, VRML's way to choose none, and
    // anything from 3 up convert nothing.
    case kSwitch: {
        const MFNode* choice = node->field_at<MFNode>(5);
        const SFInt32* which = node->field_at<SFInt32>(6);
        if (choice && which && which->value >= 0 && which->value < choice->size())
            traverse_vrml_node(choice->at(which->value)->node, group, depth + 1);
        children = false;
        break;
    }
    // The file name is collected, and children stays true, so the node's child list is still
    // walked.
    case kInline:
        if (Inline* inline_node = dynamic_cast<Inline*>(node))
            file_names.push_back(inline_node->file_name);
        break;
    }
    if (children) {
        const MFNode* kids = node->field_at<MFNode>(GroupingNode::kChildren);
        for (int i = 0; kids && i < kids->size(); i++)
            traverse_vrml_node(kids->at(i)->node, group, depth + 1);
    }
    // Pops only what this call pushed; a refused Transform pushed nothing, and popping then would
    // take the parent's matrix from the nodes that follow.
    if (pushed)
        matrix_stack.pop_back();
    // Both ends of the range are included: a group entered at 10 faces that adds 4 is recorded as
    // 10 to 13. One that adds no faces gets 10 to 9, an end below its start.
    if (first_face != -1)
        mesh->add_def_name_group(def_name, first_face, mesh->get_nr_faces() - 1, depth);
}

void VrmlMeshFile::traverse_shape(VrmlNode* shape, int depth)
{
    const char* def_name = vrml_state().def_table.find_def_name(shape);
    std::string group_name = def_name ? def_name : "";
    int first_face = def_name ? mesh->get_nr_faces() : -1;

    // Each Shape gets a material, even when its geometry gives no faces. It has to be in the mesh
    // before the geometry is converted, because add_shape_faces passes material_index on.
    MeshMaterial* material = new MeshMaterial;
    convert_appearance(shape->node_at(0), material);
    material_index = mesh->add_material(material);

    // The geometry may itself be a prototype instance, so it is resolved here. It does not pass
    // through traverse_vrml_node, which is why its range test and counting are repeated.
    VrmlNode* geometry = prototype_target(shape->node_at(1));
    if (geometry && geometry->type_code < kNrNodeCounts && geometry->type_code >= 0) {
        node_counts[geometry->type_code]++;
        // Name and first face go by address because an IndexedFaceSet with a DEF name of its own
        // replaces both. The range is then recorded under that name, even for an unnamed Shape.
        convert_geometry(geometry, shape, depth, &group_name, &first_face);
    }
    if (first_face != -1)
        mesh->add_def_name_group(group_name, first_face, mesh->get_nr_faces() - 1, depth);
}

int VrmlMeshFile::add_def_name(VrmlNode* node)
{
    const char* name = vrml_state().def_table.find_def_name(node);
    // An unnamed node enters a name as well, so that the list of names grows with def_group_index.
    mesh->add_def_name(name ? name : "no_name");
    return name ? 1 : 0;
}

void VrmlMeshFile::convert_geometry(VrmlNode* geometry, VrmlNode* shape, int depth,
                                    std::string* group_name, int* first_face)
{
    // Starts a segment for one geometry when segments are made per shape. It must run before the
    // faces are added, since they take def_group_index as it stands at that moment.
    auto new_segment = [&](VrmlNode* named) {
        if (use_segments && segment_per_shape) {
            add_def_name(named);
            def_group_index++;
        }
    };
    switch (geometry->type_code) {
    case 29: {  // IndexedFaceSet
        if (const char* name = vrml_state().def_table.find_def_name(geometry)) {
            *group_name = name;
            *first_face = mesh->get_nr_faces();
        }
        // The segment name is the geometry's own if it has one, then that of the Shape, then
        // "no_name" through add_def_name.
        if (use_segments && segment_per_shape) {
            if (const char* name = vrml_state().def_table.find_def_name(geometry))
                mesh->add_def_name(name);
            else
                add_def_name(shape);
            def_group_index++;
        }
        convert_indexed_face_set(geometry, depth);
        break;
    }
    // Points give vertices but no faces, so no segment is started.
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
        // The arguments do not follow the order of the node's fields: positions 2, 1, 4, 0 and 3
        // are read, so a change to the field table must be matched here.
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
    // The face count before the shape is added marks where its own faces begin; flipping from
    // there leaves earlier shapes as they are.
    int first = static_cast<int>(mesh->faces.size());
    shape->add_to_mesh(mesh, &matrix_stack.back(), material_index, texture_index, def_group_index,
                       top_node_index, depth);
    if (flip)
        for (size_t i = first; i < mesh->faces.size(); i++)
            mesh->faces[i]->flip_orientation();
}

void VrmlMeshFile::convert_indexed_face_set(VrmlNode* node, int depth)
{
    const Matrix& m = matrix_stack.back();
    // The points go behind the vertices already in the mesh, so scene index i becomes base + i:
    // with 100 vertices present, index 3 means vertex 103. Points that no polygon uses are added
    // too, as leaving one out would shift the rest.
    int base = static_cast<int>(mesh->vertices.size());
    const MFField* points = points_of(node->node_at(5), 35);
    int nr_points = count_of(points);
    for (int i = 0; i < nr_points; i++) {
        const Vector& p = point_at(points, i);
        mesh->add_vertex(new Vertex(m * Vector(p.x, p.y, p.z)));
    }

    // Faces: polygons stay whole. A polygon naming a point that does not
    // exist, or with fewer than three points, is dropped; faces_of keeps, per
    // polygon, its face (or -1) for the normal and texture passes.
    const MFInt32* coord_index = node->field_at<MFInt32>(12);
    // An empty list gives -1, and the walk then makes no calls.
    int last = coord_index->size() - 1;
    int ccw = node->field_at<SFBool>(8)->value;
    std::vector<int> faces_of;
    walk_polygons(
        coord_index, last,
        [&](std::vector<int>& pending) {
            Face* face = new Face;
            face->top_node = top_node_index;
            face->depth = depth;
            face->def_group = def_group_index;
            bool refused = false;
            // The loop goes on after a bad index so that every one in the polygon is reported.
            for (int i : pending) {
                if (i >= 0 && i < nr_points) {
                    face->vertex_indices.push_back(base + i);
                } else {
                    std::cout << "  warning: vertex index out of range: " << i << std::endl;
                    refused = true;
                }
            }
            // A polygon already refused for a bad index is shorter than written, so its count is
            // not reported as well.
            if (!refused && face->nr_vertices() < 3) {
                std::cout << "  warning: face with " << face->nr_vertices() << " vertices" << std::endl;
                refused = true;
            }
            if (refused) {
                delete face;
                // The -1 keeps the polygon numbers in step. If the second of three polygons is
                // dropped, faces_of may read 7, -1, 8, and data for the third still finds face 8.
                faces_of.push_back(-1);
                return;
            }
            if (!ccw)
                face->flip_orientation();
            faces_of.push_back(mesh->add_face(face));
        },
        [] { std::cout << "  warning: face with 0 vertices" << std::endl; });
    int nr_polygons = static_cast<int>(faces_of.size());

    // Normals given in the scene, per face or per vertex.
    const MFField* normals = points_of(node->node_at(6), 36);
    int nr_normals = count_of(normals);
    const MFInt32* normal_index = node->field_at<MFInt32>(14);
    // An index outside the list gives a zero vector instead of a read beyond its end.
    auto normal = [&](int i) { return i >= 0 && i < nr_normals ? point_at(normals, i) : Vector(0, 0, 0); };
    // One normal per polygon. The index list decides if it has entries: with 1 0, polygon 0 takes
    // normal 1 and polygon 1 takes normal 0. Without it, polygon k takes normal k.
    if (nr_normals > 0 && !node->field_at<SFBool>(15)->value) {
        int count = normal_index->size() > 0 ? normal_index->size() : nr_normals;
        for (int k = 0; k < count; k++) {
            if (k >= nr_polygons) {
                std::cout << "warning: too many normals, too few faces" << std::endl;
                continue;
            }
            Vector n = normal_index->size() > 0 ? normal(normal_index->at(k)->value) : normal(k);
            if (faces_of[k] >= 0)
                mesh->faces[faces_of[k]]->normal = n;
        }
    } else if (nr_normals > 0) {
        // Without normal indices, the coordinate indices choose the normals as well.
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
                    Face* face = mesh->faces[faces_of[c]];
                    // Stops at the shorter of the two lists. The normal is kept on the vertex, so
                    // a vertex shared by several polygons ends up with the one written last.
                    for (int k = 0; k < face->nr_vertices() && k < static_cast<int>(pending.size()); k++)
                        mesh->vertices[face->vertex_indices[k]]->normal = normal(pending[k]);
                }
                // Dropped polygons are counted too, since they have a place in faces_of.
                c++;
            },
            [] { std::cout << "  warning: face with 0 vertices" << std::endl; });
    }

    // Texture coordinates are checked against the faces, not stored.
    if (skip_textures)
        return;
    const MFField* tex_coords = points_of(node->node_at(7), 37);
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
                // A dropped polygon counts as having 0 vertices, so no shortage is reported for
                // it.
                int vertices = faces_of[c] >= 0 ? mesh->faces[faces_of[c]]->nr_vertices() : 0;
                if (static_cast<int>(pending.size()) < vertices)
                    std::cout << "  warning: not enough texture coordinates for face " << c << std::endl;
                c++;
            },
            [] { std::cout << "  warning: face with 0 vertices" << std::endl; });
        // True when the walked list closed fewer polygons than the coordinate list did.
        if (c < nr_polygons)
            std::cout << "  warning: not enough texture coordinate indices" << std::endl;
    } else if (texture_index != -1) {
        std::cout << "texture specified, but no texcoords, generating defaults" << std::endl;
    }
}

void VrmlMeshFile::convert_point_set(VrmlNode* node)
{
    const Matrix& m = matrix_stack.back();
    const MFField* points = points_of(node->node_at(1), 35);
    int count = count_of(points);
    std::cout << "  found PointSet with " << count << " points" << std::endl;
    for (int i = 0; i < count; i++) {
        const Vector& p = point_at(points, i);
        mesh->add_vertex(new Vertex(m * Vector(p.x, p.y, p.z)));
    }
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
        grid.heights.push_back(heights->at(i)->value);
    // Multiplied in 64 bits because 50000 x 50000 is already more than an int32 holds. A mismatch
    // only gives a warning, and the grid is triangulated with the heights it has.
    int64_t expected = static_cast<int64_t>(grid.x_dimension) * grid.z_dimension;
    if (heights->size() != expected)
        std::cout << "  warning: ElevationGrid is [" << grid.x_dimension << " x " << grid.z_dimension
                  << "] but has " << heights->size() << " height values" << std::endl;
    grid.triangulate(0);
    // The grid is built in its own coordinates and gets the top matrix on the way into the mesh. A
    // false in field 5 asks for its faces to be flipped.
    add_shape_faces(&grid, depth, !node->field_at<SFBool>(5)->value);

    VrmlNode* colors = node->node_at(1);
    if (!colors)
        return;
    int per_vertex = node->field_at<SFBool>(6)->value ? 1 : 0;
    std::cout << "ElevationGrid has a Color node, and color_per_vertex = " << per_vertex << std::endl;
    // Colors belong to grid points or to the cells between them: a 4 x 3 grid expects 12 per
    // vertex or 3 x 2 = 6 per cell.
    int64_t x = grid.x_dimension - (per_vertex ? 0 : 1);
    int64_t z = grid.z_dimension - (per_vertex ? 0 : 1);
    int nr_colors = count_of(points_of(colors, 34));
    if (nr_colors != x * z)
        std::cout << "  warning: expecting " << x * z << " colors, but found " << nr_colors << std::endl;
    // Without the test on the dimensions, a 0 x 0 grid would count (-1) x (-1) = 1 cell.
    int64_t cells = grid.x_dimension >= 1 && grid.z_dimension >= 1
                        ? static_cast<int64_t>(grid.x_dimension - 1) * (grid.z_dimension - 1)
                        : 0;
    std::cout << "  added " << cells << " materials" << std::endl;
}

// Copies the node's lists into a shape that is triangulated in its own coordinates; the top matrix
// comes in with add_shape_faces.
void VrmlMeshFile::convert_extrusion(VrmlNode* node, int depth)
{
    MyExtrusion extrusion;
    const MFVec2f* section = node->field_at<MFVec2f>(8);
    for (int i = 0; i < section->size(); i++)
        extrusion.cross_section.push_back(section->at(i)->value);
    const MFVec3f* spine = node->field_at<MFVec3f>(13);
    for (int i = 0; i < spine->size(); i++)
        extrusion.spine.push_back(spine->at(i)->value);
    const MFVec2f* scale = node->field_at<MFVec2f>(11);
    for (int i = 0; i < scale->size(); i++)
        extrusion.scale.push_back(scale->at(i)->value);
    const MFRotation* orientation = node->field_at<MFRotation>(10);
    // Axis and angle go into parallel lists, so entry i of both together is one rotation.
    for (int i = 0; i < orientation->size(); i++) {
        extrusion.orientation_axes.push_back(orientation->at(i)->axis);
        extrusion.orientation_angles.push_back(orientation->at(i)->angle);
    }
    extrusion.triangulate(0);
    add_shape_faces(&extrusion, depth, !node->field_at<SFBool>(5)->value);
}
