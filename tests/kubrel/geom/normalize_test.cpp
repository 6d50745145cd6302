/*
 * Pins down the numbers behind bounding boxes, normalization and the simple transforms of a mesh.
 * The fixtures build a mesh from a few points or from triangles of chosen area, and the box is
 * computed before normalizing because normalize works from the stored box and not from the current
 * positions. That box, its centre and the vertex flags are the state the operations share, so the
 * tests check which of them a call changes and which it leaves alone.
 */
#include "geom/Mesh.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

void expect_vector(const Vector& v, double x, double y, double z)
{
    // The tolerance absorbs rounding, since results such as 0.025 + 0.95 * 0.5 are not exact in
    // binary.
    EXPECT_NEAR(v.x, x, 1e-12);
    EXPECT_NEAR(v.y, y, 1e-12);
    EXPECT_NEAR(v.z, z, 1e-12);
}

// A mesh of one face over the given points, its box computed.
struct BoxMesh {
    Mesh mesh{"box"};

    BoxMesh(std::initializer_list<Vector> points)
    {
        Face f;
        // Passing the index returned by add_vertex straight on makes the face visit the points in
        // the order given.
        for (const Vector& p : points)
            f.vertex_indices.push_back(mesh.add_vertex(Vertex(p)));
        mesh.add_face(std::move(f));
        // The argument 0 leaves large faces in place. Normalizing needs this box, so it is ready
        // once the constructor ends.
        mesh.compute_bounding_box(0);
    }
};

double quiet_normalize(Mesh& mesh, int center, double fill, std::string* printed = nullptr)
{
    testing::internal::CaptureStdout();
    // The scale factor is the return value, and the text is handed over only to callers that ask
    // for it.
    double s = mesh.normalize(center, fill);
    std::string text = testing::internal::GetCapturedStdout();
    if (printed)
        *printed = text;
    return s;
}

TEST(NormalizeTest, ScalesTheLongestSideToOneFromTheMinimumCorner)
{
    BoxMesh box{Vector(1, 2, 3), Vector(3, 3, 4)};
    std::string printed;
    // The sides are 2, 1 and 1, so the scale is 1 / 2. The far corner moves to (2, 1, 1) and
    // shrinks to (1, 0.5, 0.5).
    EXPECT_EQ(quiet_normalize(box.mesh, 0, 1.0, &printed), 0.5);
    EXPECT_EQ(printed,
              "  bounding box: [1, 2, 3, 1] - [3, 3, 4, 1]\n"
              "Longest length: 2\n"
              "  normalization transform:\n"
              "  (1) translate [-1, -2, -3, 1], (2) scale 0.5, (3) translate [0, 0, 0]\n");
    expect_vector(box.mesh.vertices[0].position, 0, 0, 0);
    expect_vector(box.mesh.vertices[1].position, 1, 0.5, 0.5);

    // The stored box stays the one from before; the centre moves to the cube's.
    Vector lo(0, 0, 0), hi(0, 0, 0);
    box.mesh.get_bounding_box(lo, hi);
    // Normalizing a second time would start from these old limits, so the box must be recomputed
    // first if the new extent is meant.
    expect_vector(lo, 1, 2, 3);
    expect_vector(hi, 3, 3, 4);
    expect_vector(box.mesh.bbox_center, 0.5, 0.5, 0.5);
    // Face geometry is computed on the way.
    expect_vector(box.mesh.faces[0].center, 0.5, 0.25, 0.25);
    expect_vector(box.mesh.centroid, 0.5, 0.25, 0.25);
}

TEST(NormalizeTest, CentredVariantCentresTheBox)
{
    BoxMesh box{Vector(1, 2, 3), Vector(3, 3, 4)};
    std::string printed;
    EXPECT_EQ(quiet_normalize(box.mesh, 1, 1.0, &printed), 0.5);
    EXPECT_NE(printed.find("  (1) translate [-2, -2.5, -3.5, 1], (2) scale 0.5, (3) translate [0.5, 0.5, 0.5]\n"),
              std::string::npos);
    // The box centre (2, 2.5, 3.5) goes to the middle of the unit cube: (1 - 2) * 0.5 + 0.5 = 0
    // for x and (2 - 2.5) * 0.5 + 0.5 = 0.25 for y.
    expect_vector(box.mesh.vertices[0].position, 0, 0.25, 0.25);
    expect_vector(box.mesh.vertices[1].position, 1, 0.75, 0.75);
    // The stored transform maps the model's points the same way.
    expect_vector(box.mesh.normalization_transform * Vector(3, 3, 4), 1, 0.75, 0.75);
}

