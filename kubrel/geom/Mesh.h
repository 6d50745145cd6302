#pragma once

#include "geom/DefNameGroup.h"
#include "geom/Edge.h"
#include "geom/Face.h"
#include "geom/FaceGroup.h"
#include "geom/MeshMaterial.h"
#include "geom/Vertex.h"
#include "math/Matrix.h"
#include "math/Vector.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class Image;

// The polygon model. Vertices and faces are held by value, each list in one
// block, so that a model of millions of triangles costs no allocation per
// record; it owns every edge, material, face group, texture Image and texture
// Matrix it lists, and readers hand those over and keep none. A reference
// to a vertex or face lasts until the next add to its list. Records refer to each other by index into these lists, from 0,
// -1 for none; indices are not tested against the lists. A removed face stays
// in the face list and drawing, voxelizing and counting skip it.
class Mesh {
public:
    // Number of material buckets; a material's bucket is floor(diffuse red * 255).
    static constexpr int kNrMaterialBuckets = 256;

    std::string name;
    // What the last normalization applied; the identity until then.
    Matrix normalization_transform;
    // Centre of the bounding box; (0.5, 0.5, 0.5) after normalize.
    Vector bbox_center;
    // Mean of all vertex positions, as last computed.
    Vector centroid;
    VertexList vertices;
    FaceList faces;
    // One flag per vertex, 1 = merged into another; null until made.
    std::unique_ptr<char[]> is_duplicate;
    std::vector<double> cumulative_areas;
    double total_area = 0;
    std::vector<Edge*> edges;
    // Topology statistics: nothing computes them, they stay 0.
    int nr_components = 0, euler_number = 0, genus = 0;
    int nr_triangles = 0, nr_quads = 0, nr_other_polygons = 0;
    // The bounding box. normalize leaves it as it was before.
    Vector bmin, bmax;
    // Set by compute_bounding_box when an axis fell back to -1 .. 1: the box
    // then no longer holds the model.
    bool box_out_of_range = false;
    // Material indices grouped by bucket.
    std::array<std::vector<int>, kNrMaterialBuckets> material_buckets;
    std::vector<MeshMaterial*> materials;
    std::vector<std::string> def_names;
    // Parallel to def_names: 0 when added, 1 once the STL writer wrote it.
    std::vector<int> def_name_flags;
    std::vector<DefNameGroup> def_name_groups;
    std::vector<FaceGroup*> face_groups;
    // Groups made by the last init_face_groups; 0 after clear.
    int nr_face_groups = 0;
    // Parallel to def_names: DEF-name index of the nearest enclosing named
    // node, -1 = none.
    std::vector<int> parent_map;
    // One Image may stand at several indices; it is deleted once.
    std::vector<Image*> textures;
    std::vector<std::string> texture_filespecs;
    // Parallel to textures; null = no transform.
    std::vector<Matrix*> texture_transforms;

    explicit Mesh(const std::string& name);
    // Copies name, box centre, vertex positions, edges, faces and the
    // polygon statistics; everything else starts as in the constructor.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();

    // Empties the record lists, DEF names and groups and the buckets; of the
    // records only the vertices and faces are destroyed. def_name_flags, parent_map, texture_filespecs,
    // texture_transforms and cumulative_areas keep their entries.
    void clear();
    void clear_statistics();
    void delete_faces();
    void delete_edges();
    void delete_materials();
    void delete_textures();

