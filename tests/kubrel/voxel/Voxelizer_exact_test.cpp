// The exact method works without a window or GL context.
#include "voxel/Voxelizer.h"

#include "geom/Mesh.h"
#include "voxel/Voxels.h"
#include "voxel/tri_box_overlap.h"
#include "process/work_meter.h"

#include "stdout_of.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>

#include <unistd.h>

namespace {

using VoxelTest = std::function<bool(int x, int y, int z)>;

// Adds a face of the given corners to the mesh.
void add_face(Mesh& mesh, const std::vector<Vector>& corners, int removed = 0)
{
    Face face;
    for (const Vector& corner : corners)
        face.vertex_indices.push_back(mesh.add_vertex(Vertex(corner)));
    face.removed = removed;
    mesh.add_face(std::move(face));
}

// Voxelizes the mesh exactly in an n-cube; lists every voxel that differs
// from the expected set.
std::string exact_difference(Mesh& mesh, int n, const VoxelTest& expected)
{
    Voxels grid(n, n, n, 0);
    stdout_of([&] {
        Voxelizer* voxelizer = new Voxelizer(&grid, &mesh, nullptr);
        voxelizer->exact_voxelize();
        delete voxelizer;
    });

    std::ostringstream differences;
    for (int x = 0; x < n; x++)
        for (int y = 0; y < n; y++)
            for (int z = 0; z < n; z++)
                if ((grid.voxels[grid.get_index(x, y, z)] != 0) != expected(x, y, z))
                    differences << " (" << x << "," << y << "," << z << ")";
    return differences.str();
}

struct TriangleCase {
    const char* name;
    int n;
    std::vector<Vector> corners;
    VoxelTest expected;