TEST(NormalizeTest, FillLeavesAMargin)
{
    BoxMesh cube{Vector(0, 0, 0), Vector(1, 1, 1)};
    std::string printed;
    // A fill of 0.95 leaves 0.05 over, split into 0.025 on either side. The far corner ends at 1 *
    // 0.95 + 0.025 = 0.975.
    EXPECT_DOUBLE_EQ(quiet_normalize(cube.mesh, 0, 0.95, &printed), 0.95);
    EXPECT_NE(printed.find("(3) translate [0.025, 0.025, 0.025]\n"), std::string::npos);
    expect_vector(cube.mesh.vertices[1].position, 0.975, 0.975, 0.975);
}

TEST(NormalizeTest, DegenerateBoxes)
{
    BoxMesh flat{Vector(0, 0, 7), Vector(4, 2, 7)};
    // One side of length zero does no harm: the longest side, 4, sets the scale.
    EXPECT_EQ(quiet_normalize(flat.mesh, 0, 1.0), 0.25);

    BoxMesh point{Vector(1, 1, 1)};
    // With no extent there is nothing to divide by, and the scale is the largest finite double
    // rather than infinity.
    EXPECT_EQ(quiet_normalize(point.mesh, 0, 1.0), std::numeric_limits<double>::max());

    BoxMesh not_a_number{Vector(0, 0, 0)};
    double nan = std::numeric_limits<double>::quiet_NaN();
    // Replaces the computed box with NaN limits, which end in the same scale as a box without
    // extent.
    not_a_number.mesh.set_bounding_box(Vector(nan, nan, nan), Vector(nan, nan, nan));
    EXPECT_EQ(quiet_normalize(not_a_number.mesh, 0, 1.0), std::numeric_limits<double>::max());
}

TEST(NormalizeTest, WithoutMarginStartsAtTheOrigin)
{
    BoxMesh box{Vector(1, 2, 3), Vector(3, 3, 4)};
    // A value that no step here would produce: finding it unchanged afterwards shows that this
    // variant leaves the centre alone, unlike normalize.
    box.mesh.bbox_center = Vector(7, 7, 7);
    testing::internal::CaptureStdout();
    EXPECT_EQ(box.mesh.normalize_without_margin(), 0.5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Mesh::normalize_without_margin\n"
              "  bounding box: [1, 2, 3, 1] - [3, 3, 4, 1]\n"
              "  normalization transform without margin:\n"
              "  (1) translate [-1, -2, -3, 1], (2) scale 0.5\n");
    expect_vector(box.mesh.vertices[1].position, 1, 0.5, 0.5);
    expect_vector(box.mesh.bbox_center, 7, 7, 7);
}

TEST(BoundingBoxTest, SetBoundingBoxSetsCentre)
{
    Mesh mesh("m");
    mesh.set_bounding_box(Vector(0, 0, 0), Vector(2, 4, 6));
    expect_vector(mesh.bbox_center, 1, 2, 3);
}

TEST(BoundingBoxTest, FlaggedVerticesAreLeftOut)
{
    BoxMesh box{Vector(0, 0, 0), Vector(1, 2, 3), Vector(-5, 9, 9)};
    // The flag alone decides. The face still refers to this vertex, yet its coordinates do not
    // widen the box.
    box.mesh.vertices[2].flag = 1;
    EXPECT_EQ(box.mesh.compute_bounding_box(0), 1);
    expect_vector(box.mesh.bmin, 0, 0, 0);
    expect_vector(box.mesh.bmax, 1, 2, 3);
    expect_vector(box.mesh.bbox_center, 0.5, 1, 1.5);
}

