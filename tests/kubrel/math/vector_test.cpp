/*
 * Checks the four-component vector, its free functions and the matrices made from it. Vector
 * equality looks at x, y and z only, so a test that cares about w has to check it separately.
 * Results with exact binary values are compared with EXPECT_EQ, while rotated or normalized ones
 * go through expect_near. Text output is compared with the stream operator, which serves as the
 * reference for the stream-free printer.
 */
#include "math/Matrix.h"
#include "math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

std::string text_of(const Vector& v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

// The default w is 1 because that is what rotate() and the three-argument constructor leave; a
// caller passes w only to expect something else.
void expect_near(const Vector& v, double x, double y, double z, double w = 1)
{
    EXPECT_NEAR(v.x, x, 1e-12);
    EXPECT_NEAR(v.y, y, 1e-12);
    EXPECT_NEAR(v.z, z, 1e-12);
    EXPECT_NEAR(v.w, w, 1e-12);
}

TEST(VectorTest, WRules)
{
    Vector p(1, 2, 3);
    EXPECT_EQ(p.w, 1);
    Vector d(1, 2, 3, 0);
    EXPECT_EQ(d.w, 0);
    // An operator that builds a new vector gives it w = 1 and does not carry over the operand's w,
    // here 0.
    EXPECT_EQ((d + Vector(0, 0, 0)).w, 1);
    EXPECT_EQ((-d).w, 1);
    EXPECT_EQ((d * 2).w, 1);
    EXPECT_EQ((2 * d).w, 1);
    EXPECT_EQ((d / 2).w, 1);
    EXPECT_EQ(d.cross(p).w, 1);

    // In-place operations keep w, except the ones that set it.
    d.normalize();
    EXPECT_EQ(d.w, 0);
    d.set(1, 0, 0);
    EXPECT_EQ(d.w, 1);
    d.set(1, 0, 0, 5);
    EXPECT_EQ(d.w, 5);
    d.remove_component(Vector(0, 1, 0));
    EXPECT_EQ(d.w, 1);
}

TEST(VectorTest, ComparisonsIgnoreWAndNaNIsUnequal)
{
    // Since w takes no part in ==, a failing w can't show up in the EXPECT_EQ checks on whole
    // vectors in the other tests.
    EXPECT_TRUE(Vector(1, 2, 3, 7) == Vector(1, 2, 3));
    EXPECT_FALSE(Vector(1, 2, 3, 7) != Vector(1, 2, 3));
    double nan = std::numeric_limits<double>::quiet_NaN();
    Vector v(nan, 0, 0);
    EXPECT_FALSE(v == v);
    EXPECT_TRUE(v != v);
}

TEST(VectorTest, PrintsAllFourComponents)
{
    EXPECT_EQ(text_of(Vector(1, 2, 3)), "[1, 2, 3, 1]");
    EXPECT_EQ(text_of(Vector(0.5, -2, 1e10, 0)), "[0.5, -2, 1e+10, 0]");
}

// The stream-free printer writes what the stream writes in its default
// format: specials, both zeros, the edges of the exponent form, denormals,
// the largest values, and a spread of floats and doubles.
TEST(VectorTest, PrintDefaultMatchesTheStream)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values = {0.0, -0.0, 1, -1, 0.1, 1 / 3.0, 123456.5, 999999.5, 9999995,
                                  1e-4, 0.000099999951, 1e-5, 1e6, 1e16, 1e-300, 5e-324, -5e-324,
                                  std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                  std::numeric_limits<float>::denorm_min(), inf, -inf, nan, -nan};
    uint64_t seed = 1;
    for (int i = 0; i < 20000; i++) {
        // A linear congruential step from a fixed seed: the unsigned product wraps modulo 2^64 by
        // definition, so each run tests the same values.
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        uint64_t bits = seed;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // The upper half is taken because the low bits of such a generator repeat after short
        // periods.
        uint32_t narrow = static_cast<uint32_t>(seed >> 32);
        float f;
        std::memcpy(&f, &narrow, sizeof f);
        values.push_back(d);
        values.push_back(f);
    }
    // The values are used up four to a vector: 24 fixed ones plus 2 * 20000 generated ones make
    // 40024, or 10006 vectors with none left over.
    for (size_t i = 0; i + 4 <= values.size(); i += 4) {
        const Vector v(values[i], values[i + 1], values[i + 2], values[i + 3]);
        std::ostringstream stream;
        stream << v;
        char text[kVectorTextSize];
        // print_default returns the number of characters written, and the string is built from
        // that length, so no terminating zero is needed.
        EXPECT_EQ(std::string(text, print_default(text, v)), stream.str());
    }
}