    friend void PrintTo(const TriangleCase& c, std::ostream* out) { *out << c.name; }
};

const TriangleCase kTriangles[] = {
    // Inside voxel layer z = 2 of 8; covers cells whose widened box reaches
    // the half-plane x + y <= 6.4 (in voxel units).
    {"AxisAligned", 8, {{0.1, 0.1, 0.3}, {0.7, 0.1, 0.3}, {0.1, 0.7, 0.3}},
     [](int x, int y, int z) { return z == 2 && x <= 5 && y <= 5 && x + y <= 6; }},
    // In the plane x = 0.5, a voxel boundary: both layers beside it are set.
    {"OnVoxelBoundary", 4, {{0.5, 0.1, 0.1}, {0.5, 0.9, 0.1}, {0.5, 0.1, 0.9}},
     [](int x, int y, int z) { return (x == 1 || x == 2) && y + z <= 4; }},
    // In the diagonal plane x = y: cells whose widened box meets the plane
    // (|x - y| <= 1) and the triangle (max(x, y) + z <= 4).
    {"Diagonal", 4, {{0, 0, 0}, {1, 1, 0}, {0, 0, 1}},
     [](int x, int y, int z) { return std::abs(x - y) <= 1 && std::max(x, y) + z <= 4; }},
    // Entirely outside the cube, and absurdly far: nothing, and no overflow.
    {"Outside", 4, {{1.5, 0.1, 0.1}, {1.7, 0.9, 0.1}, {1.5, 0.1, 0.9}},
     [](int, int, int) { return false; }},
    {"FarOutside", 4, {{-1e300, 0.5, 0.5}, {1e300, 0.5, 0.5}, {0, 1e300, -1e300}},
     [](int, int, int) { return false; }},
};

class ExactTriangleTest : public ::testing::TestWithParam<TriangleCase> {};

TEST_P(ExactTriangleTest, SetsTheVoxelsItTouches)
{
    const TriangleCase& c = GetParam();
    Mesh mesh("triangle");
    add_face(mesh, c.corners);
    EXPECT_EQ(exact_difference(mesh, c.n, c.expected), "");
}

INSTANTIATE_TEST_SUITE_P(Voxelizer, ExactTriangleTest, ::testing::ValuesIn(kTriangles), CaseName());

TEST(ExactVoxelizeTest, ClosedCubeIsAHollowShell)
{
    // Faces at 2 and 6 of 8 set the layers on both sides; 3 and 4 stay empty.
    Mesh mesh("cube");
    const double lo = 0.25, hi = 0.75;
    for (int axis = 0; axis < 3; axis++)
        for (double at : {lo, hi}) {
            std::vector<Vector> corners;
            for (auto [u, v] : {std::pair{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}) {
                double c[3];
                c[axis] = at;
                c[(axis + 1) % 3] = u;
                c[(axis + 2) % 3] = v;
                corners.emplace_back(c[0], c[1], c[2]);
            }
            add_face(mesh, corners);
        }
    auto shell = [](int x, int y, int z) {
        auto in = [](int c) { return c >= 1 && c <= 6; };
        auto inner = [](int c) { return c == 3 || c == 4; };
        return in(x) && in(y) && in(z) && !(inner(x) && inner(y) && inner(z));
    };
    EXPECT_EQ(exact_difference(mesh, 8, shell), "");
}

TEST(ExactVoxelizeTest, PolygonsAreFannedAndRemovedFacesSkipped)
{
    // A pentagon in the layer z = 0 of 4, whose three fan triangles cover the
    // whole layer together; a removed face that would fill layer 3.
    Mesh mesh("fan");
    add_face(mesh, {{0.1, 0.1, 0.1}, {0.9, 0.1, 0.1}, {0.9, 0.5, 0.1}, {0.9, 0.9, 0.1},
                    {0.1, 0.9, 0.1}});
    add_face(mesh, {{0.1, 0.1, 0.9}, {0.9, 0.1, 0.9}, {0.9, 0.9, 0.9}, {0.1, 0.9, 0.9}}, 1);
    add_face(mesh, {{0.1, 0.1, 0.6}, {0.9, 0.1, 0.6}});  // a segment gives nothing
    EXPECT_EQ(exact_difference(mesh, 4, [](int, int, int z) { return z == 0; }), "");
}

// Most cells are decided per line in double precision: the grid must be the
// one of testing every cell. Large and small triangles, slivers, triangles
// in grid planes and with corners on cell corners and centres or on the
// faces of the test boxes.
TEST(ExactVoxelizeTest, SetsWhatTheOverlapTestSetsOnEveryCell)
{
    unsigned state = 7;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return ((state >> 8) & 0xffff) / 65535.0;
    };
    for (int n : {16, 37}) {
        SCOPED_TRACE(n);
        Mesh mesh("soup");
        std::vector<std::vector<Vector>> triangles;
        for (int t = 0; t < 120; t++) {
            const double size = t % 3 == 0 ? 0.8 : t % 3 == 1 ? 0.2 : 0.05;
            Vector c(next(), next(), next());
            std::vector<Vector> corners;
            for (int k = 0; k < 3; k++)
                corners.push_back(Vector(c.x + size * (next() - 0.5), c.y + size * (next() - 0.5),
                                         c.z + size * (next() - 0.5)));
            if (t % 5 == 0)  // a sliver: the third corner nearly on the first edge
                corners[2] = corners[0] + (corners[1] - corners[0]) * 0.5 + Vector(1e-5, -1e-5, 2e-5);
            if (t % 7 == 0)  // in a plane of cell faces
                for (Vector& corner : corners)
                    corner.z = std::round(c.z * n) / n;
            if (t % 11 == 0)  // corners on cell corners and centres
                for (Vector& corner : corners)
                    corner = Vector(std::round(corner.x * 2 * n) / (2 * n), std::round(corner.y * 2 * n) / (2 * n),
                                    std::round(corner.z * 2 * n) / (2 * n));
            if (t % 4 == 3)  // corners on the faces of test boxes, where decisions tip
                for (Vector& corner : corners) {
                    auto on_face = [&](double v) {
                        const double side = next() < 0.5 ? -0.51 : 0.51;
                        return (std::floor(v * n) + 0.5 + side) / n;
                    };
                    corner = Vector(on_face(corner.x), on_face(corner.y), t % 8 == 3 ? corner.z : on_face(corner.z));
                }
            triangles.push_back(corners);
            add_face(mesh, corners);
        }
        const float half = 0.51f / n;
        const float half_size[3] = {half, half, half};
        auto overlapped = [&](int x, int y, int z) {
            const float centre[3] = {float((x + 0.5) / n), float((y + 0.5) / n), float((z + 0.5) / n)};
            for (const std::vector<Vector>& corners : triangles)
                if (tri_box_overlap(centre, half_size, corners.data()))
                    return true;
            return false;
        };
        EXPECT_EQ(exact_difference(mesh, n, overlapped), "");
    }
}

// In large grids a float cell centre is off its exact place by a larger part
// of a cell: small triangles with corners on test-box faces, each compared
// with the overlap test on the cells around it.
TEST(ExactVoxelizeTest, LargeGridAgreesWithTheOverlapTestNearBoxFaces)
{
    const int n = 640;
    unsigned state = 11;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return ((state >> 8) & 0xffff) / 65535.0;
    };
    const float half = 0.51f / n;
    const float half_size[3] = {half, half, half};
    Voxels grid(n, n, n, 0);
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE(round);
        Mesh mesh("near faces");
        std::vector<std::vector<Vector>> triangles;
        for (int t = 0; t < 20; t++) {
            const double size = (t % 3 == 0 ? 10.0 : t % 3 == 1 ? 3.0 : 0.7) / n;
            const Vector c(0.02 + 0.96 * next(), 0.02 + 0.96 * next(), 0.02 + 0.96 * next());
            std::vector<Vector> corners;
            for (int k = 0; k < 3; k++) {
                auto near_face = [&](double v) {
                    v += size * (next() - 0.5);
                    const double side = next() < 0.5 ? -0.51 : 0.51;
                    return next() < 0.3 ? v : (std::floor(v * n) + 0.5 + side) / n;
                };
                corners.push_back(Vector(near_face(c.x), near_face(c.y), near_face(c.z)));
            }
            if (t % 7 == 0)  // a sliver
                corners[2] = corners[0] + (corners[1] - corners[0]) * 0.37 + Vector(1e-9, -2e-9, 1e-9);
            triangles.push_back(corners);
            add_face(mesh, corners);
        }
        stdout_of([&] {
            // On the heap: a voxelizer holds its depth maps.
            std::unique_ptr<Voxelizer> voxelizer(new Voxelizer(&grid, &mesh, nullptr));
            voxelizer->exact_voxelize();
        });
        // Every cell near a triangle is compared, then cleared for the next round.
        std::ostringstream differences;
        for (const std::vector<Vector>& corners : triangles) {
            int lo[3], hi[3];
            for (int a = 0; a < 3; a++) {
                auto coordinate = [&](const Vector& v) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
                double min = coordinate(corners[0]), max = min;
                for (const Vector& v : corners) {
                    min = std::min(min, coordinate(v));
                    max = std::max(max, coordinate(v));
                }
                lo[a] = std::max(0, int(std::floor(min * n)) - 2);
                hi[a] = std::min(n - 1, int(std::floor(max * n)) + 2);
            }
            for (int x = lo[0]; x <= hi[0]; x++)
                for (int y = lo[1]; y <= hi[1]; y++)
                    for (int z = lo[2]; z <= hi[2]; z++) {
                        const float centre[3] = {float((x + 0.5) / n), float((y + 0.5) / n),
                                                 float((z + 0.5) / n)};
                        bool overlapped = false;
                        for (const std::vector<Vector>& other : triangles)
                            overlapped = overlapped || tri_box_overlap(centre, half_size, other.data());
                        if ((grid.voxels[grid.get_index(x, y, z)] != 0) != overlapped)
                            differences << " (" << x << "," << y << "," << z << ")";
                    }
            for (int x = lo[0]; x <= hi[0]; x++)
                for (int y = lo[1]; y <= hi[1]; y++)
                    for (int z = lo[2]; z <= hi[2]; z++)
                        grid.voxels[grid.get_index(x, y, z)] = 0;
        }
        EXPECT_EQ(differences.str(), "");
        int64_t left = 0;
        stdout_of([&] { left = grid.compute_bounding_box(); });
        EXPECT_EQ(left, 0) << "voxels set away from every triangle";
    }
}

