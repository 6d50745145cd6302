/*
 * Checks the geometry records (vertices, faces, edges and materials) by building tiny fixtures and
 * comparing fields, printed text and computed values. Faces and edges hold only indices, so their
 * geometric queries take the vertex list as an argument, and Points supplies it. Printed text
 * stands in for field-by-field checks where six digits suffice, a 1e-12 tolerance serves computed
 * vectors, and raw bits are compared where the vertex list has to return doubles unchanged. The
 * list tests keep a plain std::vector beside the list, apply the same writes or transforms to both
 * and compare after each step.
 */
#include "geom/Edge.h"
#include "geom/Face.h"
#include "geom/MeshMaterial.h"
#include "geom/Vertex.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The stream's default of six significant digits applies, so 0.1f and 0.1 print alike. Tests that
// need exact values have to go through bits_of instead.
template <typename T>
std::string text_of(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// The vertices of a fixture; the records only borrow the list.
struct Points {
    VertexList list;

    // Positions are appended in the order written, so the first one is index 0 in the faces and
    // edges that use the fixture.
    Points(std::initializer_list<Vector> positions)
    {
        for (const Vector& p : positions)
            list.emplace_back(p);
    }
};

// Only the indices are set. Normal, area, center and plane offset keep their defaults until a test
// assigns them or calls a compute method.
Face face_of(std::initializer_list<int> indices)
{
    Face f;
    f.vertex_indices = indices;
    return f;
}

// Leaves w unchecked. Tests that care about w read it separately or compare the printed text.
void expect_vector(const Vector& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x, x, 1e-12);
    EXPECT_NEAR(v.y, y, 1e-12);
    EXPECT_NEAR(v.z, z, 1e-12);
}

//  3 +---+ 2
//    |   |     the unit square, counter-clockwise seen from +z
//  0 +---+ 1
Points unit_square(double z)
{
    return Points{Vector(0, 0, z), Vector(1, 0, z), Vector(1, 1, z), Vector(0, 1, z)};
}

TEST(VertexTest, ConstructionTranslationAndPrint)
{
    Vertex v(1, 2, 3);
    EXPECT_EQ(text_of(v), "V[[1, 2, 3, 1]]");
    EXPECT_EQ(v.flag, 0);
    expect_vector(v.normal, 0, 0, 0);

    // A w of 0 has to survive both the construction and the translation: (1, 2, 3, 0) moved by (1,
    // 1, 1) prints 0 as its last component, even though a three-argument Vector carries a w of 1.
    Vertex w(Vector(1, 2, 3, 0));
    EXPECT_EQ(w.position.w, 0);
    w.translate(Vector(1, 1, 1));
    EXPECT_EQ(text_of(w), "V[[2, 3, 4, 0]]");
    w.flag = 1;
    EXPECT_EQ(w.clear_flag().flag, 0);
}

// Normals and flags are kept only once one is set: the vertices before and
// after it still read as Vertex() made them, and clear drops them again.
TEST(VertexTest, ListKeepsNormalsAndFlagsOnceOneIsSet)
{
    // The four entries cover different ways in: a whole vertex with a normal, a bare position with
    // w 0, a bare position whose flag is set later through the index, and a whole vertex with flag
    // 2.
    VertexList list;
    Vertex turned(4, 5, 6);
    turned.normal = Vector(0, 1, 0);
    list.push_back(turned);
    list.emplace_back(Vector(1, 2, 3, 0));
    list.emplace_back(Vector(7, 8, 9));
    list[2].flag = 1;
    Vertex flagged(0, 0, 0);
    flagged.flag = 2;
    list.push_back(flagged);

    const std::vector<std::string> expected = {"V[[4, 5, 6, 1]] [0, 1, 0, 1] 0", "V[[1, 2, 3, 0]] [0, 0, 0, 1] 0",
                                               "V[[7, 8, 9, 1]] [0, 0, 0, 1] 1", "V[[0, 0, 0, 1]] [0, 0, 0, 1] 2"};
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        // Building a Vertex from the element gathers position, normal and flag into one record, so
        // a value stored under the wrong index shows up in the combined text.
        const Vertex v(list[i]);
        EXPECT_EQ(text_of(v) + " " + text_of(v.normal) + " " + std::to_string(v.flag), expected[i]) << i;
    }
    // Assigning a whole vertex replaces the normal as well: the (0, 1, 0) stored at index 0 has to
    // give way to the new vertex's zero normal.
    list[0] = Vertex(1, 1, 1);
    EXPECT_EQ(text_of(Vertex(list[0]).normal), "[0, 0, 0, 1]");

    list.clear();
    list.emplace_back(Vector(1, 1, 1));
    EXPECT_EQ(list[0].flag, 0);
    EXPECT_EQ(text_of(Vertex(list[0]).normal), "[0, 0, 0, 1]");
}

