/*
 * Checks that the shape classes turn their parameters into the expected triangles. A table of
 * shapes runs through one test that builds each, triangulates it and compares counts, extents,
 * zero-area triangles and facing; a second table lists inputs that must be refused with an exact
 * message and no output. Further tests pin single vertices to their formulas, the extrusion's
 * axes, scale and rotation, and the copying of a shape into a mesh. Shapes hold no geometry until
 * triangulate runs, so translate and add_to_mesh come after it. Segment counts are static members
 * shared by the whole program, and a test that changes one has to restore it.
 */
#include "geom/Mesh.h"
#include "geom/MyBox.h"
#include "geom/MyCone.h"
#include "geom/MyCylinder.h"
#include "geom/MyExtrusion.h"
#include "geom/MyGrid.h"
#include "geom/MySphere.h"
#include "math/Matrix.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <utility>

namespace {

constexpr double kTol = 1e-12;

void expect_near(const Vector& got, const Vector& want, double tol = kTol)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The cross product is left unnormalised: its length is twice the triangle's area, so a value near
// zero marks a degenerate face. Its direction follows the vertex order by the right-hand rule.
Vector face_normal(const MyShape& s, const Face& f)
{
    const Vector& a = s.vertices[f.vertex_indices[0]].position;
    const Vector& b = s.vertices[f.vertex_indices[1]].position;
    const Vector& c = s.vertices[f.vertex_indices[2]].position;
    return (b - a).cross(c - a);
}

// Dividing by 3 is right for triangles only; the shape test asserts three indices before it calls
// this.
Vector face_centroid(const MyShape& s, const Face& f)
{
    Vector sum(0, 0, 0);
    for (int i : f.vertex_indices)
        sum = sum + s.vertices[i].position;
    return sum / 3;
}

// The VRML default: a 2 x 2 square in the section plane, repeating its first point.
std::vector<Vector> square_section()
{
    // The section's x and y become the shape's X and Z when the spine runs along +y, so (1, -1, 0)
    // ends up at (1, 0, -1) on the first layer.
    return {Vector(1, 1, 0), Vector(1, -1, 0), Vector(-1, -1, 0), Vector(-1, 1, 0), Vector(1, 1, 0)};
}

std::unique_ptr<MyExtrusion> extrusion(std::vector<Vector> section, std::vector<Vector> spine)
{
    auto e = std::make_unique<MyExtrusion>();
    e->cross_section = std::move(section);
    e->spine = std::move(spine);
    return e;
}

// The differing spacings, 1 in x and 2 in z, expose swapped axes. Heights run along x first, then
// z, and their number is not checked here, which lets the refusal cases pass too few.
std::unique_ptr<MyGrid> grid(int nx, int nz, std::vector<double> heights)
{
    auto g = std::make_unique<MyGrid>();
    g->x_dimension = nx;
    g->z_dimension = nz;
    g->x_spacing = 1;
    g->z_spacing = 2;
    g->heights = std::move(heights);
    return g;
}

struct ShapeCase {
    const char* name;
    // A factory rather than a finished shape: each run builds its own object, so nothing
    // triangulated in one test is carried into another.
    std::function<std::unique_ptr<MyShape>()> make;
    size_t nr_vertices;
    size_t nr_faces;
    Vector min, max;
    // Triangles of area 0 (up to rounding).
    int nr_degenerate;
    // +1: every other triangle faces away from the origin-side centre, -1:
    // toward it, 0: not checked.
    int winding;
    Vector centre;
};

// Ten segments step by 36 degrees. The rim meets x at exactly -1 and 1, but the nearest it comes
// to the z axis is 72 degrees, so z stops at about 0.951 instead of 1.
const double kSin72 = std::sin(kTwoPi * 2 / 10);  // cylinder and cone rim at N = 10
// The sphere's longitudes step by 12 degrees from a quarter turn. They meet the z axis exactly and
// stop at 84 degrees toward x, hence about 0.995 there.
const double kSin84 = std::sin(kTwoPi * 7 / 30);  // widest sphere point along x at N = 30

// Counts follow from unshared corners: the sphere has 30 x 30 quads, so 3600 vertices and 1800
// triangles, of which 30 at each pole collapse. A full cylinder segment has 4 side and 2 x 3 cap
// vertices, times 10 makes 100. Extrusions share vertices by layer: a third spine point adds 5
// vertices and 8 triangles. The 3 x 2 grid has two cells of two triangles, and a single row has no
// cells.
const ShapeCase kShapes[] = {
    {"Box", [] { return std::make_unique<MyBox>(Vector(2, 4, 6)); }, 8, 12,
     Vector(-1, -2, -3), Vector(1, 2, 3), 0, 1, Vector(0, 0, 0)},
    {"Sphere", [] { return std::make_unique<MySphere>(1.0); }, 3600, 1800,
     Vector(-kSin84, -1, -1), Vector(kSin84, 1, 1), 60, -1, Vector(0, 0, 0)},
    {"CylinderAllParts", [] { return std::make_unique<MyCylinder>(1.0, 2.0, 1, 1, 1); }, 100, 40,
     Vector(-1, -1, -kSin72), Vector(1, 1, kSin72), 0, 1, Vector(0, 0, 0)},
    {"CylinderCapsOnly", [] { return std::make_unique<MyCylinder>(1.0, 2.0, 1, 1, 0); }, 60, 20,
     Vector(-1, -1, -kSin72), Vector(1, 1, kSin72), 0, 1, Vector(0, 0, 0)},
    {"CylinderSideOnly", [] { return std::make_unique<MyCylinder>(1.0, 2.0, 0, 0, 1); }, 40, 20,
     Vector(-1, -1, -kSin72), Vector(1, 1, kSin72), 0, 1, Vector(0, 0, 0)},
    {"ConeIgnoresItsFlags", [] { return std::make_unique<MyCone>(1.0, 2.0, 0, 0); }, 60, 20,
     Vector(-1, -1, -kSin72), Vector(1, 1, kSin72), 0, 1, Vector(0, -0.5, 0)},
    {"DefaultExtrusion", [] { return extrusion(square_section(), {Vector(0, 0, 0), Vector(0, 1, 0)}); },
     10, 14, Vector(-1, 0, -1), Vector(1, 1, 1), 2, 1, Vector(0, 0.5, 0)},
    {"ExtrusionThreeCollinearPoints",
     [] { return extrusion(square_section(), {Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 2, 0)}); },
     15, 22, Vector(-1, 0, -1), Vector(1, 2, 1), 2, 1, Vector(0, 1, 0)},
    {"ExtrusionOpenSection",
     [] {
         // Here the first point is not repeated at the end, so a layer has four vertices instead
         // of five. Its winding entry is 0, which leaves the facing of these triangles unchecked.
         return extrusion({Vector(1, 1, 0), Vector(1, -1, 0), Vector(-1, -1, 0), Vector(-1, 1, 0)},
                          {Vector(0, 0, 0), Vector(0, 1, 0)});
     },
     8, 12, Vector(-1, 0, -1), Vector(1, 1, 1), 2, 0, Vector(0, 0, 0)},
    {"Grid3x2", [] { return grid(3, 2, {0, 1, 2, 3, 4, 5}); }, 6, 4,
     Vector(0, 0, 0), Vector(2, 5, 2), 0, 0, Vector(0, 0, 0)},
    {"GridOneRowHasNoFaces", [] { return grid(3, 1, {7, 8, 9}); }, 3, 0,
     Vector(0, 7, 0), Vector(2, 9, 0), 0, 0, Vector(0, 0, 0)},
};