// Faces whose bounding boxes hold many columns but which cover few of them:
// each triangle visits only the columns its outline covers, and the voxels
// are those the overlap test sets on every cell of the triangles' boxes.
struct ThinFaceCase {
    const char* name;
    int n;
    std::vector<std::vector<Vector>> faces;

    friend void PrintTo(const ThinFaceCase& c, std::ostream* out) { *out << c.name; }
};

// A polygon of k corners on an ellipse around centre in the plane spanned by
// u and v, starting at angle `from`.
std::vector<Vector> ring(const Vector& centre, const Vector& u, const Vector& v, int k, double from = 0)
{
    std::vector<Vector> corners;
    for (int i = 0; i < k; i++) {
        const double a = from + 2 * M_PI * i / k;
        corners.push_back(centre + u * std::cos(a) + v * std::sin(a));
    }
    return corners;
}

std::vector<std::vector<Vector>> fan_disc(int k)
{
    const std::vector<Vector> rim = ring({0.5, 0.5, 0.5}, {0.45, 0.09, 0}, {0, 0.04, 0.45}, k);
    std::vector<std::vector<Vector>> faces;
    for (int i = 0; i < k; i++)
        faces.push_back({{0.5, 0.5, 0.5}, rim[i], rim[(i + 1) % k]});
    return faces;
}