// The four components' bits: positions must read back exactly, signed
// zeros and w included.
std::vector<uint64_t> bits_of(const Vector& v)
{
    // Comparing doubles with == would accept 0.0 for -0.0. As integers the two differ in the sign
    // bit, so a lost sign fails the test.
    std::vector<uint64_t> bits;
    for (double c : {v.x, v.y, v.z, v.w}) {
        uint64_t b;
        // Copying the bytes is the well-defined way to see a double as an integer; reading it
        // through a cast pointer would break the aliasing rules.
        std::memcpy(&b, &c, sizeof b);
        bits.push_back(b);
    }
    return bits;
}

// The size check comes first because the loop indexes the list by the expected count. A failed
// ASSERT leaves only this helper, and the calling test carries on.
void expect_positions(const VertexList& list, const std::vector<Vector>& expected)
{
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(bits_of(list[i].position), bits_of(expected[i])) << i << " " << expected[i];
}

// Positions that are exactly floats are held as floats. One that is not,
// written by any path after them, reads back bit for bit, and so does every
// position before it.
TEST(VertexTest, ListReadsBackEveryPositionExactly)
{
    // Each component here is a float widened to double, including the awkward ones: a negative
    // zero, the subnormal 1e-40f and the largest finite float.
    const std::vector<Vector> floats = {Vector(0.5, -2, 0.1f), Vector(-0.0, 1e-40f, FLT_MAX), Vector(1, 3, 0.3f)};
    // These positions stress the float storage in different ways: 0.1 has more digits than a float
    // keeps, w is 0, 1e300 and 2 * FLT_MAX exceed the finite float range, 1e-320 would shrink to
    // zero, and the last holds an infinity.
    const std::vector<Vector> others = {Vector(0.5, -2, 0.1),        Vector(1, 2, 3, 0),    Vector(1e300, 0, 0),
                                        Vector(0, 2.0 * FLT_MAX, 0), Vector(0, 0, 1e-320), Vector(-HUGE_VAL, 3, 0.3f)};
    for (const Vector& other : others) {
        SCOPED_TRACE(text_of(other));
        // Path 0 appends the odd position, path 1 writes through the position of element 1, and
        // path 2 assigns the whole of element 2. A fresh list per path keeps an earlier write from
        // hiding a fault in the next.
        for (int path = 0; path < 3; path++) {
            VertexList list;
            for (const Vector& p : floats)
                list.emplace_back(p);
            std::vector<Vector> expected = floats;
            if (path == 0) {
                list.push_back(Vertex(other));
                expected.push_back(other);
            } else if (path == 1) {
                list[1].position = other;
                expected[1] = other;
            } else {
                list[2] = Vertex(other);
                expected[2] = other;
            }
            expect_positions(list, expected);
            // One more float position goes in after the odd one, to show that the list still
            // accepts appends and that its earlier contents survive them.
            list.emplace_back(floats[0]);
            expected.push_back(floats[0]);
            expect_positions(list, expected);
        }
    }
}