TEST(BoundingBoxTest, NoUsableVertexGivesTheFallbackBox)
{
    BoxMesh box{Vector(0, 0, 0)};
    box.mesh.vertices[0].flag = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(box.mesh.compute_bounding_box(0), 0);
    // With no vertex counted the limits keep their inverted start values. The axes are repaired in
    // turn to -1 and 1, and each message shows the state before its repair, so the first one has
    // no repaired axis and the third has two.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: bmin/bmax out of range: bmin: [1.79769e+308, 1.79769e+308, 1.79769e+308, 1], "
              "bmax: [-1.79769e+308, -1.79769e+308, -1.79769e+308, 1]\n"
              "Error: bmin/bmax out of range: bmin: [-1, 1.79769e+308, 1.79769e+308, 1], "
              "bmax: [1, -1.79769e+308, -1.79769e+308, 1]\n"
              "Error: bmin/bmax out of range: bmin: [-1, -1, 1.79769e+308, 1], "
              "bmax: [1, 1, -1.79769e+308, 1]\n"
              "Error computing bounding box\n");
    expect_vector(box.mesh.bmin, -1, -1, -1);
    expect_vector(box.mesh.bmax, 1, 1, 1);
}

TEST(BoundingBoxTest, OutOfRangeAxisFallsBackAlone)
{
    BoxMesh box{Vector(0, 0, 0), Vector(2e12, 2, 3)};
    testing::internal::CaptureStdout();
    EXPECT_EQ(box.mesh.compute_bounding_box(0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: bmin/bmax out of range: bmin: [0, 0, 0, 1], bmax: [2e+12, 2, 3, 1]\n");
    // Only x is replaced by -1 to 1. The result is still 1 because y and z kept usable limits.
    expect_vector(box.mesh.bmin, -1, 0, 0);
    expect_vector(box.mesh.bmax, 1, 2, 3);
}

// A mesh of right triangles with the given areas, each on vertices of its own.
struct AreaMesh {
    Mesh mesh{"areas"};

    AreaMesh(std::initializer_list<double> areas)
    {
        double x = 0;
        for (double a : areas) {
            int v0 = mesh.add_vertex(Vertex(x, 0, 0));
            int v1 = mesh.add_vertex(Vertex(x + 1, 0, 0));
            // Legs of length 1 and 2 * a give the area a.
            int v2 = mesh.add_vertex(Vertex(x, 2 * a, 0));
            mesh.add_triangle(v0, v1, v2);
            // The step exceeds the triangles' width of 1, so no two of them overlap and the box
            // shows which ones were counted.
            x += 10;
        }
    }
};

struct LargestCase {
    const char* name;
    std::initializer_list<double> areas;
    int result;
    // The expected face numbers of the largest and second largest, or -7 where the call must leave
    // the output untouched.
    int out0, out1;
    const char* printed;
};

TEST(BoundingBoxTest, TwoLargestAreTooLarge)
{
    // The ratios compare areas in descending order. For 1, 2, 3 they are 2 / 1 = 2 and 3 / 2 =
    // 1.5, and nothing is reported. With one huge face 1000 / 1 decides and both outputs name face
    // 0. With two, 400 / 1 already decides, so the second ratio is not printed.
    const LargestCase cases[] = {
        {"ordinary", {1, 2, 3}, 0, 2, 1,
         "Mesh::two_largest_are_too_large\nratio 3 to 2: 2\nratio 2 to 1: 1.5\n"},
        {"one huge", {1000, 1, 1}, 1, 0, 0,
         "Mesh::two_largest_are_too_large\nratio 3 to 2: 1\nratio 2 to 1: 1000\n"},
        {"two huge", {500, 400, 1}, 1, 0, 1, "Mesh::two_largest_are_too_large\nratio 3 to 2: 400\n"},
        {"too few", {1, 2}, 0, -7, -7, "Mesh::two_largest_are_too_large\n  only 2 faces\n"},
    };
    for (const LargestCase& c : cases) {
        AreaMesh m(c.areas);
        int out[2] = {-7, -7};
        testing::internal::CaptureStdout();
        EXPECT_EQ(m.mesh.two_largest_are_too_large(out), c.result) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.name;
        EXPECT_EQ(out[0], c.out0) << c.name;
        EXPECT_EQ(out[1], c.out1) << c.name;
    }
}

TEST(BoundingBoxTest, DroppingTheLargestFaceRemovesItAndItsVertices)
{
    AreaMesh m{1000, 1, 1};
    testing::internal::CaptureStdout();
    // The argument 1 asks for oversized faces to be dropped before the box is taken.
    EXPECT_EQ(m.mesh.compute_bounding_box(1), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.mesh.faces[0].removed, 1);
    // Flagging the dropped face's vertices is what keeps them out of the box; otherwise y would
    // reach 2000.
    EXPECT_EQ(m.mesh.vertices[2].flag, 1);
    EXPECT_EQ(m.mesh.get_nr_faces(), 2);
    expect_vector(m.mesh.bmin, 10, 0, 0);
    // The remaining triangles start at x 10 and 20 with width 1 and height 2, hence 21 and 2.
    expect_vector(m.mesh.bmax, 21, 2, 0);
}

TEST(TransformTest, QuarterTurnsAndFlips)
{
    Mesh mesh("m");
    Vertex added(1, 2, 3);
    added.normal = Vector(1, 0, 0);
    mesh.add_vertex(added);
    // This is a view of the stored vertex and not a copy: the checks below see the changes made by
    // later calls on the mesh.
    const auto v = mesh.vertices[0];
    testing::internal::CaptureStdout();
    mesh.rot_xy();
    // A quarter turn maps (x, y) to (y, -x), and the normal turns with the position. Three more
    // turns restore the start.
    expect_vector(v.position, 2, -1, 3);
    expect_vector(v.normal, 0, -1, 0);
    for (int i = 0; i < 3; i++)
        mesh.rot_xy();
    expect_vector(v.position, 1, 2, 3);
    mesh.rot_yz();
    // Here (y, z) becomes (-z, y), while the two flips that follow simply swap their coordinates
    // without a change of sign.
    expect_vector(v.position, 1, -3, 2);
    mesh.flip_x_y();
    expect_vector(v.position, -3, 1, 2);
    mesh.flip_y_z();
    expect_vector(v.position, -3, 2, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Mesh::rot_xy\nMesh::rot_xy\nMesh::rot_xy\nMesh::rot_xy\nMesh::rot_yz\n"
              "Mesh::flip_x_y\nMesh::flip_y_z\n");
}

TEST(TransformTest, FlipYMirrorsAndNormalizesWithTheStoredBox)
{
    BoxMesh box{Vector(0, 0.25, 0), Vector(1, 0.5, 0)};
    box.mesh.vertices[0].normal = Vector(0, 1, 0);
    testing::internal::CaptureStdout();
    box.mesh.flip_y();
    std::string printed = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text.
    EXPECT_EQ(printed.rfind("Mesh::flip_y\n  bounding box: [0, 0.25, 0, 1] - [1, 0.5, 0, 1]\n", 0), 0u);
    // y 0.25 -> 0.75, then the stored box (y from 0.25) maps it by 0.95.
    expect_vector(box.mesh.vertices[0].position, 0.025, 0.025 + 0.95 * 0.5, 0.025);
    expect_vector(box.mesh.vertices[0].normal, 0, -1, 0);
}

TEST(TransformTest, TranslateAndTransformAboutCentre)
{
    BoxMesh box{Vector(0, 0, 0), Vector(2, 0, 0)};
    box.mesh.translate(Vector(1, 1, 1));
    expect_vector(box.mesh.vertices[1].position, 3, 1, 1);

    Matrix half(4);
    half.set_scale(0.5, 0.5, 0.5);
    box.mesh.transform_about_center(half);
    // The centre has moved along with the translation to (2, 1, 1); halving about it takes x from
    // 1 to 1.5 and from 3 to 2.5. With the old centre at x 1 the first vertex would not have
    // moved.
    expect_vector(box.mesh.vertices[0].position, 1.5, 1, 1);
    expect_vector(box.mesh.vertices[1].position, 2.5, 1, 1);
    expect_vector(box.mesh.bbox_center, 2, 1, 1);

    Matrix shift(4);
    shift.set_translation(0, 0, 5);
    box.mesh.transform(shift);
    expect_vector(box.mesh.vertices[0].position, 1.5, 1, 6);
}

}  // namespace