// A comb in the plane y = 0.2 + 0.6 z: teeth from z = 0.05 to 0.95, the first
// corner at the comb's back, so that its fan covers the comb many times.
std::vector<Vector> comb(int teeth)
{
    std::vector<Vector> corners = {{0.02, 0.2, 0.02}};
    for (int t = 0; t < teeth; t++) {
        const double x0 = 0.02 + 0.96 * (2 * t + 0.5) / (2 * teeth), x1 = 0.02 + 0.96 * (2 * t + 1.5) / (2 * teeth);
        for (auto [x, z] : {std::pair{x0, 0.05}, {x0, 0.95}, {x1, 0.95}, {x1, 0.05}})
            corners.push_back({x, 0.2 + 0.6 * z, z});
    }
    corners.push_back({0.98, 0.2, 0.02});
    return corners;
}

// Slivers a hundredth of a cell wide across the grid at every eighth of a
// right angle, flat and steep, with corners on the faces of test boxes.
std::vector<std::vector<Vector>> slivers(int n)
{
    auto on_face = [n](double v, int side) { return (std::floor(v * n) + 0.5 + 0.51 * side) / n; };
    std::vector<std::vector<Vector>> faces;
    for (int i = 0; i < 16; i++) {
        const double a = M_PI * i / 16;
        const Vector from(0.5 - 0.48 * std::cos(a), 0.3, 0.5 - 0.48 * std::sin(a));
        const Vector to(0.5 + 0.48 * std::cos(a), i % 2 ? 0.7 : 0.35, 0.5 + 0.48 * std::sin(a));
        const Vector across = Vector(-std::sin(a), 0, std::cos(a)) * (0.01 / n);
        faces.push_back({from, to, to + across});
        Vector a0(on_face(from.x, i % 2 ? 1 : -1), from.y, on_face(from.z, i % 3 ? 1 : -1));
        Vector a1(on_face(to.x, i % 3 ? -1 : 1), to.y, on_face(to.z, i % 2 ? -1 : 1));
        faces.push_back({a0, a1, a1 + across});
        // In a vertical plane: the outline seen from above is a segment.
        faces.push_back({from, Vector(to.x, 0.9, to.z), Vector(from.x, 0.05, from.z)});
    }
    return faces;
}

const ThinFaceCase kThinFaces[] = {
    {"DiscFannedFromItsCentre", 64, fan_disc(160)},
    {"PolygonsFannedFromARimCorner", 57,
     {ring({0.5, 0.3, 0.5}, {0.48, 0, 0}, {0, 0, 0.48}, 90),
      ring({0.5, 0.5, 0.5}, {0.3, 0.3, 0}, {0, 0.1, 0.45}, 70, 1)}},
    {"CombNotConvex", 48, {comb(12)}},
    {"SliversAndSegments", 61, slivers(61)},
};

class ExactThinFaceTest : public ::testing::TestWithParam<ThinFaceCase> {};