// GoogleTest finds this overload by argument type and uses it in failure output, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, CountsExtentsAndWinding)
{
    const ShapeCase& c = GetParam();
    std::unique_ptr<MyShape> s = c.make();
    s->triangulate(0);
    // These have to be fatal checks: the code below reads vertex 0 and would go on with wrong data
    // if the counts were off.
    ASSERT_EQ(s->vertices.size(), c.nr_vertices);
    ASSERT_EQ(s->faces.size(), c.nr_faces);

    // The bounds start from the first vertex, not from zero. The one-row grid has heights from 7
    // to 9, and a start at zero would report a minimum of 0.
    Vector lo = s->vertices[0].position, hi = lo;
    for (auto v : std::as_const(s->vertices)) {
        lo.set(std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z));
        hi.set(std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z));
    }
    expect_near(lo, c.min);
    expect_near(hi, c.max);

    int degenerate = 0;
    for (const Face& f : s->faces) {
        ASSERT_EQ(f.nr_vertices(), 3);
        // Indices are range-checked before face_normal and face_centroid use them, so a bad index
        // ends the test instead of reading outside the list.
        for (int i : f.vertex_indices)
            ASSERT_TRUE(i >= 0 && static_cast<size_t>(i) < s->vertices.size());
        Vector n = face_normal(*s, f);
        // A triangle without area has no usable direction, so it is counted and skipped before the
        // winding check. The small threshold absorbs rounding in sines and cosines, as at the
        // sphere's poles.
        if (n.length() < 1e-9) {
            degenerate++;
            continue;
        }
        // The normal is compared with the direction from the centre to the triangle. For the
        // sphere the dot product is negative, and multiplying by its winding of -1 makes it
        // positive, so one comparison serves both orientations.
        if (c.winding != 0) {
            EXPECT_GT(c.winding * n.dot(face_centroid(*s, f) - c.centre), 0) << "face " << f;
        }
    }
    EXPECT_EQ(degenerate, c.nr_degenerate);
}