// A transform of the whole list reads as if every position had been
// transformed in turn, also after positions are written or added and after
// more transforms than the list keeps.
TEST(VertexTest, ListTransformsReadAsTransformedPositions)
{
    Matrix fit(4), turn(4);
    // Fractions such as 1 / 2.6 have no exact double, so the products round. Multiplying the
    // matrices together first could change the last bits, which the bitwise comparison would
    // catch.
    fit.set_values(1 / 2.6, 0, 0, 0.3, 0, 1 / 2.6, 0, -0.1, 0, 0, 1 / 2.6, 1 / 3.0, 0, 0, 0, 1);
    turn.set_rotation(Vector(0, 1, 0), 0.3);
    // The first round only transforms. The second also writes and appends between transforms, so
    // that both kinds of use are checked from the same starting positions.
    for (int writes = 0; writes < 2; writes++) {
        SCOPED_TRACE(writes);
        VertexList list;
        std::vector<Vector> expected = {Vector(0.5, -2, 0.1f), Vector(1, 1, 1), Vector(-1.3f, 0, 7)};
        for (const Vector& p : expected)
            list.emplace_back(p);
        // Even steps apply fit and odd steps turn, which makes four fits and three turns. Swapping
        // or dropping a step changes the result.
        for (int t = 0; t < 7; t++) {
            const Matrix& m = t % 2 ? turn : fit;
            list.transform(m);
            for (Vector& p : expected)
                p = m * p;
            expect_positions(list, expected);
            // Two transforms have run by now. The written and the appended position must read back
            // as given, untouched by those two, and then take part in the remaining five.
            if (writes && t == 1) {
                list[0].position = Vector(0.25, 0.5, 1);
                list.emplace_back(Vector(2, 4, 8));
                expected[0] = Vector(0.25, 0.5, 1);
                expected.push_back(Vector(2, 4, 8));
                expect_positions(list, expected);
            }
        }
    }
}

TEST(FaceTest, DefaultsAndPrint)
{
    Face f;
    EXPECT_EQ(f.material, 0);
    EXPECT_EQ(f.removed, 0);
    EXPECT_EQ(f.top_node, 0);
    EXPECT_EQ(f.def_group, 0);
    EXPECT_EQ(text_of(f), "[], E[]");
    f.add_triangle(0, 1, 2);
    EXPECT_EQ(text_of(f), "[0 1 2], E[]");
}

TEST(FaceTest, SquareGeometry)
{
    // The plane offset is minus the dot product of normal and a point on the face: at z = 5 the
    // normal (0, 0, 1) gives -5. The square at z = 0 alone could not show the sign.
    for (double z : {0.0, 5.0}) {
        Points square = unit_square(z);
        Face f = face_of({0, 1, 2, 3});
        f.compute_area(square.list);
        f.compute_center(square.list);
        f.compute_normal(square.list);
        EXPECT_DOUBLE_EQ(f.area, 1);
        expect_vector(f.center, 0.5, 0.5, z);
        expect_vector(f.normal, 0, 0, 1);
        EXPECT_DOUBLE_EQ(f.plane_offset, -z);
    }
}

// The preset normal (0, 0, 2) has length 2 and is kept, so a caller that wants a fresh normal has
// to reset the old one first. The reversed triangle starts from the zero default and yields -z,
// and two indices leave the normal at zero.
TEST(FaceTest, NormalIsComputedOnlyWhileShorterThanOne)
{
    Points square = unit_square(0);
    Face f = face_of({0, 1, 2});
    f.normal = Vector(0, 0, 2);
    f.compute_normal(square.list);
    expect_vector(f.normal, 0, 0, 2);

    Face flipped = face_of({2, 1, 0});
    flipped.compute_normal(square.list);
    expect_vector(flipped.normal, 0, 0, -1);

    Face segment = face_of({0, 1});
    segment.compute_normal(square.list);
    expect_vector(segment.normal, 0, 0, 0);
}

// find_index counts from 1 and returns 0 for a missing value: in {4, 7, 9, 7} the first 7 is at 2.
// replace_index changes only the first match. third_index returns the first index that is neither
// argument, or -1, so the two lookups report absence differently.
TEST(FaceTest, IndexOperations)
{
    Face f = face_of({0, 1, 2, 3});
    f.flip_orientation();
    EXPECT_EQ(f.vertex_indices, (std::vector<int>{3, 2, 1, 0}));
    Face one = face_of({7});
    one.flip_orientation();
    EXPECT_EQ(one.vertex_indices, std::vector<int>{7});

    Face g = face_of({4, 7, 9, 7});
    EXPECT_EQ(g.find_index(7), 2);
    EXPECT_EQ(g.find_index(5), 0);
    EXPECT_EQ(Face().find_index(0), 0);
    g.replace_index(7, 8);
    EXPECT_EQ(g.vertex_indices, (std::vector<int>{4, 8, 9, 7}));
    g.replace_index(5, 6);
    EXPECT_EQ(g.vertex_indices, (std::vector<int>{4, 8, 9, 7}));
    EXPECT_EQ(g.third_index(4, 9), 8);
    EXPECT_EQ(face_of({1, 2, 1}).third_index(1, 2), -1);
}