TEST_P(ExactThinFaceTest, SetsWhatTheOverlapTestSetsInEveryBox)
{
    const ThinFaceCase& c = GetParam();
    const int n = c.n;
    Mesh mesh("thin");
    std::vector<std::array<Vector, 3>> triangles;
    for (const std::vector<Vector>& face : c.faces) {
        add_face(mesh, face);
        for (size_t j = 1; j + 1 < face.size(); j++)
            triangles.push_back({face[0], face[j], face[j + 1]});
    }
    // The plain way: every cell of each triangle's box, widened by two.
    std::unique_ptr<Voxels> grid;
    stdout_of([&] { grid = std::make_unique<Voxels>(n, n, n, 0); });
    Voxels& expected = *grid;
    const float half = 0.51f / n;
    const float half_size[3] = {half, half, half};
    for (const std::array<Vector, 3>& t : triangles) {
        int lo[3], hi[3];
        for (int a = 0; a < 3; a++) {
            auto at = [a](const Vector& v) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
            lo[a] = std::max(0, int(std::floor(std::min({at(t[0]), at(t[1]), at(t[2])}) * n)) - 2);
            hi[a] = std::min(n - 1, int(std::floor(std::max({at(t[0]), at(t[1]), at(t[2])}) * n)) + 2);
        }
        for (int x = lo[0]; x <= hi[0]; x++)
            for (int y = lo[1]; y <= hi[1]; y++)
                for (int z = lo[2]; z <= hi[2]; z++) {
                    const float centre[3] = {float((x + 0.5) / n), float((y + 0.5) / n), float((z + 0.5) / n)};
                    if (tri_box_overlap(centre, half_size, t.data()))
                        expected.voxels[expected.get_index(x, y, z)] = 1;
                }
    }
    EXPECT_EQ(exact_difference(mesh, n, [&](int x, int y, int z) {
                  return expected.voxels[expected.get_index(x, y, z)] != 0;
              }),
              "");
}

INSTANTIATE_TEST_SUITE_P(Voxelizer, ExactThinFaceTest, ::testing::ValuesIn(kThinFaces), CaseName());

TEST(TriBoxOverlapTest, TouchingCountsAndTheNormalAxisSeparates)
{
    const float centre[3] = {0, 0, 0};
    const float half[3] = {1, 1, 1};
    // A triangle in the plane z = 1, the box's top face: touching.
    const Vector top[3] = {{-5, -5, 1}, {5, -5, 1}, {0, 5, 1}};
    EXPECT_EQ(tri_box_overlap(centre, half, top), 1);
    // Its plane passes just outside the corner (1, 1, 1), although its
    // bounding box overlaps the box; then just inside.
    const Vector tilted[3] = {{3.01, 0, 0}, {0, 3.01, 0}, {0, 0, 3.01}};
    EXPECT_EQ(tri_box_overlap(centre, half, tilted), 0);
    const Vector through[3] = {{2.99, 0, 0}, {0, 2.99, 0}, {0, 0, 2.99}};
    EXPECT_EQ(tri_box_overlap(centre, half, through), 1);
}

}  // namespace

namespace {

// Voxelizes the mesh in an n-cube on a budget of `ample` free units, which
// must set voxels, then of `scarce`, which must end the run with status 1
// and print what matches `refusal`.
void expect_refused_below(Mesh& mesh, int n, int64_t ample, int64_t scarce, const std::string& refusal)
{
    const int64_t kept = WorkBudget::free_units;
    reset_work_meter();
    WorkBudget::free_units = ample;
    EXPECT_NE(exact_difference(mesh, n, [](int, int, int) { return false; }), "");

    reset_work_meter();
    WorkBudget::free_units = scarce;
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Voxels refused(n, n, n, 0);
            Voxelizer* voxelizer = new Voxelizer(&refused, &mesh, nullptr);
            voxelizer->exact_voxelize();
        },
        testing::ExitedWithCode(1), refusal);
    WorkBudget::free_units = kept;
    reset_work_meter();
}

// Triangles that each cover every column of the grid: the columns are drawn
// from the run's work meter before the first is tested, and a mesh past the
// budget ends the run with one message and status 1.
TEST(ExactVoxelizerWorkTest, ColumnsPastTheBudgetAreRefusedBeforeTheFirstTest)
{
    Mesh mesh("m");
    for (int i = 0; i < 100; i++)
        add_face(mesh, {Vector(0, 0, i / 100.0), Vector(1, 0, 1), Vector(1, 1, 0)});
    expect_refused_below(mesh, 32, 10000000, 1000000,
                         "Voxelizer::exact_voxelize\nError: more work \\(grid columns to test\\) than 1000000 "
                         "units for 0 bytes of model files and a grid of 0, the run is stopped\n$");
}

// A disc fanned from its centre near the x-z plane: each triangle's box
// holds a quarter of the grid's columns, its outline a few for each row.
// The meter is charged for the columns visited (some 570000 units), not for
// the boxes.
TEST(ExactVoxelizerWorkTest, ChargeFollowsTheColumnsTheFacesCover)
{
    Mesh mesh("disc");
    for (const std::vector<Vector>& face : fan_disc(200))
        add_face(mesh, face);
    expect_refused_below(mesh, 64, 1000000, 300000,
                         "Error: more work \\(grid columns to test\\) than 300000 units");
}

}  // namespace
