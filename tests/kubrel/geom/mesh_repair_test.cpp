/*
 * Exercises the operations that clean up or alter a mesh in place: merging duplicate vertices,
 * flagging and purging faces, triangulating, flipping normals, random edits, area sampling and the
 * inside test. Small meshes are built from literal points and index lists, changed by one or two
 * calls, and then checked through their faces and the text printed. Several operations depend on
 * data from an earlier call, such as face normals or cumulative areas, so the order of calls
 * within a test matters.
 */
#include "geom/Mesh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

std::unique_ptr<Mesh> mesh_with(const std::vector<Vector>& points, const std::vector<std::vector<int>>& faces)
{
    auto mesh = std::make_unique<Mesh>("test");
    for (const Vector& p : points)
        mesh->add_vertex(Vertex(p));
    for (const auto& indices : faces) {
        Face face;
        face.vertex_indices.assign(indices.begin(), indices.end());
        // Index lists of differing length are accepted, so a face may be a line segment, a
        // triangle or a larger polygon.
        mesh->add_face(std::move(face));
    }
    return mesh;
}

TEST(MeshFixDuplicates, MergesIntoTheAnchorOfEachRun)
{
    // Point 2 lies 0.00005 from point 0 and point 3 equals point 1, so faces 0 1 2 and 2 3 0 both
    // become 0 1 0.
    auto mesh = mesh_with({{0, 0, 0}, {1, 0, 0}, {0.00005, 0, 0}, {1, 0, 0}}, {{0, 1, 2}, {2, 3, 0}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(mesh->fix_duplicates(), 2);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_THAT(output, HasSubstr("\r  4 done, found 2 duplicates  \n"));
    EXPECT_EQ(mesh->faces[0].vertex_indices, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(mesh->faces[1].vertex_indices, (std::vector<int>{0, 1, 0}));
    // The flags are looked up by the old vertex numbers: merging redirects the faces without
    // renumbering the vertices.
    EXPECT_EQ(mesh->is_duplicate[2], 1);
    EXPECT_EQ(mesh->is_duplicate[3], 1);

    // A chain is cut where it leaves the anchor's reach.
    auto chain = mesh_with({{0.00012, 0, 0}, {0, 0, 0}, {0.00006, 0, 0}}, {{0, 1, 2}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(chain->fix_duplicates(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(chain->faces[0].vertex_indices, (std::vector<int>{0, 1, 1}));
}

TEST(MeshFixDuplicates, SortWithToleranceIsSafeOnLargeNearlyEqualSets)
{
    // Coordinates spread over a few tolerance widths make the comparison
    // intransitive everywhere; every triangle corner exists three times.
    std::srand(7);
    std::vector<Vector> points;
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < 3000; i++) {
        // At most 7 * 5 * 3 = 105 different points can arise, so the 9000 vertices form long runs
        // of equal or almost equal ones.
        Vector p(std::rand() % 7 * 0.000004, std::rand() % 5 * 0.3, std::rand() % 3 * 0.3);
        for (int copy = 0; copy < 3; copy++)
            points.push_back(p);
        faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    auto mesh = mesh_with(points, faces);
    testing::internal::CaptureStdout();
    int merged = mesh->fix_duplicates();
    testing::internal::GetCapturedStdout();
    EXPECT_GE(merged, 6000);  // at least the two copies of every point
    // No face may still refer to a merged vertex, which also means that a replacement never points
    // at another duplicate.
    for (const Face& face : mesh->faces)
        for (int index : face.vertex_indices)
            EXPECT_EQ(mesh->is_duplicate[index], 0);
}

TEST(MeshPolygonTypes, CountsEveryKind)
{
    // The number of indices alone decides the kind: two make a line segment, and the five-cornered
    // face counts as other.
    auto mesh = mesh_with({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}},
                           {{0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3, 4}});
    testing::internal::CaptureStdout();
    mesh->check_consistency();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Mesh::check_consistency\nMesh::count_polygon_types\n  line segments: 1\n"
              "  triangles: 2\n  quads: 1\n  other polygons: 1\nDone.\n");
}

TEST(MeshRemovedFaces, ZeroAreaFacesAreFlaggedThenPurged)
{
    // Vertices 0, 1 and 2 lie on the x axis, so the second face has no area while the other two
    // do.
    auto mesh = mesh_with({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}},
                           {{0, 1, 3}, {0, 1, 2}, {1, 2, 3}});
    testing::internal::CaptureStdout();
    mesh->remove_zero_area_faces();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Mesh::remove_zero_area_faces\n\r  checked 0 faces\r  checked 3 faces, removed 1 faces\n");
    // The face is only flagged and keeps its place, so face indices stay valid until the purge.
    EXPECT_EQ(mesh->faces[1].removed, 1);

    mesh->faces[0].removed = 1;
    testing::internal::CaptureStdout();
    mesh->purge_removed_faces();
    // Erasing a face moves the next one into its index, which must then be looked at again. Faces
    // 0 and 1 are both flagged, hence "removing face 0" twice.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Mesh::purge_removed_faces\n  removing face 0\n  removing face 0\n");
    ASSERT_EQ(mesh->faces.size(), 1u);
    EXPECT_EQ(mesh->faces[0].vertex_indices, (std::vector<int>{1, 2, 3}));
}

TEST(MeshTriangulate, FanKeepsRemovedFlagAndMaterial)
{
    auto mesh = mesh_with({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}},
                           {{0, 1, 2, 3, 4}, {0, 1, 2}});
    mesh->faces[0].removed = 1;
    mesh->faces[0].material = 3;
    testing::internal::CaptureStdout();
    // The result is the face count afterwards: three triangles from the pentagon plus the one
    // already there.
    EXPECT_EQ(mesh->triangulate(), 4);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(mesh->faces.size(), 4u);
    // The fan's first triangle takes the polygon's own slot and the others go to the end, so the
    // existing triangle keeps index 1.
    EXPECT_EQ(mesh->faces[0].vertex_indices, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mesh->faces[2].vertex_indices, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(mesh->faces[3].vertex_indices, (std::vector<int>{0, 3, 4}));
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(mesh->faces[i].removed, 1);
        EXPECT_EQ(mesh->faces[i].material, 3);
        EXPECT_EQ(mesh->faces[i].normal, Vector(0, 0, 1));
    }
    EXPECT_EQ(mesh->faces[1].removed, 0);
}

// Unit cube with its six quads turned inwards.
std::unique_ptr<Mesh> inward_cube()
{
    // The first quad shows the winding: 0 1 2 3 runs counter-clockwise seen from above, so its
    // normal is +z, towards the cube's interior.
    return mesh_with({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                     {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {2, 6, 7, 3}, {0, 3, 7, 4}, {1, 5, 6, 2}});
}

TEST(MeshNormals, InwardCubeIsFlipped)
{
    auto mesh = inward_cube();
    // Gives the faces their normals before check_normals counts how many point outwards.
    mesh->compute_face_geometry();
    testing::internal::CaptureStdout();
    mesh->check_normals();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Mesh::check_normals\n0 outward normals out of 6\nMesh::flip_normals\n");
    // The bottom quad's normal was (0, 0, 1) and now points out of the cube.
    EXPECT_EQ(mesh->faces[0].normal, Vector(0, 0, -1));
}

TEST(MeshRandomEdits, ZeroNoiseMovesNothingAndRemovingTooMuchStops)
{
    auto mesh = inward_cube();
    testing::internal::CaptureStdout();
    mesh->random_noise(0);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_THAT(output, HasSubstr("displacement: 0\n"));
    EXPECT_EQ(mesh->vertices.position(6), Vector(1, 1, 1));

    testing::internal::CaptureStdout();
    // Half of the cube's 6 faces is 3, giving 9. Removing 200 % of those asks for 18, so the
    // removal has to stop once the list is empty.
    mesh->random_insert(50);
    EXPECT_EQ(mesh->faces.size(), 9u);
    mesh->random_remove(200);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Mesh::random_insert, will insert 50 % of all polygons = 3\n"
              "Mesh::random_remove, will remove 200 % of all polygons = 18\n");
    EXPECT_TRUE(mesh->faces.empty());
}

TEST(MeshSampling, FacesAreDrawnByArea)
{
    auto mesh = mesh_with({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 1}, {3, 0, 1}, {0, 2, 1}},
                           {{0, 1, 2}, {3, 4, 5}});
    testing::internal::CaptureStdout();
    // The right triangles have areas 1 * 2 / 2 = 1 and 3 * 2 / 2 = 3. The cumulative areas are
    // computed before the first face is drawn.
    EXPECT_DOUBLE_EQ(mesh->compute_cumulative_areas(), 4.0);
    testing::internal::GetCapturedStdout();
    int counts[2] = {0, 0};
    for (int i = 0; i < 4000; i++)
        counts[mesh->random_face()]++;
    // About 1000 draws should hit the small face and 3000 the large one. The tolerance of 0.4
    // leaves room for random variation.
    EXPECT_NEAR(static_cast<double>(counts[1]) / counts[0], 3.0, 0.4);
    Vector p = mesh->random_point_on_face(mesh->faces[1]);
    EXPECT_EQ(p.z, 1);
    // The line x / 3 + y / 2 = 1 is the triangle's long side. The small allowance covers rounding
    // for points close to it.
    EXPECT_LE(p.x / 3 + p.y / 2, 1.0 + 1e-12);
}

TEST(MeshInside, RayParityOfAClosedCube)
{
    auto mesh = inward_cube();
    // The three unequal coordinates keep an axis-parallel ray from this point away from the edges
    // and diagonals of the cube's faces, where counting crossings would be ambiguous.
    EXPECT_EQ(mesh->is_inside(Vector(0.5, 0.4, 0.3)), 1);
    EXPECT_EQ(mesh->is_inside(Vector(2.5, 0.4, 0.3)), 0);
}

}  // namespace
