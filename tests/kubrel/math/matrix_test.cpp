/*
 * Tests the 4x4 Matrix and its products with Vector, from the setters and rotations up to
 * inversion and decomposition. Elements are stored row by row in m, and vectors normally stand on
 * the right as columns, so a translation occupies the last column. Most computed results are
 * compared within 1e-12, because sines, cosines and divisions leave rounding errors. The
 * determinant, inverse and decomposition print their progress, and since they call one another,
 * the captured text also shows which path was taken.
 */
#include "math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

const double kPi = 3.14159265358979323846;

// The default w of 1 suits points; a direction has to pass 0 explicitly.
void expect_near(const Vector& v, double x, double y, double z, double w = 1)
{
    EXPECT_NEAR(v.x, x, 1e-12);
    EXPECT_NEAR(v.y, y, 1e-12);
    EXPECT_NEAR(v.z, z, 1e-12);
    EXPECT_NEAR(v.w, w, 1e-12);
}

void expect_matrix_near(const Matrix& a, const Matrix& b)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-12) << "element " << i;
}

TEST(MatrixTest, IdentityAndTranslation)
{
    // A new matrix is the identity, which later tests rely on when they change only single
    // elements.
    Matrix id(4);
    EXPECT_EQ(id.n, 4);
    EXPECT_EQ(id.count, 16);
    Vector v = id * Vector(1, 2, 3);
    EXPECT_EQ(v, Vector(1, 2, 3));
    EXPECT_EQ(v.w, 1);

    Matrix t(4);
    t.set_translation(1, 2, 3);
    expect_near(t * Vector(0, 0, 0), 1, 2, 3, 1);
    // With w = 0 the last column is multiplied away, so directions are not moved.
    expect_near(t * Vector(0, 0, 0, 0), 0, 0, 0, 0);
    // Row 1, column 3 is m[1 * 4 + 3]; the z offset below is m[2 * 4 + 3] = m[11].
    EXPECT_EQ(t.element(1, 3), 2);
    t.set_translation(Vector(4, 5, 6));
    EXPECT_EQ(t.m[11], 6);
}

TEST(MatrixTest, ProductAppliesRightFactorFirst)
{
    Matrix s(4), t(4);
    s.set_scale(2, 3, 4);
    t.set_translation(1, 1, 1);
    // Scaling first gives (2, 3, 4) and then (3, 4, 5). With the factors exchanged, the point
    // moves to (2, 2, 2) first and is then scaled to (4, 6, 8).
    expect_near((t * s) * Vector(1, 1, 1), 3, 4, 5);
    expect_near((s * t) * Vector(1, 1, 1), 4, 6, 8);
}

TEST(MatrixTest, RowVectorTimesMatrix)
{
    Matrix t(4);
    // Here w becomes 1 * 1 + 1 * 2 + 1 * 3 + 1 = 7, while x, y and z meet only zeros in the bottom
    // row.
    t.set_translation(1, 2, 3);
    // The row vector takes the bottom row, so the translation only enters w.
    expect_near(Vector(1, 1, 1) * t, 1, 1, 1, 7);
}

TEST(MatrixTest, AxisAngleRotationIsClockwise)
{
    Matrix r(4);
    // Seen from the tip of the axis, a positive angle turns clockwise, so x goes to -y. The
    // overload with three angles turns the other way about z, so a call cannot switch between them
    // without changing the sign.
    r.set_rotation(Vector(0, 0, 1), kPi / 2);
    expect_near(r * Vector(1, 0, 0), 0, -1, 0);
    r.set_rotation(Vector(0, 0, 1), -kPi / 2);
    expect_near(r * Vector(1, 0, 0), 0, 1, 0);
    // The axis itself stays.
    r.set_rotation(Vector(1, 0, 0), 0.7);
    expect_near(r * Vector(1, 0, 0), 1, 0, 0);
}

TEST(MatrixTest, ThreeAngleRotation)
{
    Matrix r(4);
    // The middle angle turns x towards +z, clockwise seen from the tip of y, while the first and
    // third angles turn counter-clockwise about their axes.
    r.set_rotation(0, kPi / 2, 0);
    expect_near(r * Vector(1, 0, 0), 0, 0, 1);
    r.set_rotation(kPi / 2, 0, 0);
    expect_near(r * Vector(0, 1, 0), 0, 0, 1);
    r.set_rotation(0, 0, kPi / 2);
    expect_near(r * Vector(1, 0, 0), 0, 1, 0);
    // Rz applies first: z turns x into y, then x turns y into z.
    r.set_rotation(kPi / 2, 0, kPi / 2);
    expect_near(r * Vector(1, 0, 0), 0, 0, 1);
}