TEST(VectorTest, ArithmeticAndScalars)
{
    Vector a(1, 2, 3), b(4, 5, 6);
    EXPECT_EQ(a + b, Vector(5, 7, 9));
    EXPECT_EQ(b - a, Vector(3, 3, 3));
    EXPECT_EQ(a.cross(b), Vector(-3, 6, -3));
    EXPECT_EQ(Vector(-1, 2, -3).absolute(), Vector(1, 2, 3));
    // Halves go up, not away from zero: 2.5 becomes 3 but -2.5 becomes -2.
    EXPECT_EQ(Vector(2.5, -2.5, 0.49).rounded(), Vector(3, -2, 0));
    EXPECT_EQ(a.dot(b), 32);
    EXPECT_EQ(a.sum(), 6);
    EXPECT_EQ(Vector(3, 0, 4).length(), 5);
    EXPECT_EQ(a.distance_squared(b), 27);
    EXPECT_EQ(Vector(0, 0, 0).distance(Vector(0, 3, 4)), 5);
}

TEST(VectorTest, Normalize)
{
    // A zero vector has no direction; normalize() leaves it as it is, where a division by its
    // length would give NaN.
    Vector zero(0, 0, 0);
    zero.normalize();
    EXPECT_EQ(zero, Vector(0, 0, 0));
    Vector v(3, 0, 4);
    v.normalize();
    expect_near(v, 0.6, 0, 0.8);
}

