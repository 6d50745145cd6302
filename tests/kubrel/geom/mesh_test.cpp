/*
 * Covers the mesh as a container: adding vertices, faces, edges, materials and textures, clearing
 * and copying them, and turning names with parents into face groups. The helpers supply materials
 * that differ in diffuse colour and faces that share one triangle, so a test varies just the part
 * it is about. Much of what is checked concerns lists that belong together, such as names with
 * flags and parents, or materials with their colour buckets. Face geometry has to be computed
 * before face groups are set up from it.
 */
#include "geom/Mesh.h"
#include "img/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only the diffuse colour is set; the other fields keep their constructor values, such as the
// ambient 0.2 checked further down.
MeshMaterial* material(float red, float green, float blue)
{
    MeshMaterial* m = new MeshMaterial();
    m->diffuse[0] = red;
    m->diffuse[1] = green;
    m->diffuse[2] = blue;
    return m;
}

Face face_in_group(int def_group)
{
    // The group number is an index into the mesh's name list, which may be filled after the face
    // is added.
    Face f;
    f.add_triangle(0, 1, 2);
    f.def_group = def_group;
    return f;
}

// Three vertices forming the triangle every face of a fixture uses.
void add_triangle_vertices(Mesh& mesh)
{
    mesh.add_vertex(Vertex(0, 0, 0));
    mesh.add_vertex(Vertex(1, 0, 0));
    mesh.add_vertex(Vertex(0, 1, 0));
}

TEST(MeshTest, ConstructionAndDestructorMessage)
{
    testing::internal::CaptureStdout();
    {
        Mesh mesh("noname");
        EXPECT_EQ(mesh.name, "noname");
        EXPECT_EQ(mesh.is_duplicate, nullptr);
        // In a 4x4 matrix element 5 is on the diagonal and element 3 is off it, whether rows or
        // columns are stored first, so the two values fit an identity transform.
        EXPECT_EQ(mesh.normalization_transform.m[5], 1);
        EXPECT_EQ(mesh.normalization_transform.m[3], 0);
        EXPECT_EQ(mesh.get_nr_faces(), 0);
        EXPECT_EQ(mesh.count_def_groups(), 0);
        // With no faces the greatest depth is -1, which keeps it apart from a mesh whose faces all
        // have depth 0.
        EXPECT_EQ(mesh.get_max_depth(), -1);
    }
    // The inner block has ended here, so the destructor's message is part of the captured text.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mesh destructor\n");
}

TEST(MeshTest, AddReturnsIndicesAndRemovedFacesAreNotCounted)
{
    Mesh mesh("m");
    add_triangle_vertices(mesh);
    EXPECT_EQ(mesh.add_vertex(Vertex(1, 1, 0)), 3);
    EXPECT_EQ(mesh.add_triangle(0, 1, 2), 0);
    EXPECT_EQ(mesh.add_face(face_in_group(4)), 1);
    EXPECT_EQ(mesh.add_triangle(1, 3, 2), 2);
    EXPECT_EQ(mesh.add_edge(new Edge(0, 1)), 0);
    EXPECT_EQ(mesh.faces[2].vertex_indices, (std::vector<int>{1, 3, 2}));
    mesh.faces[1].removed = 1;
    mesh.faces[2].depth = 3;
    EXPECT_EQ(mesh.get_nr_faces(), 2);
    // The count is the highest group number plus one, not the number of groups in use. The face in
    // group 4 still counts although it is flagged as removed, giving 5.
    EXPECT_EQ(mesh.count_def_groups(), 5);
    EXPECT_EQ(mesh.get_max_depth(), 3);
}

TEST(MeshTest, MaterialsMergeByDiffuseColourWithinTheirBucket)
{
    Mesh mesh("m");
    EXPECT_EQ(mesh.add_material(material(0.5f, 0.5f, 0.5f)), 0);
    // Ambient colour takes no part in the comparison: this material is matched to index 0 and its
    // 0.9 is not taken over.
    MeshMaterial* other_ambient = material(0.5f, 0.5f, 0.5f);
    other_ambient->ambient[0] = 0.9f;
    EXPECT_EQ(mesh.add_material(other_ambient), 0);
    EXPECT_EQ(mesh.materials.size(), 1u);
    EXPECT_EQ(mesh.materials[0]->ambient[0], 0.2f);  // the first one added stays
    EXPECT_EQ(mesh.add_material(material(0.5f, 0.5f, 0.6f)), 1);
    // The red component picks the bucket: 0.5 * 255 = 127.5 is cut to 127. The colour with blue
    // 0.6 shares the bucket but is a material of its own, so a match needs the whole diffuse
    // colour.
    EXPECT_EQ(mesh.material_buckets[127], (std::vector<int>{0, 1}));

    EXPECT_EQ(mesh.add_material(material(1, 0, 0)), 2);
    EXPECT_EQ(mesh.material_buckets[255], std::vector<int>{2});
    EXPECT_EQ(mesh.add_material(material(0, 0, 0)), 3);
    EXPECT_EQ(mesh.material_buckets[0], std::vector<int>{3});

    // A red outside [0, 1] stays within the buckets.
    EXPECT_EQ(mesh.add_material(material(1.5f, 0, 0)), 4);
    // Limiting the red value affects the bucket only. The material with red 1.5 lands beside the
    // one with red 1 and is still kept as a separate entry.
    EXPECT_EQ(mesh.material_buckets[255], (std::vector<int>{2, 4}));
    EXPECT_EQ(mesh.add_material(material(-1, 0, 0)), 5);
    EXPECT_EQ(mesh.material_buckets[0], (std::vector<int>{3, 5}));

    mesh.delete_materials();
    EXPECT_TRUE(mesh.materials.empty());
    EXPECT_TRUE(mesh.material_buckets[255].empty());
}