TEST(MatrixTest, ZAlignment)
{
    Matrix a(4);
    Vector d(0, 1, 0);
    // With flag 0 the matrix turns the direction onto z; with flag 1 it turns z onto the
    // direction.
    a.set_z_alignment(d, 0);
    expect_near(a * Vector(0, 1, 0), 0, 0, 1);
    a.set_z_alignment(d, 1);
    expect_near(a * Vector(0, 0, 1), 0, 1, 0);

    // This vector has length 3, yet the product below is expected to have length 1, because
    // set_z_alignment normalises its argument in place. That is also why the second call yields
    // thirds.
    Vector oblique(1, -2, 2);
    a.set_z_alignment(oblique, 0);
    expect_near(a * oblique, 0, 0, 1);
    a.set_z_alignment(oblique, 1);
    expect_near(a * Vector(0, 0, 1), 1.0 / 3, -2.0 / 3, 2.0 / 3);
}

TEST(MatrixTest, ZAlignmentAlongTheXAxis)
{
    struct Case { double dx; int inverse; Vector from; Vector to; };
    const Case cases[] = {
        {2, 0, Vector(1, 0, 0), Vector(0, 0, 1)},
        {2, 1, Vector(0, 0, 1), Vector(1, 0, 0)},
        {-3, 0, Vector(-1, 0, 0), Vector(0, 0, 1)},
        {-3, 1, Vector(0, 0, 1), Vector(-1, 0, 0)},
    };
    for (const Case& c : cases) {
        // The vector is built anew for each case because the call overwrites it with its unit
        // vector: 2 becomes 1 and -3 becomes -1, keeping the sign.
        Vector d(c.dx, 0, 0);
        Matrix a(4);
        a.set_z_alignment(d, c.inverse);
        EXPECT_EQ(d, Vector(c.dx > 0 ? 1 : -1, 0, 0));
        Vector got = a * c.from;
        expect_near(got, c.to.x, c.to.y, c.to.z);
    }
    // A zero vector has no direction, and the expected result is the identity. A NaN from dividing
    // by its length would fail the comparison, since NaN is near nothing.
    Vector zero(0, 0, 0);
    Matrix a(4);
    a.set_z_alignment(zero, 0);
    expect_matrix_near(a, Matrix(4));
}

TEST(MatrixTest, SettersKeepTheShape)
{
    Matrix m(4);
    // One matrix passes through the setters in turn, so each must overwrite what the previous one
    // left, including the 1 in the bottom right corner after this zeroing.
    m.set_zero();
    for (double v : m.m)
        EXPECT_EQ(v, 0);
    // A non-zero flag negates that axis, here x and z.
    m.set_mirror(1, 0, 1);
    expect_matrix_near(m, Matrix(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));
    m.set_columns(Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9));
    expect_matrix_near(m, Matrix(1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 0, 0, 0, 1));
    m.transpose();
    // Nine values fill the upper left 3x3 block; the rest is as in the identity. The zero matrix
    // below therefore has to spell out sixteen.
    expect_matrix_near(m, Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9));
    m.set_scale(Vector(2, 3, 4));
    expect_matrix_near(m, Matrix(2, 0, 0, 0, 3, 0, 0, 0, 4));
    expect_matrix_near(m + m, m * 2.0);
    expect_matrix_near(m - m, Matrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(MatrixTest, PrintsFourRows)
{
    Matrix t(4);
    t.set_translation(1.5, 2, 3);
    std::ostringstream out;
    out << t;
    // Newlines separate the rows, with none after the last.
    EXPECT_EQ(out.str(), "1 0 0 1.5\n0 1 0 2\n0 0 1 3\n0 0 0 1");
}

TEST(MatrixTest, Determinants)
{
    EXPECT_EQ(Matrix::determinant_2x2(1, 2, 3, 4), -2);
    EXPECT_EQ(Matrix::determinant_3x3(2, 0, 0, 0, 3, 0, 0, 0, 4), 24);
    // The upper left block gives 2 * (1 * 1 - 4 * 0) - 1 * (0 * 1 - 4 * 1) = 6. The 3, 1 and 2 in
    // the last column have no effect, as the rest of the bottom row is 0.
    Matrix m(2, 1, 0, 3, 0, 1, 4, 1, 1, 0, 1, 2, 0, 0, 0, 2);
    testing::internal::CaptureStdout();
    double det = m.compute_determinant();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Matrix::compute_determinant\n  result: 12\n");
    // Only the bottom row's 2 contributes: 2 * det of the upper-left 3x3 (6).
    EXPECT_EQ(det, 12);
}

TEST(MatrixTest, InverseOfARegularMatrix)
{
    Matrix r(4), t(4);
    r.set_rotation(0.3, -1.1, 2.0);
    t.set_translation(4, -5, 6);
    Matrix m = t * r;
    // Doubling one element means that transposing the rotation part no longer inverts it. The
    // matrix stays regular: in a rotation each element equals its cofactor, so the determinant
    // becomes 1 plus the square of the old element.
    m.m[0] *= 2;
    testing::internal::CaptureStdout();
    Matrix inv = m.compute_inverse();
    std::string out = testing::internal::GetCapturedStdout();
    // Finding the text at position 0 makes this a test of how the output starts; the determinant's
    // digits are left open.
    EXPECT_EQ(out.rfind("Matrix::compute_inverse\nMatrix::compute_determinant\n  result: ", 0), 0u) << out;
    EXPECT_NE(out.find("Matrix::compute_adjoint\n"), std::string::npos);
    expect_matrix_near(inv * m, Matrix(4));
}

TEST(MatrixTest, InverseOfASingularMatrixIsItself)
{
    Matrix m(4);
    // The determinant 5e-9 is not zero but counts as such. The input comes back unchanged, so a
    // returned matrix is no proof that an inversion took place.
    m.set_scale(5e-9, 1, 1);
    testing::internal::CaptureStdout();
    Matrix inv = m.compute_inverse();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Matrix::compute_inverse\n"
              "Matrix::compute_determinant\n"
              "  result: 5e-09\n"
              "Matrix::compute_inverse, non-singular matrix, no inverse!\n");
    expect_matrix_near(inv, m);
}

