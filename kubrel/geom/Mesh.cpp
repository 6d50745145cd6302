/*
 * Builds, copies and frees the polygon model and derives its face groups, normals and centres.
 * Readers fill the lists through the add operations, and records refer to each other by the
 * indices these return. compute_face_geometry then supplies the face centres and the centroid;
 * init_face_groups averages the centres per group and so has to come later. The pointer lists own
 * their records, yet clear only empties them, so the delete operations must run first where the
 * records are to be freed.
 */
#include "geom/Mesh.h"
#include "file/printable_text.h"

#include "img/Image.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>
#include <numeric>

Mesh::Mesh(const std::string& name)
    : name(name),
      normalization_transform(4),
      bbox_center(0, 0, 0),
      centroid(0, 0, 0),
      bmin(0, 0, 0),
      bmax(0, 0, 0)
{
    clear();
    clear_statistics();
}

Mesh::Mesh(const Mesh& other) : Mesh(other.name)
{
    bbox_center = other.bbox_center;
    vertices.reserve(other.vertices.size());
    for (auto v : other.vertices)
        vertices.emplace_back(v.position);
    // A null edge is copied as Edge(-1, -1) rather than skipped, so that every edge keeps its
    // index in the copy.
    for (const Edge* e : other.edges)
        edges.push_back(e ? new Edge(*e) : new Edge(-1, -1));
    nr_components = other.nr_components;
    faces.reserve(other.faces.size());
    for (const Face& f : other.faces)
        faces.emplace_back(f);
    nr_triangles = other.nr_triangles;
    nr_quads = other.nr_quads;
    nr_other_polygons = other.nr_other_polygons;
    // Copied faces bring their normals along, so this fills in only those still shorter than 1.
    // Face centres stay (0, 0, 0) until they are computed on the copy.
    compute_face_normals();
}

// clear comes last because it drops pointers without deleting; run before the loops, it would lose
// the records they free.
Mesh::~Mesh()
{
    std::cout << "Mesh destructor" << std::endl;
    for (FaceGroup* g : face_groups)
        delete g;
    is_duplicate.reset();
    delete_faces();
    delete_edges();
    delete_materials();
    delete_textures();
    // Transforms of entries without a texture (a VRML TextureTransform on a
    // Shape whose image did not load) are left by delete_textures.
    for (Matrix* transform : texture_transforms)
        delete transform;
    clear();
}

void Mesh::clear()
{
    vertices.clear();
    faces.clear();
    edges.clear();
    materials.clear();
    textures.clear();
    face_groups.clear();
    def_names.clear();
    def_name_groups.clear();
    for (auto& bucket : material_buckets)
        bucket.clear();
    nr_face_groups = 0;
}

void Mesh::clear_statistics()
{
    nr_components = euler_number = genus = 0;
    nr_triangles = nr_quads = nr_other_polygons = 0;
}

void Mesh::delete_faces()
{
    faces.clear();
}

void Mesh::delete_edges()
{
    for (Edge* e : edges)
        delete e;
    edges.clear();
}

void Mesh::delete_materials()
{
    for (MeshMaterial* m : materials)
        delete m;
    // The buckets hold indices into materials and must be emptied with it; a stale index would
    // make add_material read past the end of the list.
    materials.clear();
    for (auto& bucket : material_buckets)
        bucket.clear();
}

void Mesh::delete_textures()
{
    // With no texture listed, transforms and file names are kept. Transforms added before
    // load_texture_files therefore survive its call here and are matched by index with the images
    // loaded afterwards.
    if (textures.empty())
        return;
    for (size_t i = 0; i < textures.size(); i++) {
        // The local pointer is needed: std::replace takes the searched value by reference, so
        // passing textures[i] itself would change that value to null during the run, and the
        // delete comes after the entry is gone.
        if (Image* image = textures[i]) {
            // An image listed at several indices is deleted once.
            std::replace(textures.begin() + i, textures.end(), image, static_cast<Image*>(nullptr));
            delete image;
        }
        if (i < texture_transforms.size()) {
            delete texture_transforms[i];
            texture_transforms[i] = nullptr;
        }
    }
    textures.clear();
    texture_filespecs.clear();
    texture_transforms.clear();
}

int Mesh::add_vertex(const Vertex& v)
{
    vertices.push_back(v);
    return static_cast<int>(vertices.size()) - 1;
}

int Mesh::add_face(Face&& f)
{
    faces.push_back(std::move(f));
    return static_cast<int>(faces.size()) - 1;
}

int Mesh::add_edge(Edge* e)
{
    edges.push_back(e);
    return static_cast<int>(edges.size()) - 1;
}