TEST(MeshTest, ClearEmptiesListsButKeepsTheParallelOnes)
{
    Mesh mesh("m");
    add_triangle_vertices(mesh);
    mesh.add_triangle(0, 1, 2);
    mesh.add_edge(new Edge(0, 1));
    mesh.add_material(material(0.5f, 0.5f, 0.5f));
    testing::internal::CaptureStdout();
    mesh.add_def_name("a");
    // Adding a name extends the flags but not the parent map, so the caller appends the parent
    // itself to keep the lists equally long.
    mesh.parent_map.push_back(-1);
    mesh.add_def_name_group("a", 0, 0, 1);
    mesh.add_texture_filespec("brick.ppm");
    mesh.add_texture_transform(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Mesh::add_def_name_group(a, 0, 0, 1)\n"
              "adding texture filespec [brick.ppm]\n");
    mesh.cumulative_areas.push_back(1);

    // The records held by pointer are the caller's after clear.
    Edge* edge = mesh.edges[0];
    // Both pointers are fetched before clear, which empties the lists and would leave no way to
    // reach the two objects.
    MeshMaterial* m = mesh.materials[0];
    mesh.nr_face_groups = 2;
    mesh.clear();

    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.faces.empty());
    EXPECT_TRUE(mesh.edges.empty());
    EXPECT_TRUE(mesh.materials.empty());
    EXPECT_TRUE(mesh.material_buckets[127].empty());
    EXPECT_TRUE(mesh.def_names.empty());
    EXPECT_TRUE(mesh.def_name_groups.empty());
    EXPECT_EQ(mesh.nr_face_groups, 0);
    // Flags, parents, texture names, texture transforms and cumulative areas outlive clear. Anyone
    // refilling the same mesh starts with these old entries in front of the new ones.
    EXPECT_EQ(mesh.def_name_flags, std::vector<int>{0});
    EXPECT_EQ(mesh.parent_map, std::vector<int>{-1});
    EXPECT_EQ(mesh.texture_filespecs, std::vector<std::string>{"brick.ppm"});
    EXPECT_EQ(mesh.texture_transforms.size(), 1u);
    EXPECT_EQ(mesh.cumulative_areas.size(), 1u);

    delete edge;
    delete m;
}

TEST(MeshTest, SharedTextureIsDeletedOnce)
{
    Mesh mesh("m");
    Image* shared = new Image(3);
    mesh.add_texture(shared);
    mesh.add_texture(new Image(3));
    // The same image stands at positions 0 and 2. Deleting entry by entry would free it twice, so
    // deletion has to recognise a repeated pointer.
    mesh.add_texture(shared);
    mesh.add_texture_transform(new Matrix(4));
    mesh.add_texture_transform(nullptr);
    mesh.add_texture_transform(new Matrix(4));
    testing::internal::CaptureStdout();
    mesh.generate_textures();
    // The message counts list entries, so the shared image is included twice.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mesh::generate_textures, for 3 textures\n");
    mesh.delete_textures();
    EXPECT_TRUE(mesh.textures.empty());
    EXPECT_TRUE(mesh.texture_transforms.empty());
    EXPECT_TRUE(mesh.texture_filespecs.empty());
}