TEST(MatrixTest, DecomposeScaleAndTranslation)
{
    Matrix s(4), t(4);
    s.set_scale(2, 3, 4);
    t.set_translation(5, 6, 7);
    // The translation is applied last, so decompose finds 5, 6, 7 unscaled.
    Matrix m = t * s;
    double out[16];
    testing::internal::CaptureStdout();
    EXPECT_EQ(Matrix::decompose(m, out), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Matrix::compute_determinant\n"
              "  result: 24\n"
              "  no perspective\n"
              "U_SCALEX: 2\nU_SCALEY: 3\nU_SCALEZ: 4\n"
              "U_SHEARXY: 0\nU_SHEARXZ: 0\nU_SHEARYZ: 0\n"
              "U_ROTATEX: 0\nU_ROTATEY: -0\nU_ROTATEZ: 0\n"
              "U_TRANSX: 5\nU_TRANSY: 6\nU_TRANSZ: 7\n"
              "U_PERSPX: 0\nU_PERSPY: 0\nU_PERSPZ: 0\nU_PERSPW: 0\n");
    // The order is scale, shear, rotation, translation, perspective, with three values each and a
    // fourth for perspective. The last value is 0 without perspective but 1 once it is computed.
    // The printed -0 passes here, as -0.0 == 0.0.
    const double expected[16] = {2, 3, 4, 0, 0, 0, 0, 0, 0, 5, 6, 7, 0, 0, 0, 0};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(MatrixTest, DecomposeMirrorAndRotation)
{
    Matrix mirror(4);
    mirror.set_mirror(0, 0, 1);
    double out[16];
    testing::internal::CaptureStdout();
    EXPECT_EQ(Matrix::decompose(mirror, out), 1);
    testing::internal::GetCapturedStdout();
    // The determinant is -1, and the sign shows up in all three scales, not just in z.
    EXPECT_EQ(out[U_SCALEX], -1);
    EXPECT_EQ(out[U_SCALEY], -1);
    EXPECT_EQ(out[U_SCALEZ], -1);
    // Half a turn is the same in both directions, so only the size of the angle counts.
    EXPECT_NEAR(std::fabs(out[U_ROTATEX]), kPi, 1e-12);

    // A rotation about z only (counter-clockwise by 0.5 for column vectors).
    Matrix r(4);
    r.set_rotation(0, 0, 0.5);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Matrix::decompose(r, out), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(out[U_SCALEX], 1, 1e-12);
    EXPECT_NEAR(std::fabs(out[U_ROTATEZ]), 0.5, 1e-12);
    EXPECT_NEAR(out[U_ROTATEX], 0, 1e-12);
}

TEST(MatrixTest, DecomposeRefusesDegenerateMatrices)
{
    // The 42 is a marker: it is checked after both refusals, so neither may have written to
    // out[0].
    double out[16] = {42};
    Matrix m(4);
    // A zero corner element is refused before the determinant is computed, hence no output; the
    // flat matrix below gets as far as printing its determinant 0.
    m.m[15] = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Matrix::decompose(m, out), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    Matrix flat(4);
    flat.set_scale(1, 0, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Matrix::decompose(flat, out), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Matrix::compute_determinant\n  result: 0\n");
    EXPECT_EQ(out[0], 42);
}

TEST(MatrixTest, DecomposePerspective)
{
    Matrix m(4);
    // A non-zero value among the first three of the bottom row selects the perspective branch,
    // which also needs an inverse. Only fragments of its longer output are compared.
    m.m[14] = 0.5;  // bottom row 0 0 0.5 1
    double out[16];
    testing::internal::CaptureStdout();
    EXPECT_EQ(Matrix::decompose(m, out), 1);
    std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("  computing perspective..\n    right column: 0, 0, 0.5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Matrix::compute_inverse\n"), std::string::npos);
    EXPECT_EQ(out[U_PERSPZ], 0.5);
    EXPECT_EQ(out[U_PERSPW], 1);
    EXPECT_EQ(out[U_SCALEZ], 1);
}

}  // namespace
