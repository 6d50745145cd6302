/*
 * Loads a VRML 2.0 scene into a mesh in stages: the text becomes a list of top-level nodes, the
 * nodes are weighed and then traversed into mesh records, and textures are prepared last. The
 * nodes, DEF names and prototypes live in the shared load state, which is reset at the start and
 * again once the nodes are no longer needed. A scene refused for its size or depth raises
 * SceneRefused, which load turns into an empty mesh and a result of 0. The traversal setup and the
 * mesh clean-up are separate methods because the VRML 1.0 reader uses them too.
 */
#include "vrml/scene/VrmlMeshFile.h"
#include "file/printable_text.h"

#include "geom/FaceGroup.h"
#include "geom/Mesh.h"
#include "geom/MeshMaterial.h"
#include "img/Image.h"
#include "math/Timer.h"
#include "process/heap.h"
#include "vrml/nodes/GroupingNodes.h"
#include "vrml/nodes/PROTOList.h"
#include "vrml/nodes/PROTONodes.h"
#include "vrml/fields/VrmlFile.h"
#include "vrml/nodes/parse_nodes.h"
#include "vrml/scene/scene_limits.h"
#include "vrml/scene/vrml_state.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

// Node types whose counts print_node_counts shows, in its order.
const char* const kCountedTypes[] = {"Box",  "Cone",          "Cylinder",     "ElevationGrid",
                                     "Extrusion", "IndexedFaceSet", "IndexedLineSet", "PointSet",
                                     "Sphere", "Text",        "ImageTexture", "MovieTexture",
                                     "PixelTexture"};

const int kProgressStep = 100;

// Mesh::clear only forgets the records it holds by pointer; a second load
// into the same mesh frees those of the first.
void empty_mesh(Mesh* mesh)
{
    // The records are deleted while the mesh still points to them; clear comes last because it
    // would drop those pointers.
    for (FaceGroup* group : mesh->face_groups)
        delete group;
    mesh->delete_faces();
    mesh->delete_edges();
    mesh->delete_materials();
    mesh->delete_textures();
    for (Matrix* transform : mesh->texture_transforms)
        delete transform;
    mesh->texture_transforms.clear();
    mesh->clear();
}

}  // namespace

int VrmlMeshFile::start_traversal(int lines_read)
{
    std::cout << "\r  " << lines_read << " lines read, and " << nr_top_nodes
              << " top level nodes" << std::endl;
    // An index of -1 means no texture or no DEF group is in force.
    texture_index = -1;
    def_group_index = -1;
    int default_material = mesh->add_material(new MeshMaterial);
    // The stack starts with one 4x4 matrix, so matrix_stack.back() is valid from the first node
    // on.
    matrix_stack.assign(1, Matrix(4));
    file_names.clear();
    return default_material;
}

void VrmlMeshFile::free_mesh_records()
{
    empty_mesh(mesh);
}

VrmlMeshFile::VrmlMeshFile(Mesh* mesh, const std::string& file_name) : MeshFile(mesh, file_name) {}

VrmlMeshFile::~VrmlMeshFile() = default;

int VrmlMeshFile::load()
{
    std::cout << "VrmlMeshFile::load(" << printable_text(file_name) << ")" << std::endl;
    // Nothing of an earlier load (DEF names, nodes, prototypes) is visible.
    reset_vrml_state();
    std::string identity;
    CurrentTokenFileGuard guard;
    auto file = std::make_unique<VrmlFile>();
    // The identity has to be filled in before reading starts, as read_top_nodes and weigh_file
    // both take it. A path that yields none is treated like a file that cannot be opened.
    if (!regular_file_identity(file_name, &identity) || !file->open(file_name)) {
        std::cout << "  error opening file [" << printable_text(file_name) << "]" << std::endl;
        return 0;
    }
    Timer timer("load_vrml", 1);
    if (file->read_header() != 2) {
        file->report_location(0);
        std::cout << "expected VRML version 2.0" << std::endl;
        return 0;
    }
    // Emptying waits until the header has been accepted, so a missing file or a wrong version
    // leaves the mesh as it was.
    empty_mesh(mesh);
    clear_proto_list();
    node_counts.assign(kNrNodeCounts, 0);

    // A scene too deep or too large is refused whole, while it is read or
    // before its conversion grows the mesh without end.
    std::vector<VrmlNode*> top_nodes;
    try {
        int line = 0;
        if (!read_top_nodes(*file, identity, &top_nodes, &line))
            return 0;
        // The byte count is taken while the file object still exists, since the next step frees
        // it. The current token file pointer is then cleared so that it does not outlive the
        // object.
        weigh_file(identity, file->text_bytes);
        file.reset();
        vrml_state().current_token_file = nullptr;
        // What reading freed stays out of the conversion's peak.
        release_free_heap();
        // Set before start_traversal, which prints the count.
        nr_top_nodes = static_cast<int>(top_nodes.size());
        int default_material = start_traversal(line);
        // Runs ahead of the loop so that a scene that is too large is refused before its first
        // face is made.
        plan_conversion(top_nodes);
        for (int i = 0; i < nr_top_nodes; i++) {
            top_node_index = i;
            // Each top-level node starts from the default material, so one chosen inside the
            // previous node does not carry over.
            material_index = default_material;
            traverse_vrml_node(top_nodes[i], -1, 0);
        }
    } catch (const SceneRefused&) {
        // Part of the scene may already have been converted, so the mesh is emptied again and the
        // nodes are freed with the load state.
        empty_mesh(mesh);
        reset_vrml_state();
        return 0;
    }

    if (print_hierarchy_on) {
        std::cout << "VRML hierarchy info begin" << std::endl;
        node_id_counter = 0;
        shape_id_counter = 0;
        for (VrmlNode* node : top_nodes)
            print_hierarchy(node, 0);
        std::cout << "VRML hierarchy info end" << std::endl;
    }
    if (write_file_names) {
        std::ofstream names("vrml_filenames.dat", std::ios::out | std::ios::trunc);
        // Backslashes become slashes, so "maps\wood.png" is written as "maps/wood.png". An empty
        // name keeps its index in the printed list but gets no line in the file.
        for (size_t i = 0; i < file_names.size(); i++) {
            std::string name = file_names[i];
            for (char& c : name)
                if (c == '\\')
                    c = '/';
            std::cout << i << ": [" << printable_text(name) << "]" << std::endl;
            if (!name.empty())
                names << name << std::endl;
        }
    }
    // The per-load owner frees every node exactly once, shared ones included.
    if (free_scene)
        std::cout << "freeing VRML memory" << std::endl;
    // The pointers in top_nodes are invalid after this, so the hierarchy listing, which also needs
    // the DEF table, has to come before it.
    reset_vrml_state();

    int n = static_cast<int>(mesh->textures.size());
    // Textures are prepared after the scene's nodes are gone, so this step works from the mesh
    // alone.
    if (!skip_textures && n > 0) {
        mesh->generate_textures();
        int m = static_cast<int>(mesh->texture_transforms.size());
        if (m > 0)
            std::cout << "got " << m << " texture transforms" << std::endl;
        for (int i = 0; i < n; i++) {
            std::cout << "\rLoading texture " << i + 1 << " out of " << n << " " << std::flush;
            mesh->init_texture(i);
            mesh->textures[i]->prepare_texture();
            // There may be fewer transforms than textures, and an entry may be null, so both are
            // tested before the matrix is touched.
            if (i < m && mesh->texture_transforms[i])
                mesh->texture_transforms[i]->m[15] = 1.0;
        }
        std::cout << std::endl;
    }
    if (print_node_counts) {
        for (const char* type : kCountedTypes) {
            // A throwaway node is made just to learn the type code that indexes node_counts.
            // create_builtin_node does not hand it to the per-load owner, so the unique_ptr has to
            // free it.
            std::unique_ptr<VrmlNode> probe(create_builtin_node(type));
            std::cout << "node [" << type << "]: " << node_counts[probe->type_code] << " nodes"
                      << std::endl;
        }
    }
    return 1;
}