TEST(MeshTest, DefNamesAndTextureCoordinates)
{
    Mesh mesh("m");
    mesh.add_def_name("a");
    mesh.add_def_name("b");
    EXPECT_EQ(mesh.def_names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(mesh.def_name_flags, (std::vector<int>{0, 0}));

    add_triangle_vertices(mesh);
    // The vector starts with five entries, more than the mesh has vertices, and holds ones: the
    // call must both shrink it to three and overwrite what was there.
    std::vector<Vector> coords(5, Vector(1, 1, 1));
    testing::internal::CaptureStdout();
    mesh.get_vertex_tex_coords(coords);
    // Without textures this call prints nothing, so the expected text holds the other call's
    // message alone.
    mesh.generate_textures();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mesh::get_vertex_tex_coords\n");
    ASSERT_EQ(coords.size(), 3u);
    EXPECT_TRUE(coords[2] == Vector(0, 0, 0));
}

TEST(MeshTest, InitFaceGroupsGroupsByDefNameAndLinksParents)
{
    Mesh mesh("m");
    add_triangle_vertices(mesh);
    // Names 0 and 2 are used and name 1 is not. The groups are therefore packed to 0 and 1, and
    // the faces' numbers change from 2 0 2 to 1 0 1.
    for (int g : {2, 0, 2})
        mesh.add_face(face_in_group(g));
    for (const char* name : {"a", "b", "c"}) {
        mesh.add_def_name(name);
        mesh.parent_map.push_back(-1);
    }
    // Supplies the face centres from which the groups' centres are formed.
    mesh.compute_face_geometry();
    testing::internal::CaptureStdout();
    mesh.init_face_groups();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Mesh::init_face_groups\n"
              "gi: 0 def_names.size: 3\n"
              "setting name to a\n"
              "gi: 2 def_names.size: 3\n"
              "setting name to c\n"
              "  set up 2 face groups\n"
              "  parent map: 3 elements\n"
              "parent_map[0] = -1\nparent_map[1] = -1\nparent_map[2] = -1\n"
              "  parent map: 3 elements\n"
              "parent_map[0] = -1\nparent_map[1] = -1\nparent_map[2] = -1\n"
              "  face group 0 has id 0 and parent -1\n"
              "  face group 1 has id 2 and parent -1\n");
    ASSERT_EQ(mesh.face_groups.size(), 2u);
    EXPECT_EQ(mesh.face_groups[0]->name, "a");
    EXPECT_EQ(mesh.face_groups[0]->faces, std::vector<int>{1});
    EXPECT_EQ(mesh.face_groups[1]->name, "c");
    // A group lists its faces by their index in the mesh, in ascending order.
    EXPECT_EQ(mesh.face_groups[1]->faces, (std::vector<int>{0, 2}));
    EXPECT_EQ(mesh.faces[0].def_group, 1);
    EXPECT_EQ(mesh.faces[1].def_group, 0);
    EXPECT_EQ(mesh.faces[2].def_group, 1);
    EXPECT_EQ(mesh.nr_face_groups, 2);
    // All faces share one triangle, so every centre is the centroid.
    EXPECT_NEAR(mesh.face_groups[1]->relative_center.length(), 0, 1e-12);
}

TEST(MeshTest, InitFaceGroupsSkipsUnusedAncestors)
{
    // Names a <- b <- c (c inside b inside a); only a and c have faces.
    Mesh mesh("m");
    add_triangle_vertices(mesh);
    mesh.add_face(face_in_group(2));
    mesh.add_face(face_in_group(0));
    for (const char* name : {"a", "b", "c"})
        mesh.add_def_name(name);
    mesh.parent_map = {-1, 0, 1};
    mesh.compute_face_geometry();
    testing::internal::CaptureStdout();
    mesh.init_face_groups();
    testing::internal::GetCapturedStdout();
    // The parent of c is b, which has no faces, so the search goes on to a and entry 2 changes
    // from 1 to 0.
    EXPECT_EQ(mesh.parent_map, (std::vector<int>{-1, 0, 0}));
    // Groups follow the order of the names, so c is group 1 although its face was added first. The
    // parent is stored as group number 0.
    EXPECT_EQ(mesh.face_groups[1]->parent, 0);
}

TEST(MeshTest, CopyTakesGeometryAndRecomputesNormals)
{
    Mesh mesh("original");
    add_triangle_vertices(mesh);
    mesh.vertices[0].flag = 1;
    // This normal does not fit the triangle. It shows that the copy drops vertex normals, while
    // the face normal is worked out from the positions.
    mesh.vertices[0].normal = Vector(1, 0, 0);
    mesh.add_triangle(0, 1, 2);
    mesh.faces[0].material = 3;
    mesh.add_edge(new Edge(0, 1));
    mesh.edges[0]->face1 = 0;
    // A null edge has to survive copying as well: the copy holds a default edge in its place, with
    // vertex1 at -1.
    mesh.edges.push_back(nullptr);
    mesh.add_material(material(0.5f, 0.5f, 0.5f));
    mesh.nr_triangles = 1;
    mesh.bbox_center = Vector(1, 2, 3);

    Mesh copy(mesh);
    EXPECT_EQ(copy.name, "original");
    EXPECT_TRUE(copy.bbox_center == Vector(1, 2, 3));
    ASSERT_EQ(copy.vertices.size(), 3u);
    EXPECT_TRUE(copy.vertices.position(1) == Vector(1, 0, 0));
    const Vertex first(copy.vertices[0]);
    EXPECT_EQ(first.flag, 0);
    EXPECT_TRUE(first.normal == Vector(0, 0, 0));
    // The face keeps material number 3 although the copy's material list is empty, so materials
    // must be added before that number can be looked up.
    EXPECT_EQ(copy.faces[0].material, 3);
    EXPECT_TRUE(copy.faces[0].normal == Vector(0, 0, 1));
    EXPECT_EQ(copy.edges[0]->face1, 0);
    EXPECT_EQ(copy.edges[1]->vertex1, -1);
    EXPECT_TRUE(copy.materials.empty());
    EXPECT_EQ(copy.nr_triangles, 1);

    mesh.edges.pop_back();
}

}  // namespace