INSTANTIATE_TEST_SUITE_P(Tessellators, ShapeTest, testing::ValuesIn(kShapes), CaseName());

TEST(TessellatorTest, VerticesFollowTheirFormulas)
{
    MySphere sphere(2.0);
    sphere.triangulate(0);
    // Band 4, segment 7: the quad's second corner is P(phi0, theta1).
    const int n = MySphere::complexity;
    // Angles are measured from the +y pole for theta and around y for phi. With 30 segments,
    // theta1 is 30 degrees and phi0 is 84 + 90 degrees; the vertex index is 4 * (4 * 30 + 7) + 1 =
    // 509.
    double theta1 = kPi * 5 / n, phi0 = kTwoPi * 7 / n + kHalfPi;
    expect_near(sphere.vertices[4 * (4 * n + 7) + 1].position,
                Vector(2 * std::cos(phi0) * std::sin(theta1), 2 * std::cos(theta1),
                       2 * std::sin(phi0) * std::sin(theta1)));

    // Segment 3 of a full cylinder: side quad T0 T1 B0 B1, bottom fan, top fan.
    MyCylinder cylinder(0.5, 3.0, 1, 1, 1);
    cylinder.triangulate(0);
    double a0 = kTwoPi * 3 / 10, a1 = kTwoPi * 4 / 10;
    // A segment takes ten vertices when all the parts are present: offsets 0 to 3 for the side, 4
    // to 6 for the bottom fan and 7 to 9 for the top. Leaving out a part would shift these
    // offsets.
    const int seg = 3 * 10;
    expect_near(cylinder.vertices[seg + 1].position, Vector(0.5 * std::cos(a1), 1.5, 0.5 * std::sin(a1)));
    expect_near(cylinder.vertices[seg + 2].position, Vector(0.5 * std::cos(a0), -1.5, 0.5 * std::sin(a0)));
    expect_near(cylinder.vertices[seg + 4].position, Vector(0, -1.5, 0));
    expect_near(cylinder.vertices[seg + 9].position, Vector(0.5 * std::cos(a0), 1.5, 0.5 * std::sin(a0)));

    // Segment 2 of a cone: side (apex, R(a1), R(a0)), then the base.
    MyCone cone(3.0, 4.0, 1, 1);
    cone.triangulate(0);
    // Cone segments take six vertices, so segment 2 starts at 12 with the apex, half the height
    // above the origin.
    expect_near(cone.vertices[12].position, Vector(0, 2, 0));
    expect_near(cone.vertices[13].position, Vector(3 * std::cos(kTwoPi * 3 / 10), -2, 3 * std::sin(kTwoPi * 3 / 10)));

    std::unique_ptr<MyGrid> g = grid(3, 2, {0, 1, 2, 3, 4, 5});
    g->triangulate(0);
    // Vertex 5 is column 2 of row 1, since 1 * 3 + 2 = 5. Its position is column times x spacing,
    // the sixth height, and row times z spacing.
    expect_near(g->vertices[5].position, Vector(2, 5, 2));
    EXPECT_EQ(g->faces[1].vertex_indices, (std::vector<int>{0, 4, 1}));
}

// A full cylinder has four triangles per segment: 40 at the default of 10, 12 at 3 and none at 0.
// The first shape keeps its 40 although the setting changes afterwards.
TEST(TessellatorTest, ComplexityIsReadAtEveryTriangulate)
{
    MyCylinder before(1, 1, 1, 1, 1);
    before.triangulate(0);
    // The setting is static, so the old value is put back before the results are checked. Other
    // tests rely on the default of 10.
    int saved = MyCylinder::complexity;
    MyCylinder::complexity = 3;
    MyCylinder after(1, 1, 1, 1, 1);
    after.triangulate(0);
    MyCylinder::complexity = 0;
    MyCylinder none(1, 1, 1, 1, 1);
    none.triangulate(0);
    MyCylinder::complexity = saved;
    EXPECT_EQ(before.faces.size(), 40u);
    EXPECT_EQ(after.faces.size(), 12u);
    EXPECT_EQ(none.faces.size(), 0u);
}