int VrmlMeshFile::read_top_nodes(VrmlFile& file, const std::string& identity,
                                 std::vector<VrmlNode*>* top_nodes, int* line)
{
    // Every statement up to the end of the input; text that starts no
    // statement fails the load rather than dropping the rest of the scene.
    FileBeingRead reading(identity);
    int threshold = kProgressStep;
    char token[Tokenfile::token_size];
    for (;;) {
        int more = file.get_token(token, 0);
        // An empty token while input remains means a character that starts no token. At the end of
        // the input an empty token is normal and must not be taken for an error.
        if (more && token[0] == 0) {
            file.report_location(0);
            std::cout << "Error: no statement starts with ["
                      << printable_text(std::string(1, static_cast<char>(file.current_char)))
                      << "], the scene is not loaded" << std::endl;
            reset_vrml_state();
            return 0;
        }
        if (token[0])
            if (VrmlNode* node = parse_node(token, kAnyNodeType))
                top_nodes->push_back(node);
        *line = file.line_number;
        if (*line >= threshold) {
            std::cout << "\r  " << *line << " lines read of main VRML file / " << std::flush;
            threshold += kProgressStep;
        }
        // Tested after the token has been parsed, because the last token can arrive together with
        // the end of the input.
        if (!more)
            return 1;
    }
}

int VrmlMeshFile::get_nr_top_nodes() const
{
    return nr_top_nodes;
}

void VrmlMeshFile::print_hierarchy(VrmlNode* node, int depth)
{
    // Paths the conversion does not take (other LOD levels, Switch
    // children) were not measured; they are not followed past the limit.
    if (depth > SceneLimits::max_nesting)
        return;
    std::cout << std::string(2 * depth, ' ') << depth << ": ";
    if (!node) {
        std::cout << "ERROR: missing node" << std::endl;
        return;
    }
    if (node->type_code == kPrototypeType || node->type_code == kExternPrototypeType) {
        std::cout << "PROTO " << node->type_name;
        // A prototype without a target is a bare declaration and is marked "def". Otherwise the
        // target is printed at the same depth, so the prototype and the node it stands for appear
        // as two lines with equal indent.
        VrmlNode* target = prototype_target(node);
        if (!target) {
            std::cout << " def" << std::endl;
            return;
        }
        std::cout << std::endl;
        print_hierarchy(target, depth);
        return;
    }
    std::cout << node->type_name;
    if (const char* name = vrml_state().def_table.find_def_name(node))
        std::cout << " DEF [" << printable_text(name) << "]";
    // Nodes of type 13 and grouping nodes are numbered by separate counters, in the order they are
    // printed.
    if (node->type_code == 13)
        std::cout << " id " << shape_id_counter++;
    if (!node->is_grouping_node()) {
        std::cout << std::endl;
        return;
    }
    // Grouping type 6 keeps its child list in field 0; the other grouping types keep theirs at
    // GroupingNode::kChildren. Null children are passed on too and show up as missing nodes.
    const MFNode* children = node->field_at<MFNode>(node->type_code == 6 ? 0 : GroupingNode::kChildren);
    std::cout << " id " << node_id_counter++ << " children " << children->size() << std::endl;
    for (int i = 0; i < children->size(); i++)
        print_hierarchy(children->at(i)->node, depth + 1);
}
