/*
 * Builds, combines, inverts and takes apart 4x4 transforms stored as sixteen doubles. The setters
 * replace the whole matrix rather than add to it; transforms are combined with operator*. The
 * inverse runs through compute_determinant and compute_adjoint, which both rest on the 3x3 minors
 * of minor_determinant. decompose goes the other way, from a finished matrix back to its parts,
 * and calls the determinant and the inverse on the way, so their trace lines mix with its own.
 */
#include "math/Matrix.h"

#include <cmath>
#include <iostream>

namespace {

// Determinant of the 3x3 minor of a 4x4 matrix without the given row and
// column; row_stride is the matrix's n.
double minor_determinant(const double* m, int row_stride, int row, int column)
{
    // Takes the nine kept elements in row order. Without row 0 and column 1, at a stride of 4,
    // they are m[4], m[6], m[7], m[8], m[10], m[11], m[12], m[14], m[15].
    double v[9];
    int k = 0;
    for (int r = 0; r < 4; r++) {
        if (r == row)
            continue;
        for (int c = 0; c < 4; c++) {
            if (c == column)
                continue;
            v[k++] = m[c + r * row_stride];
        }
    }
    return Matrix::determinant_3x3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

}  // namespace

// The dimension sets only n and count. set_identity lays out rows of four whatever it is, while
// element and the minors step by n, so the two agree only for a dimension of 4.
Matrix::Matrix(int dimension) : n(dimension), count(dimension * dimension)
{
    set_identity();
}

Matrix::Matrix(double m0, double m1, double m2, double m3,
               double m4, double m5, double m6, double m7,
               double m8, double m9, double m10, double m11,
               double m12, double m13, double m14, double m15)
    : n(4), count(16)
{
    set_values(m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15);
}

Matrix::Matrix(double a, double b, double c, double d, double e, double f,
               double g, double h, double i)
    : n(4), count(16)
{
    set_3x3(a, b, c, d, e, f, g, h, i);
}

void Matrix::set_values(double m0, double m1, double m2, double m3,
                        double m4, double m5, double m6, double m7,
                        double m8, double m9, double m10, double m11,
                        double m12, double m13, double m14, double m15)
{
    const double v[16] = {m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15};
    for (int i = 0; i < 16; i++)
        m[i] = v[i];
}

void Matrix::set_3x3(double a, double b, double c, double d, double e, double f,
                     double g, double h, double i)
{
    set_values(a, b, c, 0,
               d, e, f, 0,
               g, h, i, 0,
               0, 0, 0, 1);
}

void Matrix::set_identity()
{
    set_values(1, 0, 0, 0,
               0, 1, 0, 0,
               0, 0, 1, 0,
               0, 0, 0, 1);
}

void Matrix::set_zero()
{
    // m[15] becomes 0 as well, so the result is not affine and decompose returns 0 for it.
    for (double& v : m)
        v = 0;
}

void Matrix::set_columns(const Vector& u, const Vector& v, const Vector& w)
{
    set_3x3(u.x, v.x, w.x,
            u.y, v.y, w.y,
            u.z, v.z, w.z);
}

void Matrix::set_translation(double tx, double ty, double tz)
{
    // Starting from the identity drops whatever the matrix held; to move an existing transform,
    // multiply it by a separate translation matrix.
    set_identity();
    m[3] = tx;
    m[7] = ty;
    m[11] = tz;
}

void Matrix::set_translation(const Vector& t)
{
    set_translation(t.x, t.y, t.z);
}

void Matrix::set_scale(double sx, double sy, double sz)
{
    set_identity();
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
}

void Matrix::set_scale(const Vector& s)
{
    set_scale(s.x, s.y, s.z);
}

// The flags run z, y, x: set_mirror(1, 0, 0) maps (1, 2, 3) to (1, 2, -3).
void Matrix::set_mirror(int flip_z, int flip_y, int flip_x)
{
    set_identity();
    if (flip_z)
        m[10] = -1;
    if (flip_y)
        m[5] = -1;
    if (flip_x)
        m[0] = -1;
}

void Matrix::set_rotation(const Vector& axis, double angle)
{
    // The axis is used as given, so a length other than 1 gives a matrix that is no rotation. For
    // the z axis and a quarter turn, c = 0, s = 1 and t = 1: the first two rows are (0, 1, 0) and
    // (-1, 0, 0), and (1, 0, 0) goes to (0, -1, 0). Vector::rotate turns the opposite way for the
    // same angle.
    double x = axis.x, y = axis.y, z = axis.z;
    double c = std::cos(angle);
    double s = std::sin(angle);
    double t = 1 - c;
    set_3x3(c + x * x * t, x * y * t + z * s, x * z * t - y * s,
            x * y * t - z * s, c + y * y * t, y * z * t + x * s,
            x * z * t + y * s, y * z * t - x * s, c + z * z * t);
}

void Matrix::set_rotation(double a, double b, double c)
{
    Matrix rx(1, 0, 0,
              0, std::cos(a), -std::sin(a),
              0, std::sin(a), std::cos(a));
    Matrix ry(std::cos(b), 0, -std::sin(b),
              0, 1, 0,
              std::sin(b), 0, std::cos(b));
    Matrix rz(std::cos(c), -std::sin(c), 0,
              std::sin(c), std::cos(c), 0,
              0, 0, 1);
    *this = rx * ry * rz;
}

void Matrix::set_z_alignment(Vector& d, int inverse)
{
    // normalize leaves a zero vector as it is, which the test below relies on. Otherwise d.x * d.x
    // + h * h = 1, which makes ry a rotation. For (0, 3, 4), d becomes (0, 0.6, 0.8) and h = 1; rx
    // alone takes d to (0, 0, 1) and ry is the identity.
    d.normalize();
    double h = std::sqrt(d.y * d.y + d.z * d.z);
    if (d.x == 0 && h == 0) {
        // No direction to align.
        set_identity();
        return;
    }
    // rx turns d into (d.x, 0, h); along the x axis d is there already.
    Matrix rx(4);
    if (h != 0)
        rx.set_3x3(1, 0, 0,
                   0, d.z / h, -d.y / h,
                   0, d.y / h, d.z / h);
    // ry turns (d.x, 0, h) into (0, 0, 1).
    Matrix ry(h, 0, -d.x,
              0, 1, 0,
              d.x, 0, h);
    if (!inverse) {
        *this = ry * rx;
        return;
    }
    // The transpose of a rotation is its inverse, and inverting a product reverses its factors,
    // hence rx before ry here.
    rx.transpose();
    ry.transpose();
    *this = rx * ry;
}

void Matrix::transpose()
{
    n = 4;
    count = 16;
    // Visits only the elements above the diagonal; a full loop over c would swap each pair twice
    // and restore the matrix.
    for (int r = 0; r < 4; r++)
        for (int c = r + 1; c < 4; c++) {
            double t = m[4 * r + c];
            m[4 * r + c] = m[4 * c + r];
            m[4 * c + r] = t;
        }
}

Matrix Matrix::operator*(const Matrix& o) const
{
    // The separate result lets an operand also be the target of the assignment. Along x, a
    // translation by 5 times a scale by 2 gives m[0] = 2 and m[3] = 5, so 1 goes to 7; the other
    // order gives 2 * (1 + 5) = 12.
    Matrix result(4);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            result.m[4 * r + c] = m[4 * r] * o.m[c] + m[4 * r + 1] * o.m[4 + c] +
                                  m[4 * r + 2] * o.m[8 + c] + m[4 * r + 3] * o.m[12 + c];
    return result;
}

Matrix Matrix::operator+(const Matrix& o) const
{
    Matrix result(4);
    // The bottom row is added too: the sum of two affine matrices has m[15] = 2.
    for (int i = 0; i < 16; i++)
        result.m[i] = m[i] + o.m[i];
    return result;
}

Matrix Matrix::operator-(const Matrix& o) const
{
    Matrix result(4);
    for (int i = 0; i < 16; i++)
        result.m[i] = m[i] - o.m[i];
    return result;
}

Matrix Matrix::operator*(double s) const
{
    Matrix result(4);
    // m[15] is scaled with the rest, so for a nonzero s decompose divides the factor out again.
    for (int i = 0; i < 16; i++)
        result.m[i] = m[i] * s;
    return result;
}

Vector operator*(const Vector& v, const Matrix& mat)
{
    // Gives the same numbers as the transpose of mat applied to a column vector. An affine
    // matrix's translation therefore enters only the result's w: a translation by (5, 0, 0) turns
    // (1, 2, 3, 1) into (1, 2, 3, 6).
    const double* m = mat.m;
    double r[4];
    for (int c = 0; c < 4; c++)
        r[c] = v.x * m[c] + v.y * m[4 + c] + v.z * m[8 + c] + v.w * m[12 + c];
    return Vector(r[0], r[1], r[2], r[3]);
}

double Matrix::determinant_3x3(double a, double b, double c, double d, double e, double f,
                               double g, double h, double i)
{
    // Expands down the first column a, d, g of nine values in row order. A diagonal of 2, 3, 4
    // gives 2 * (3 * 4 - 0) = 24.
    return a * (e * i - f * h) - d * (b * i - c * h) + g * (b * f - c * e);
}

double Matrix::determinant_2x2(double a, double b, double c, double d)
{
    return a * d - b * c;
}

double Matrix::compute_determinant() const
{
    std::cout << "Matrix::compute_determinant" << std::endl;
    // Expands along the first row. In an affine matrix the minor of m[3] contains the row 0 0 0
    // and vanishes, so the translation has no effect on the result.
    double result = m[0] * minor_determinant(m, n, 0, 0) - m[1] * minor_determinant(m, n, 0, 1) +
                    m[2] * minor_determinant(m, n, 0, 2) - m[3] * minor_determinant(m, n, 0, 3);
    std::cout << "  result: " << result << std::endl;
    return result;
}

Matrix Matrix::compute_adjoint() const
{
    std::cout << "Matrix::compute_adjoint" << std::endl;
    Matrix result(4);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            // Row and column are swapped on purpose: the adjoint is the transpose of the cofactor
            // matrix, so element (r, c) comes from the minor without row c and column r.
            double cofactor = minor_determinant(m, n, c, r);
            result.m[4 * r + c] = (r + c) % 2 ? -cofactor : cofactor;
        }
    return result;
}