TEST(TessellatorTest, AddToMeshOffsetsTransformsAndTagsEveryFace)
{
    Mesh mesh("m");
    // Filling the mesh first makes the offset visible: with 100 vertices present, the box's face
    // (0, 3, 1) has to arrive as (100, 103, 101).
    for (int i = 0; i < 100; i++)
        mesh.add_vertex(Vertex(0, 0, 0));
    MyBox box(Vector(2, 2, 2));
    box.triangulate(0);
    // The shape's own move and the matrix add up: corner (-1, -1, -1) goes to (-1, -1, 9) and
    // then, by (1, 2, 3), to (0, 1, 12).
    box.translate(Vector(0, 0, 10));
    Matrix m(4);
    m.set_translation(1, 2, 3);
    // The last three arguments come back on the faces as def_group 4, top_node 5 and depth 6.
    // Distinct numbers make a swap show.
    box.add_to_mesh(&mesh, &m, 7, 8, 4, 5, 6);

    ASSERT_EQ(mesh.vertices.size(), 108u);
    ASSERT_EQ(mesh.faces.size(), 12u);
    expect_near(mesh.vertices[100].position, Vector(0, 1, 12));
    expect_near(mesh.vertices[106].position, Vector(2, 3, 14));
    EXPECT_EQ(mesh.faces[0].vertex_indices, (std::vector<int>{100, 103, 101}));
    for (const Face& f : mesh.faces) {
        EXPECT_EQ(f.def_group, 4);
        EXPECT_EQ(f.top_node, 5);
        EXPECT_EQ(f.depth, 6);
        EXPECT_EQ(f.material, 0);
        EXPECT_EQ(f.removed, 0);
    }
    // The shape keeps its own records for the next copy.
    EXPECT_EQ(box.vertices.size(), 8u);
}

// Each extruded layer of the section (1, 0), (0, 1) shows the layer's X and Z axes.
TEST(ExtrusionTest, StraightLeadingPointsTakeTheAxesOfTheFirstBend)
{
    // The spine first bends at its third point. The two points before it lie on a straight line,
    // which fixes Y but not the turn around it, so they borrow Z = (0, 0, -1) from the bend. With
    // two section points, layer k owns vertices 2k and 2k + 1.
    auto e = extrusion({Vector(1, 0, 0), Vector(0, 1, 0)},
                       {Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 2, 0), Vector(1, 3, 0)});
    e->triangulate(0);
    ASSERT_EQ(e->vertices.size(), 8u);
    expect_near(e->vertices[0].position, Vector(-1, 0, 0));
    expect_near(e->vertices[1].position, Vector(0, 0, -1));
    expect_near(e->vertices[2].position, Vector(-1, 1, 0));
    expect_near(e->vertices[3].position, Vector(0, 1, -1));
    // At the bend Y runs from the previous to the next spine point, (1, 2, 0) / sqrt(5). X is
    // perpendicular to it, (-2, 1, 0) / sqrt(5), and is added to the spine point (0, 2, 0).
    const double r5 = std::sqrt(5.0);
    expect_near(e->vertices[4].position, Vector(-2 / r5, 2 + 1 / r5, 0));
    expect_near(e->vertices[5].position, Vector(0, 2, -1));
}