TEST(VectorTest, MaxAxisTiesGoToZ)
{
    // x or y wins only when strictly greater than both others; otherwise the answer is 2. So (1,
    // 1, 0) gives 2 although z is the smallest. Values are compared with their signs, not by
    // magnitude: (-1, -2, -3) gives 0.
    struct Case { Vector v; int axis; };
    const Case cases[] = {
        {Vector(3, 1, 2), 0}, {Vector(1, 3, 2), 1}, {Vector(1, 2, 3), 2},
        {Vector(1, 1, 0), 2}, {Vector(0, 1, 1), 2}, {Vector(2, 2, 2), 2},
        {Vector(-1, -2, -3), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.v.max_axis(), c.axis) << c.v;
}

TEST(VectorTest, InPlaceOperations)
{
    Vector v(-2, 0.5, 7, 3);
    v.clamp(0, 1);
    EXPECT_EQ(v, Vector(0, 0.5, 1));
    EXPECT_EQ(v.w, 3);

    v.multiply_elements(Vector(2, 4, 6));
    EXPECT_EQ(v, Vector(0, 2, 6));
    v.swap_yz();
    EXPECT_EQ(v, Vector(0, 6, 2));

    Vector r(1, 2, 3);
    // The part along the given unit axis is subtracted: the dot product is 3, so 3 * (0, 0, 1) is
    // taken away.
    r.remove_component(Vector(0, 0, 1));
    EXPECT_EQ(r, Vector(1, 2, 0));
}

TEST(VectorTest, RotateIsCounterClockwise)
{
    Vector v(1, 0, 0, 0);
    // Counter-clockwise as seen from the tip of the axis: a quarter turn about z takes x to y, and
    // one about x takes y to z. The w of 0 comes out as 1.
    v.rotate(Vector(0, 0, 1), kPi / 2);
    expect_near(v, 0, 1, 0, 1);
    Vector u(0, 1, 0);
    u.rotate(Vector(1, 0, 0), kPi / 2);
    expect_near(u, 0, 0, 1);
}

TEST(VectorTest, MatricesFromAVector)
{
    Vector a(1, 2, 3);
    EXPECT_EQ(a.cross_matrix() * Vector(4, 5, 6), Vector(-3, 6, -3));
    Matrix o = a.outer_product();
    // Entry (i, j) of the upper 3x3 part is a[i] * a[j], for example 2 * 3 = 6; the last row and
    // column are those of the identity.
    const double expected[16] = {1, 2, 3, 0, 2, 4, 6, 0, 3, 6, 9, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(o.m[i], expected[i]) << i;
    EXPECT_EQ(o.n, 4);
}

TEST(VectorTest, Orientation2d)
{
    // With p q along the x axis, 1 means r is to the left, -1 to the right, 2 on the line beyond
    // q, -2 on the line before p, and 0 on the segment, its end points included.
    Vector p(0, 0, 0), q(1, 0, 0);
    struct Case { Vector r; int expected; };
    const Case cases[] = {
        {Vector(2, 0, 0), 2},    {Vector(-1, 0, 0), -2}, {Vector(0.5, 0, 0), 0},
        {Vector(0.5, 1, 0), 1},  {Vector(0.5, -1, 0), -1},
        {Vector(0.5, 5e-7, 0), 0},  // within the tolerance: collinear
        {Vector(0, 0, 0), 0},    {Vector(1, 0, 0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orientation_2d(p, q, c.r), c.expected) << c.r;
    // A degenerate segment.
    EXPECT_EQ(orientation_2d(p, p, p), 0);
    EXPECT_EQ(orientation_2d(p, p, q), 2);
}

TEST(VectorTest, Crosses2d)
{
    Vector a(0, 0, 0), b(2, 2, 0), c(0, 2, 0), d(2, 0, 0);
    EXPECT_EQ(crosses_2d(a, b, c, d), 1);
    // Two parallel segments side by side.
    EXPECT_EQ(crosses_2d(a, d, c, b), 0);
    // c d lies entirely on one side of a b, but a b straddles the line c d.
    EXPECT_EQ(crosses_2d(Vector(0, -1, 0), Vector(0, 1, 0), Vector(1, 0, 0), Vector(2, 0, 0)), 1);
}

TEST(VectorTest, RandomVectors)
{
    for (int i = 0; i < 100; i++) {
        Vector v(0, 0, 0, 9);
        v.set_random(-2, 3);
        EXPECT_GE(v.x, -2);
        EXPECT_LE(v.z, 3);
        EXPECT_EQ(v.w, 9);
        v.random_direction();
        EXPECT_NEAR(v.length(), 1, 1e-12);
        v.set_random_in_ball();
        EXPECT_LE(v.length(), 1);
        EXPECT_EQ(v.w, 1);
    }
}

TEST(VectorTest, TracingReader)
{
    std::istringstream in("[1.5, -2 ,3e2]");
    Vector v(0, 0, 0, 4);
    testing::internal::CaptureStdout();
    in >> v;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Vector operator>>\n"
              "read char [\n"
              "read T[0]: 1.5\n"
              "read T[1]: -2\n"
              "read T[2]: 300\n"
              "read char ]\n");
    EXPECT_EQ(v, Vector(1.5, -2, 300));
    EXPECT_EQ(v.w, 4);
    EXPECT_FALSE(in.fail());

    std::istringstream bad("[1, x, 3]");
    testing::internal::CaptureStdout();
    bad >> v;
    // The text is dropped, but the call is still needed: it ends the capture, and standard output
    // would stay redirected without it.
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(bad.fail());
}

}  // namespace