// Up to four indices live in the face itself, more on the heap; copies and
// moves (a face list that grows moves its faces) keep every index either way.
TEST(FaceTest, IndexListKeepsItsIndicesInlineAndOnTheHeap)
{
    // The counts sit on both sides of the inline limit: 4 is the last that fits in the face and 5
    // the first that does not. 0 covers the empty list and 1000 repeated growth.
    for (int count : {0, 3, 4, 5, 9, 1000}) {
        SCOPED_TRACE(count);
        std::vector<int> expected;
        IndexList list;
        for (int k = 0; k < count; k++) {
            list.push_back(7 * k - 3);
            expected.push_back(7 * k - 3);
        }
        EXPECT_EQ(list, expected);
        IndexList copy(list);
        EXPECT_EQ(copy, expected);
        // Self-assignment must leave the indices intact; freeing the old storage before copying
        // would lose them.
        const IndexList& same = copy;
        copy = same;
        EXPECT_EQ(copy, expected);
        std::vector<Face> faces(1);
        // A moved-from list has to read as empty, so the indices end up with one owner only.
        faces[0].vertex_indices = std::move(copy);
        EXPECT_TRUE(copy.empty());
        for (int grow = 0; grow < 40; grow++)
            faces.emplace_back();  // moves faces[0] each time the list grows
        EXPECT_EQ(faces[0].vertex_indices, expected);
        // The target starts with two inline indices, so assigning has to replace them both when
        // the source is larger and when it is empty.
        IndexList assigned = {1, 2};
        assigned = faces[0].vertex_indices;
        EXPECT_EQ(assigned, expected);
        // After a clear the list stays usable, and none of the old indices may reappear in front
        // of the new one.
        assigned.clear();
        assigned.push_back(5);
        EXPECT_EQ(assigned, std::vector<int>{5});
    }
}

// Indices, normal, plane offset, material and removed carry over, while center, top_node,
// def_group and area fall back to their defaults. Code that copies a face and needs those four has
// to set them again.
TEST(FaceTest, CopyTakesOnlyTheListedFields)
{
    Face f = face_of({0, 1, 2});
    // The default w is 1, so a w of 0 proves that the copy takes the fourth component too.
    f.normal = Vector(0, 0, 1, 0);
    f.plane_offset = 3;
    f.material = 4;
    f.removed = 1;
    f.center = Vector(9, 9, 9);
    f.top_node = 5;
    f.def_group = 6;
    f.area = 7;
    Face copy(f);
    EXPECT_EQ(copy.vertex_indices, f.vertex_indices);
    EXPECT_EQ(copy.normal.w, 0);
    EXPECT_EQ(copy.plane_offset, 3);
    EXPECT_EQ(copy.material, 4);
    EXPECT_EQ(copy.removed, 1);
    expect_vector(copy.center, 0, 0, 0);
    EXPECT_EQ(copy.top_node, 0);
    EXPECT_EQ(copy.def_group, 0);
    EXPECT_EQ(copy.area, 0);
}

TEST(FaceTest, ClearResetsIndicesMaterialRemovedAndNormal)
{
    Face f = face_of({0, 1, 2});
    f.material = 3;
    f.removed = 1;
    f.normal = Vector(1, 0, 0, 0);
    f.clear();
    EXPECT_TRUE(f.vertex_indices.empty());
    EXPECT_EQ(f.material, 0);
    EXPECT_EQ(f.removed, 0);
    expect_vector(f.normal, 0, 0, 0);
    EXPECT_EQ(f.normal.w, 1);
}

// The comparison is strict: the triangle reaches 1 in x and y, so a limit of 1.5 passes and 1 does
// not. A face without vertices has nothing above the limit and counts as below even -10.
TEST(FaceTest, IsBelow)
{
    Points square = unit_square(0);
    EXPECT_EQ(face_of({0, 1, 2}).is_below(1.5, square.list), 1);
    EXPECT_EQ(face_of({0, 1, 2}).is_below(1, square.list), 0);
    EXPECT_EQ(Face().is_below(-10, square.list), 1);
}