    // The add operations return the new record's index; add_edge takes
    // ownership of e.
    int add_vertex(const Vertex& v);
    int add_face(Face&& f);
    int add_edge(Edge* e);
    int add_triangle(int a, int b, int c);
    // Makes room for that many more vertices and faces: in one step for a
    // reader that knows what a set adds, so that the lists are not copied as
    // they grow, yet still by doubling across many small sets.
    void reserve_more(size_t vertex_count, size_t face_count);
    // Adds m unless a material with the same diffuse colour is in its bucket;
    // then m is deleted. Returns the index of the added or the existing one.
    int add_material(MeshMaterial* m);
    void add_texture_filespec(const std::string& file_name);
    void add_texture(Image* image);
    void add_texture_transform(Matrix* transform);  // null allowed
    void init_texture(int index);
    void generate_textures();
    // Replaces the textures by the named image files: each name becomes a
    // texture file name, each image that loads a texture, and a texture's
    // transform gets element 10 (row 2, column 2) set to 1.
    void load_texture_files(const std::vector<std::string>& file_names);
    // One (0, 0, 0) per vertex: the mesh keeps no texture coordinates.
    void get_vertex_tex_coords(std::vector<Vector>& out);
    void add_def_name(const std::string& def_name);
    void add_def_name_group(const std::string& group_name, int first_face, int last_face, int depth);
    // Groups the faces by def_group and rewrites def_group to the group index.
    void init_face_groups();

    // Faces whose removed flag is 0.
    int get_nr_faces() const;
    int count_def_groups() const;
    int get_max_depth() const;

    void compute_centroid();
    void compute_face_normals();
    void compute_face_geometry();

    // Bounding box and normalization.
    void get_bounding_box(Vector& min, Vector& max) const;
    void set_bounding_box(const Vector& min, const Vector& max);
    // Box of the unflagged vertices; 1 when at least one counted. Axes beyond
    // +-1e12 fall back to -1 .. 1.
    int compute_bounding_box(int drop_two_largest);
    int two_largest_are_too_large(int out[2]);
    // Scales the longest side of the stored box to fill and moves it into the
    // unit cube (centred on 0.5 when center is set); returns the scale.
    double normalize(int center, double fill);
    double normalize_without_margin();

    // Whole-mesh transformations; none recomputes the bounding box.
    void transform(const Matrix& m);
    void translate(const Vector& v);
    void transform_about_center(const Matrix& m);
    void rot_xy();
    void rot_yz();
    void flip_x_y();
    void flip_y_z();
    void flip_y();
    void flip_z();

    // Analysis and repair (Mesh_repair.cpp).
    // Merges vertices closer than duplicate_distance into the first of their
    // run in position order: faces then use that one, is_duplicate marks the
    // others. Returns the number merged.
    int fix_duplicates();
    // Sets nr_triangles, nr_quads and nr_other_polygons and prints them.
    void count_polygon_types();
    void check_consistency();
    // Sets the removed flag of faces of area exactly 0.
    void remove_zero_area_faces();
    // Erases the removed faces from the list.
    void purge_removed_faces();
    // Running sums of face areas into cumulative_areas; returns total_area.
    double compute_cumulative_areas();
    // A face index drawn with probability proportional to its area; needs
    // compute_cumulative_areas on at least one face.
    int random_face();
    // A point drawn uniformly over the triangle of the face's first three vertices.
    Vector random_point_on_face(const Face& face);
    // Random edits for test models; percent of the current faces.
    void random_insert(float percent);
    void random_remove(float percent);
    void random_noise(float percent);
    void random_reorient();
    void flip_normals();
    // Flips all normals when fewer than half point away from the centroid;
    // needs compute_face_geometry.
    void check_normals();
    void face_centers_and_normals();
    // The first count vertices (-1: all).
    void print_vertices(int count);
    // Replaces every face of four or more vertices by its fan of triangles;
    // returns nr_triangles.
    int triangulate();
    void find_riverbank_faces(double level);
    void fill_river(double level);
    double mean_edge_length();
    double min_mean_vertex_distance(const Vector& point);
    // Crossings of the ray point + t direction (t > 0) with the faces.
    int count_ray_hits(const Vector& point, const Vector& direction);
    // 1 when the point lies inside the closed mesh (ray parity).
    int is_inside(const Vector& point);

private:
    void print_parent_map() const;
    void remap_duplicate_vertices(const std::vector<int>& dst_v_id);
};

// Vertices closer than this are merged by Mesh::fix_duplicates.
extern float duplicate_distance;
