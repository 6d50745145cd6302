#pragma once

#include "geom/MeshFile.h"
#include "math/Matrix.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

struct MeshMaterial;
class MyShape;
class VrmlFile;
class VrmlNode;

// The mesh file of VRML 2.0 scenes. load parses the whole scene through the
// VRML library, then walks every top-level node with a stack of transforms
// and turns shapes into vertices, faces, materials and textures of the
// mesh; every face carries the index of the top-level node it came from.
// save writes the mesh as one IndexedFaceSet.
class VrmlMeshFile : public MeshFile {
public:
    // Class-wide settings: the build never changes them (tests do).
    static inline int print_hierarchy_on = 0;
    static inline int write_file_names = 0;
    static inline int free_scene = 1;
    static inline int skip_textures = 0;
    static inline int print_node_counts = 0;
    static inline int use_segments = 0;
    static inline int segment_per_shape = 0;
    static inline int skip_point_sets = 0;
    static inline int save_version = 2;
    static inline std::string texture_directory;

    static const int kNrNodeCounts = 60;

    int node_id_counter = 0;
    int shape_id_counter = 0;
    // Top: from the current node's coordinates to mesh coordinates.
    std::vector<Matrix> matrix_stack;
    // Number of top-level nodes of the last load; every face it adds carries
    // in Face::top_node the index, below this, of the node it came from.
    int nr_top_nodes = 0;
    int top_node_index = 0;
    int material_index = 0;
    int texture_index = -1;
    int def_group_index = -1;
    std::vector<int> node_counts;  // per node type code
    // Inline file names and first ImageTexture urls met while converting.
    std::vector<std::string> file_names;

    // Does not open the file.
    VrmlMeshFile(Mesh* mesh, const std::string& file_name);
    ~VrmlMeshFile() override;

    // 1 when the scene was read into the mesh; 0 when the file cannot be
    // opened, is not VRML 2.0, holds text no statement starts with or is
    // past a limit of SceneLimits (the mesh is then empty).
    int load() override;
    void save() override;
    int get_nr_top_nodes() const override;

    // Measures the conversion of the top-level nodes before it is made;
    // refuses the scene (SceneRefused) when it would nest too deep, visit
    // too many nodes or make more than weigh_scene allows.
    void plan_conversion(const std::vector<VrmlNode*>& top_nodes);
    // Converts the subtree of node (null allowed) into the mesh, after
    // plan_conversion.
    void traverse_vrml_node(VrmlNode* node, int parent_def_group, int depth);
    // The node's DEF name, or "no_name", onto the mesh's def-name list; 1
    // when it had a name.
    int add_def_name(VrmlNode* node);
    void print_hierarchy(VrmlNode* node, int depth);
    void add_dummy_material();
    // Writes a coordinate node of the used vertices; keeps the used flags
    // and the index map for the faces.
    void write_vrml_vertices(std::ostream& out, const char* node_name);

protected:
    // Frees the mesh's records of an earlier load, then clears the mesh.
    void free_mesh_records();
    // Reports the lines and top nodes read and resets the traversal state;
    // returns the default material every top node starts with.
    int start_traversal(int lines_read);
    // The class name the writer's log lines give.
    virtual const char* log_name() const { return "VrmlMeshFile"; }

private:
    // Parses the statements of the scene file after its header; 0 (after
    // the message, with the library's state reset) for text that starts no
    // statement. line gets the number of lines read.
    int read_top_nodes(VrmlFile& file, const std::string& identity, std::vector<VrmlNode*>* top_nodes,
                       int* line);
    void traverse_grouping_node(VrmlNode* node, int parent_def_group, int depth);
    void traverse_shape(VrmlNode* shape, int depth);
    void convert_geometry(VrmlNode* geometry, VrmlNode* shape, int depth,
                          std::string* group_name, int* first_face);
    void convert_indexed_face_set(VrmlNode* node, int depth);
    void convert_point_set(VrmlNode* node);
    void convert_elevation_grid(VrmlNode* node, int depth);
    void convert_extrusion(VrmlNode* node, int depth);
    void add_shape_faces(MyShape* shape, int depth, int flip);
    void convert_appearance(VrmlNode* appearance, MeshMaterial* material);
    void convert_image_texture(VrmlNode* texture);
    void write_faces(std::ostream& out, const std::vector<int>& faces, int break_every_fourth);
    void write_vrml1_file(const std::string& name, const std::vector<int>& faces, int line_breaks);
    int nr_faces() const;
    const char* def_name_of(const VrmlNode* node) const;
    // Counts one read of a face set, point set or point list planned by
    // plan_conversion; true for the last.
    bool last_read(const void* data);

    std::vector<int> used_vertices_;
    std::vector<int> vertex_index_map_;
    // The name of the first DEF naming each named node, as
    // DEFTable::find_def_name gives it; made by plan_conversion.
    std::unordered_map<const VrmlNode*, const char*> def_names_;
    std::unordered_map<const void*, int64_t> reads_left_;
};