Matrix Matrix::compute_inverse() const
{
    std::cout << "Matrix::compute_inverse" << std::endl;
    double det = compute_determinant();
    // The limit applies to the plain determinant: scaling all three axes by 0.01 gives 1e-6 and is
    // inverted, by 0.001 gives 1e-9 and is not.
    if (std::fabs(det) < 1e-8) {
        std::cout << "Matrix::compute_inverse, non-singular matrix, no inverse!" << std::endl;
        return *this;
    }
    Matrix result = compute_adjoint();
    for (double& v : result.m)
        v /= det;
    return result;
}

int Matrix::decompose(const Matrix& mat, double out[16])
{
    // The algorithm works on row vectors: L is the transpose, L[r][c] = m[4c + r].
    double L[4][4];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            L[r][c] = mat.m[4 * c + r];

    if (L[3][3] == 0)
        return 0;
    // A common factor does not change a homogeneous transform, so it is removed first: twice the
    // identity yields scales of 1, not 2.
    if (L[3][3] != 1) {
        double w = L[3][3];
        for (auto& row : L)
            for (double& v : row)
                v /= w;
    }

    // P: L without its perspective column.
    Matrix p(4);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            p.m[4 * r + c] = L[r][c];
    // With the last column 0 0 0 1, p's determinant is that of its upper-left 3x3. A value of 0
    // means dependent rows, for which the scale divisions below would have a zero divisor.
    p.m[3] = p.m[7] = p.m[11] = 0;
    p.m[15] = 1;
    if (p.compute_determinant() == 0)
        return 0;

    double tran[16];
    if (L[0][3] != 0 || L[1][3] != 0 || L[2][3] != 0) {
        std::cout << "  computing perspective.." << std::endl;
        std::cout << "    right column: " << L[0][3] << ", " << L[1][3] << ", " << L[2][3] << std::endl;
        // L is P times an identity whose last column is the perspective vector, so that vector
        // solves P x = rhs.
        Vector rhs(L[0][3], L[1][3], L[2][3], L[3][3]);
        Vector persp = p.compute_inverse() * rhs;
        tran[U_PERSPX] = persp.x;
        tran[U_PERSPY] = persp.y;
        tran[U_PERSPZ] = persp.z;
        tran[U_PERSPW] = persp.w;
        L[0][3] = L[1][3] = L[2][3] = 0;
        L[3][3] = 1;
    } else {
        std::cout << "  no perspective" << std::endl;
        tran[U_PERSPX] = tran[U_PERSPY] = tran[U_PERSPZ] = tran[U_PERSPW] = 0;
    }

    for (int i = 0; i < 3; i++) {
        tran[U_TRANSX + i] = L[3][i];
        L[3][i] = 0;
    }

    Vector row[3] = {Vector(L[0][0], L[0][1], L[0][2]),
                     Vector(L[1][0], L[1][1], L[1][2]),
                     Vector(L[2][0], L[2][1], L[2][2])};

    // Scale and shear by Gram-Schmidt.
    tran[U_SCALEX] = row[0].length();
    row[0].normalize();
    // Each row must be normalised before the next is projected onto it. Rows (2, 0, 0) and (1, 3,
    // 0) give scale 2, projection 1, remainder (0, 3, 0), scale 3 and, after the division by that
    // scale, a shear of 1/3.
    tran[U_SHEARXY] = row[0].dot(row[1]);
    row[1] = row[1] - row[0] * tran[U_SHEARXY];
    tran[U_SCALEY] = row[1].length();
    row[1].normalize();
    tran[U_SHEARXY] /= tran[U_SCALEY];
    tran[U_SHEARXZ] = row[0].dot(row[2]);
    row[2] = row[2] - row[0] * tran[U_SHEARXZ];
    tran[U_SHEARYZ] = row[1].dot(row[2]);
    row[2] = row[2] - row[1] * tran[U_SHEARYZ];
    tran[U_SCALEZ] = row[2].length();
    row[2].normalize();
    tran[U_SHEARXZ] /= tran[U_SCALEZ];
    tran[U_SHEARYZ] /= tran[U_SCALEZ];

    // A left-handed frame: flip all scales.
    if (row[0].dot(row[1].cross(row[2])) < 0)
        for (int i = 0; i < 3; i++) {
            // Negating a scale together with its row keeps their product, and three flipped rows
            // turn the frame right-handed. A mirror in x alone thus comes out as scales -1, -1, -1
            // with a half turn about x.
            tran[U_SCALEX + i] = -tran[U_SCALEX + i];
            row[i] = -row[i];
        }

    // The rows now describe Rz Ry Rx for column vectors, x applied first, and row[0] is (cos y cos
    // z, cos y sin z, -sin y). Both the order and the sign of y differ from set_rotation(a, b, c),
    // so these angles cannot be handed to it unchanged.
    tran[U_ROTATEY] = std::asin(-row[0].z);
    if (std::cos(tran[U_ROTATEY]) != 0) {
        tran[U_ROTATEX] = std::atan2(row[1].z, row[2].z);
        tran[U_ROTATEZ] = std::atan2(row[0].y, row[0].x);
    } else {
        tran[U_ROTATEX] = std::atan2(-row[2].x, row[1].y);
        tran[U_ROTATEZ] = 0;
    }

    // Must stay in the order of the U_* enum, since one index serves both arrays. out is first
    // written below, after the last return of 0.
    static const char* const kLabels[16] = {
        "U_SCALEX", "U_SCALEY", "U_SCALEZ", "U_SHEARXY", "U_SHEARXZ", "U_SHEARYZ",
        "U_ROTATEX", "U_ROTATEY", "U_ROTATEZ", "U_TRANSX", "U_TRANSY", "U_TRANSZ",
        "U_PERSPX", "U_PERSPY", "U_PERSPZ", "U_PERSPW"};
    for (int i = 0; i < 16; i++) {
        out[i] = tran[i];
        std::cout << kLabels[i] << ": " << tran[i] << std::endl;
    }
    return 1;
}

std::ostream& operator<<(std::ostream& out, const Matrix& mat)
{
    for (int r = 0; r < 4; r++) {
        out << mat.m[4 * r] << " " << mat.m[4 * r + 1] << " " << mat.m[4 * r + 2] << " " << mat.m[4 * r + 3];
        if (r < 3)
            out << std::endl;
    }
    return out;
}