struct ContainsCase {
    const char* name;
    Vector point;
    int inside;
};

// Points on an edge or corner count as inside, and z plays no part. A face of two indices contains
// nothing, not even the midpoint of its own segment.
TEST(FaceTest, Contains2dOfConvexSquare)
{
    const ContainsCase cases[] = {
        {"centre", Vector(0.5, 0.5, 0), 1},
        {"on right edge", Vector(1, 0.5, 0), 1},
        {"on corner", Vector(0, 0, 0), 1},
        {"right of square", Vector(2, 0.5, 0), 0},
        {"below square", Vector(0.5, -1, 0), 0},
        {"height ignored", Vector(0.5, 0.5, 9), 1},
    };
    Points square = unit_square(0);
    Face f = face_of({0, 1, 2, 3});
    for (const ContainsCase& c : cases)
        EXPECT_EQ(f.contains_2d(square.list, c.point), c.inside) << c.name;
    EXPECT_EQ(face_of({0, 1}).contains_2d(square.list, Vector(0.5, 0, 0)), 0);
}

struct DistanceCase {
    const char* region;
    Vector point;
    double squared;
};

// The expected values are squared distances to the nearest point of the triangle. From (1, 1, 0)
// that point is (0.5, 0.5, 0), giving 0.25 + 0.25 = 0.5; from (-1, 3, 0) it is corner (0, 1, 0),
// giving 1 + 4 = 5.
TEST(FaceTest, DistanceSquaredInEveryRegion)
{
    //  2
    //  |\      triangle (0,0,0), (1,0,0), (0,1,0): regions 0 to 6 around it
    //  0--1
    const DistanceCase cases[] = {
        {"0 inside, above", Vector(0.25, 0.25, 1), 1},
        {"1 beyond the hypotenuse", Vector(1, 1, 0), 0.5},
        {"2 beyond corner 2", Vector(-1, 3, 0), 5},
        {"3 left of edge 0-2", Vector(-1, 0.5, 0), 1},
        {"4 beyond corner 0", Vector(-1, -1, 0), 2},
        {"5 below edge 0-1", Vector(0.5, -1, 0), 1},
        {"6 beyond corner 1", Vector(3, -1, 0), 5},
        {"on a corner", Vector(1, 0, 0), 0},
    };
    Points triangle{Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)};
    Face f = face_of({0, 1, 2});
    for (const DistanceCase& c : cases)
        EXPECT_NEAR(f.distance_squared(c.point, triangle.list), c.squared, 1e-12) << c.region;
}

TEST(EdgeTest, ConstructionPrintAndQueries)
{
    Edge e(1, 2);
    EXPECT_EQ(text_of(e), "E[1 2]f[-1 -1]");
    EXPECT_EQ(e.spare1, -1);
    EXPECT_EQ(e.spare2, -1);
    EXPECT_EQ(e.connects(2, 1), 1);
    EXPECT_EQ(e.connects(1, 3), 0);
    EXPECT_EQ(e.other_vertex(1), 2);
    EXPECT_EQ(e.other_vertex(2), 1);
    // Asking for the partner of a value the edge does not hold gives the first vertex rather than
    // an error, and other_face does likewise. Callers must pass a value that belongs to the edge.
    EXPECT_EQ(e.other_vertex(7), 1);
    e.face1 = 3;
    e.face2 = 4;
    EXPECT_EQ(e.other_face(3), 4);
    EXPECT_EQ(e.other_face(9), 3);
    e.sk_flag = 1;
    EXPECT_EQ(text_of(e), "SK E[1 2]f[3 4]");
}

TEST(EdgeTest, ReplaceReportsMissingValuesAndMarksSameFaces)
{
    Edge e(1, 2);
    e.face1 = 3;
    e.face2 = 4;
    // Both messages go to standard output. The capture spans the two calls, so their order and
    // exact text are checked together.
    testing::internal::CaptureStdout();
    e.replace_face(7, 8);
    e.replace_vertex(5, 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Edge::replace_face(7, 8) error: my faces are 3 and 4\n"
              "Edge::replace_vertex(5, 6) error: my vertices are 1 and 2\n");
    EXPECT_EQ(text_of(e), "E[1 2]f[3 4]");

    // Replacing face 3 by 4 leaves 4 on both sides. The edge records this in same_faces, and its
    // printed form gains the XXX prefix.
    e.replace_face(3, 4);
    EXPECT_EQ(e.same_faces, 1);
    EXPECT_EQ(text_of(e), "XXX E[1 2]f[4 4]");
    e.replace_vertex(2, 5);
    EXPECT_EQ(e.vertex2, 5);
}