TEST(ExtrusionTest, ScaleAndOrientation)
{
    const std::vector<Vector> spine = {Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 2, 0)};

    auto one_scale = extrusion(square_section(), spine);
    // A single entry applies to the whole spine. Its second number scales the section's y, which
    // ends up along z, so the loop expects 2 in x and 0.5 in z on all layers.
    one_scale->scale = {Vector(2, 0.5, 0)};
    one_scale->triangulate(0);
    for (auto v : std::as_const(one_scale->vertices)) {
        EXPECT_DOUBLE_EQ(std::abs(v.position.x), 2);
        EXPECT_DOUBLE_EQ(std::abs(v.position.z), 0.5);
    }

    // Fewer entries than spine points: the last one repeats.
    auto short_scale = extrusion(square_section(), spine);
    short_scale->scale = {Vector(1, 1, 0), Vector(3, 3, 0)};
    short_scale->triangulate(0);
    // Layers hold five vertices, so 5 and 10 are the first corner on layers 1 and 2. Both use the
    // last entry, (3, 3), which turns corner (1, 1) into 3 and 3.
    expect_near(short_scale->vertices[5].position, Vector(3, 1, 3));
    expect_near(short_scale->vertices[10].position, Vector(3, 2, 3));

    // A quarter turn about +y, counter-clockwise: (1, 0, 1) goes to (1, 0, -1).
    auto turned = extrusion(square_section(), spine);
    // One axis and one angle also serve the whole spine, which is why a corner of the first layer
    // and one of the last are checked.
    turned->orientation_axes = {Vector(0, 1, 0)};
    turned->orientation_angles = {kHalfPi};
    turned->triangulate(0);
    expect_near(turned->vertices[0].position, Vector(1, 0, -1));
    expect_near(turned->vertices[10].position, Vector(1, 2, -1));

    auto unturned = extrusion(square_section(), spine);
    unturned->orientation_axes = {Vector(1, 0, 0)};
    // A zero angle must leave the section as it was; vertex 1 is the section's second corner, (1,
    // -1), in its plain place.
    unturned->orientation_angles = {0};
    unturned->triangulate(0);
    expect_near(unturned->vertices[1].position, Vector(1, 0, -1));
}

struct RefusalCase {
    const char* name;
    std::function<std::unique_ptr<MyShape>()> make;
    // Compared with the entire captured output, so any extra print or changed spacing fails the
    // case.
    const char* message;
};

// 65536 x 32768 is 2147483648, one more than a 32-bit int can hold. That grid also has only one
// height, and the expected message shows that the size is checked before the heights are counted.
const RefusalCase kRefusals[] = {
    {"PlainShape", [] { return std::make_unique<MyShape>(); }, "Error: calling MyShape::triangulate\n"},
    {"EmptySpine", [] { return extrusion(square_section(), {}); },
     "MyExtrusion::triangulate: empty spine or crossSection, returning\n"},
    {"EmptySection", [] { return extrusion({}, {Vector(0, 0, 0), Vector(0, 1, 0)}); },
     "MyExtrusion::triangulate: empty spine or crossSection, returning\n"},
    {"OnePointSpine", [] { return extrusion(square_section(), {Vector(0, 0, 0)}); },
     "MyExtrusion::triangulate error: a spine of 1 and a crossSection of 5 points, at least 2 of each are "
     "needed, returning\n"},
    {"OnePointSection", [] { return extrusion({Vector(1, 1, 0)}, {Vector(0, 0, 0), Vector(0, 1, 0)}); },
     "MyExtrusion::triangulate error: a spine of 2 and a crossSection of 1 points, at least 2 of each are "
     "needed, returning\n"},
    {"GridShortOfHeights", [] { return grid(3, 2, {0, 1, 2, 3, 4}); },
     "MyGrid::triangulate error: a grid of 3 x 2 points needs 6 heights, 5 given\n"},
    {"GridPastTheIntRange", [] { return grid(65536, 32768, {1}); },
     "MyGrid::triangulate error: a grid of 65536 x 32768 points is too large\n"},
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, PrintsItsMessageAndAddsNothing)
{
    std::unique_ptr<MyShape> s = GetParam().make();
    // Capture starts after the shape is built, so only what triangulate prints is compared.
    testing::internal::CaptureStdout();
    s->triangulate(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().message);
    EXPECT_TRUE(s->vertices.empty());
    EXPECT_TRUE(s->faces.empty());
}

INSTANTIATE_TEST_SUITE_P(Tessellators, RefusalTest, testing::ValuesIn(kRefusals), CaseName());

TEST(TessellatorTest, TranslateMovesEveryVertexAndEmptyShapesStayEmpty)
{
    MyShape empty;
    empty.translate(Vector(1, 1, 1));
    EXPECT_TRUE(empty.vertices.empty());

    MySphere sphere(1.0);
    sphere.triangulate(0);
    // This has to be a copy taken before the move, since the comparison needs the old position.
    Vector first = sphere.vertices[0].position;
    sphere.translate(Vector(1, -2, 3));
    expect_near(sphere.vertices[0].position, first + Vector(1, -2, 3));
}

}  // namespace