namespace {

// Reserving exactly what each small set needs would copy the list for every set, so a reallocation
// at least doubles the capacity. With 90 entries and capacity 100, 5 more change nothing, while 20
// more need 110 and reserve 200.
template <typename List>
void reserve_more_in(List& list, size_t count)
{
    const size_t needed = list.size() + count;
    if (needed > list.capacity())
        list.reserve(std::max(needed, 2 * list.capacity()));
}

}  // namespace

void Mesh::reserve_more(size_t vertex_count, size_t face_count)
{
    reserve_more_in(vertices, vertex_count);
    reserve_more_in(faces, face_count);
}

int Mesh::add_triangle(int a, int b, int c)
{
    Face f;
    f.add_triangle(a, b, c);
    return add_face(std::move(f));
}

namespace {

// The bucket of a material: floor(diffuse red * 255). A red outside [0, 1]
// (or not a number) is clamped into the bucket range rather than indexing
// past the buckets.
int material_bucket(const MeshMaterial& m)
{
    double k = std::floor(static_cast<double>(m.diffuse[0]) * 255);
    // Written as a negation because a NaN fails every comparison: k < 0 would let it through to
    // the cast below.
    if (!(k >= 0))
        return 0;
    // The limit is tested on the double, since converting a value beyond int's range is undefined.
    // A red of 0.5 gives 127.5 and bucket 127; a red of 1 gives 255, the last bucket.
    return k > Mesh::kNrMaterialBuckets - 1 ? Mesh::kNrMaterialBuckets - 1 : static_cast<int>(k);
}

}  // namespace

int Mesh::add_material(MeshMaterial* m)
{
    // Equal diffuse colours have equal red and so share a bucket, which makes searching this one
    // enough. The caller must go on with the returned index, not with m, which may be deleted
    // here.
    std::vector<int>& bucket = material_buckets[material_bucket(*m)];
    for (int j : bucket) {
        if (*materials[j] == *m) {
            delete m;
            return j;
        }
    }
    int j = static_cast<int>(materials.size());
    materials.push_back(m);
    bucket.push_back(j);
    return j;
}

void Mesh::add_texture_filespec(const std::string& file_name)
{
    std::cout << "adding texture filespec [" << printable_text(file_name) << "]" << std::endl;
    texture_filespecs.push_back(file_name);
}

void Mesh::add_texture(Image* image)
{
    textures.push_back(image);
}

void Mesh::add_texture_transform(Matrix* transform)
{
    texture_transforms.push_back(transform);
}

void Mesh::init_texture(int) {}

void Mesh::generate_textures()
{
    if (!textures.empty())
        std::cout << "Mesh::generate_textures, " << "for " << textures.size() << " textures" << std::endl;
}

void Mesh::load_texture_files(const std::vector<std::string>& file_names)
{
    delete_textures();
    for (const std::string& name : file_names) {
        Image* image = new Image(3);
        image->name = name;
        add_texture_filespec(name);
        if (image->load_jpg_file(name)) {
            std::cout << "loaded [" << printable_text(name) << "]" << std::endl;
            add_texture(image);
        } else {
            delete image;
        }
    }
    generate_textures();
    for (size_t i = 0; i < textures.size(); i++) {
        std::cout << "\rLoading texture " << i + 1 << " out of " << file_names.size() << " "
                  << std::flush;
        init_texture(static_cast<int>(i));
        textures[i]->prepare_texture();
        if (i < texture_transforms.size() && texture_transforms[i])
            texture_transforms[i]->m[10] = 1.0;
    }
}

void Mesh::get_vertex_tex_coords(std::vector<Vector>& out)
{
    std::cout << "Mesh::get_vertex_tex_coords" << std::endl;
    // resize sets only the elements it adds, so without this clear old coordinates in out would
    // remain.
    out.clear();
    out.resize(vertices.size(), Vector(0, 0, 0));
}

void Mesh::add_def_name(const std::string& def_name)
{
    def_names.push_back(def_name);
    def_name_flags.push_back(0);
}

void Mesh::add_def_name_group(const std::string& group_name, int first_face, int last_face, int depth)
{
    std::cout << "Mesh::add_def_name_group(" << printable_text(group_name) << ", " << first_face
              << ", " << last_face
              << ", " << depth << ")" << std::endl;
    def_name_groups.push_back(DefNameGroup{group_name, first_face, last_face, depth});
}

void Mesh::print_parent_map() const
{
    std::cout << "  parent map: " << parent_map.size() << " elements" << std::endl;
    for (size_t i = 0; i < parent_map.size(); i++)
        std::cout << "parent_map[" << i << "] = " << parent_map[i] << std::endl;
}