TEST(EdgeTest, Geometry)
{
    Points ends{Vector(0, 0, 0), Vector(2, 0, 0)};
    Edge e(0, 1);
    expect_vector(e.vector(ends.list), 2, 0, 0);
    expect_vector(e.midpoint(ends.list), 1, 0, 0);
    EXPECT_DOUBLE_EQ(e.length(ends.list), 2);

    // The start value (9, 9, 9) lies off the edge, so an output that was not written would be
    // noticed. The closest point is clamped to the segment: (3, 0, 0) maps to the end (2, 0, 0),
    // at distance 1.
    Vector closest(9, 9, 9);
    EXPECT_DOUBLE_EQ(e.distance_to_point(ends.list, Vector(1, 1, 0), &closest), 1);
    expect_vector(closest, 1, 0, 0);
    // The output pointer is optional; null asks for the distance alone.
    EXPECT_DOUBLE_EQ(e.distance_to_point(ends.list, Vector(1, 1, 0), nullptr), 1);
    EXPECT_DOUBLE_EQ(e.distance_to_point(ends.list, Vector(3, 0, 0), &closest), 1);
    expect_vector(closest, 2, 0, 0);
    EXPECT_DOUBLE_EQ(e.distance_to_point(ends.list, Vector(-1, 0, 0), &closest), 1);
    expect_vector(closest, 0, 0, 0);

    Points point{Vector(1, 1, 1), Vector(1, 1, 1)};
    EXPECT_DOUBLE_EQ(Edge(0, 1).distance_to_point(point.list, Vector(5, 5, 5), &closest), 0);
    expect_vector(closest, 1, 1, 1);
}

TEST(EdgeTest, DihedralDot)
{
    // Two triangles on the edge 0-1 along x: a flat pair and a right angle.
    Points points{Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, -1, 0), Vector(0, -1, 1)};
    Edge e(0, 1);
    // An index of -1 stands for a missing opposite vertex. The call then returns -1 and prints
    // nothing, which is why the captured text has only two lines.
    const int none[2] = {2, -1};
    testing::internal::CaptureStdout();
    EXPECT_EQ(e.dihedral_dot(points.list, none), -1);
    const int flat[2] = {2, 3};
    EXPECT_NEAR(e.dihedral_dot(points.list, flat), 1, 1e-12);
    // Vertex 4 at (0, -1, 1) lifts the second triangle 45 degrees out of the plane of the first,
    // and the cosine of 45 degrees is sqrt(0.5).
    const int folded[2] = {2, 4};
    EXPECT_NEAR(e.dihedral_dot(points.list, folded), std::sqrt(0.5), 1e-12);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  dihedral dot: 1\n  dihedral dot: 0.707107\n");
}

// Changing diffuse[3] keeps the materials equal, so the fourth component is left out of the
// comparison. Changing diffuse[2] from 0.8 to 0.1 is enough to make them differ.
TEST(MeshMaterialTest, EqualityComparesDiffuseColourOnly)
{
    MeshMaterial a, b;
    b.ambient[0] = 0.5f;
    b.shininess = 0.9f;
    b.diffuse[3] = 0;
    EXPECT_TRUE(a == b);
    b.diffuse[2] = 0.1f;
    EXPECT_FALSE(a == b);
}

// The colour lines end in a space before the newline and the single-value lines do not; both are
// part of the expected text.
TEST(MeshMaterialTest, PrintsSixLines)
{
    EXPECT_EQ(text_of(MeshMaterial()),
              "ambient: 0.2 0.2 0.2 1 \n"
              "transparency: 0\n"
              "diffuse: 0.8 0.8 0.8 1 \n"
              "emissive: 0 0 0 1 \n"
              "specular: 0 0 0 1 \n"
              "shininess: 0.2\n");
}

}  // namespace