// Sorting face indices by def_group puts a group's faces next to each other, so one pass can open
// a new group whenever the number changes. Three faces, none removed, with def_group 5, 2, 5 are
// visited as 1, 0, 2: group 0 gets id 2, group 1 gets id 5, and def_group becomes 1, 0, 1. The
// stable sort keeps the faces of a group in list order.
void Mesh::init_face_groups()
{
    std::cout << "Mesh::init_face_groups" << std::endl;
    for (FaceGroup* g : face_groups)
        delete g;
    face_groups.clear();

    const int nr_names = static_cast<int>(parent_map.size());
    auto in_map = [nr_names](int i) { return i >= 0 && i < nr_names; };
    std::vector<int> used(parent_map.size(), 0);

    // Face indices sorted by DEF group.
    std::vector<int> order(get_nr_faces());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return faces[a].def_group < faces[b].def_group; });

    nr_face_groups = 0;
    int previous = -1;
    FaceGroup* group = nullptr;
    for (int f : order) {
        int gi = faces[f].def_group;
        // The null test opens the first group even when its number is -1, the starting value of
        // previous.
        if (gi != previous || !group) {
            if (in_map(gi))
                used[gi] = 1;
            group = new FaceGroup(this);
            group->id = gi;
            std::cout << "gi: " << gi << " def_names.size: " << def_names.size() << std::endl;
            if (def_names.empty()) {
                group->name = "no_name";
            } else {
                // Once DEF names exist, each def_group visited must be an index into them.
                assert(gi >= 0 && gi < static_cast<int>(def_names.size()));
                group->name = def_names[gi];
                std::cout << "setting name to " << printable_text(group->name) << std::endl;
            }
            face_groups.push_back(group);
            nr_face_groups++;
        }
        group->faces.push_back(f);
        // The order is already fixed and gi holds the old number for the comparison with the next
        // face, so def_group can be overwritten here.
        faces[f].def_group = nr_face_groups - 1;
        previous = gi;
    }
    std::cout << "  set up " << nr_face_groups << " face groups" << std::endl;
    print_parent_map();

    // Each used name's parent becomes its nearest used ancestor.
    for (int j = 0; j < nr_names; j++) {
        if (!used[j])
            continue;
        // With parents {-1, 0, 1} and names 0 and 2 used, name 2 climbs past unused 1 and gets
        // parent 0. Rewriting the map in place is possible because the climb passes only through
        // unused entries, which are not changed.
        int p = parent_map[j];
        while (in_map(p) && !used[p])
            p = parent_map[p];
        parent_map[j] = in_map(p) ? p : -1;
    }
    print_parent_map();

    for (int i = 0; i < nr_face_groups; i++) {
        FaceGroup* g = face_groups[i];
        g->parent = in_map(g->id) ? parent_map[g->id] : -1;
        std::cout << "  face group " << i << " has id " << g->id << " and parent " << g->parent << std::endl;
    }
    for (FaceGroup* g : face_groups)
        g->compute_center();
}

int Mesh::get_nr_faces() const
{
    return static_cast<int>(std::count_if(faces.begin(), faces.end(), [](const Face& f) { return !f.removed; }));
}

// One more than the largest number, not a count of distinct ones: def_group values 0, 3, 3 give 4.
// Starting from the first face lets a list of only -1 give 0. Removed faces take part too.
int Mesh::count_def_groups() const
{
    if (faces.empty())
        return 0;
    int largest = faces[0].def_group;
    for (const Face& f : faces)
        largest = std::max(largest, f.def_group);
    return largest + 1;
}

// An empty list gives -1, which keeps it apart from a mesh whose faces all have depth 0.
int Mesh::get_max_depth() const
{
    if (faces.empty())
        return -1;
    int largest = faces[0].depth;
    for (const Face& f : faces)
        largest = std::max(largest, f.depth);
    return largest;
}

// Each listed vertex weighs the same, whether or not a face uses it. The mesh needs at least one
// vertex.
void Mesh::compute_centroid()
{
    Vector sum(0, 0, 0);
    for (auto v : vertices)
        sum = sum + v.position;
    centroid = sum / static_cast<double>(vertices.size());
}

void Mesh::compute_face_normals()
{
    for (Face& f : faces)
        f.compute_normal(vertices);
}

// Run again after vertices move, this renews the centres and the centroid, but normals already of
// unit length stay as they are.
void Mesh::compute_face_geometry()
{
    compute_face_normals();
    for (Face& f : faces)
        f.compute_center(vertices);
    compute_centroid();
}
