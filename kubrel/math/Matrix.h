#pragma once

#include "math/Vector.h"

#include <iosfwd>

// A 4x4 transform, copied by value.
//
// Elements are stored row by row: m[4 r + c] is row r, column c. Points are
// column vectors multiplied from the right (p' = M p), so an affine matrix
// keeps its translation in m[3], m[7], m[11] and its bottom row is 0 0 0 1.
// A product A * B applies B first. Every matrix has n = 4 and count = 16:
// element access, the adjoint, the determinant and decompose use n as the
// row stride.
class Matrix
{
public:
    int n;        // row length, always 4
    int count;    // n * n
    double m[16];

    // The identity of dimension n (4 at every call site).
    explicit Matrix(int n);
    Matrix(double m0, double m1, double m2, double m3,
           double m4, double m5, double m6, double m7,
           double m8, double m9, double m10, double m11,
           double m12, double m13, double m14, double m15);
    // As set_3x3.
    Matrix(double a, double b, double c,
           double d, double e, double f,
           double g, double h, double i);

    void set_values(double m0, double m1, double m2, double m3,
                    double m4, double m5, double m6, double m7,
                    double m8, double m9, double m10, double m11,
                    double m12, double m13, double m14, double m15);
    // Upper-left 3x3 from nine values in row order, the rest of an identity.
    void set_3x3(double a, double b, double c,
                 double d, double e, double f,
                 double g, double h, double i);
    void set_identity();
    void set_zero();
    // u, v, w become the columns of the upper-left 3x3.
    void set_columns(const Vector& u, const Vector& v, const Vector& w);
    void set_translation(double tx, double ty, double tz);
    void set_translation(const Vector& t);
    void set_scale(double sx, double sy, double sz);
    void set_scale(const Vector& s);
    // The identity with -1 in m[10] if flip_z, m[5] if flip_y, m[0] if flip_x.
    void set_mirror(int flip_z, int flip_y, int flip_x);
    // Rotation about a unit axis, angle in radians. For column vectors it
    // turns points clockwise seen against the axis (the transpose of the
    // usual matrix): pass -angle for the counter-clockwise rotation.
    void set_rotation(const Vector& axis, double angle);
    // Rx(a) Ry(b) Rz(c), radians; Rz applies first and Ry(b) is the usual
    // y rotation by -b.
    void set_rotation(double a, double b, double c);
    // Rotation that turns the direction onto +z, or with inverse set the one
    // that turns +z onto the direction. Normalises direction in place.
    void set_z_alignment(Vector& direction, int inverse);
    void transpose();

    Matrix operator*(const Matrix& other) const;
    Matrix operator+(const Matrix& other) const;
    Matrix operator-(const Matrix& other) const;
    Matrix operator*(double s) const;
    // M (x, y, z, w) with all four components; no division by the result's w.
    // Inline: meshes apply it to millions of positions as they read them.
    Vector operator*(const Vector& v) const
    {
        double r[4];
        for (int i = 0; i < 4; i++)
            r[i] = m[4 * i] * v.x + m[4 * i + 1] * v.y + m[4 * i + 2] * v.z + m[4 * i + 3] * v.w;
        return Vector(r[0], r[1], r[2], r[3]);
    }

    double element(int row, int column) const { return m[column + row * n]; }

    static double determinant_3x3(double a, double b, double c,
                                  double d, double e, double f,
                                  double g, double h, double i);
    static double determinant_2x2(double a, double b, double c, double d);

    // The three routines below print their progress to standard output.
    double compute_determinant() const;
    Matrix compute_adjoint() const;
    // The inverse, or an unchanged copy when |determinant| < 1e-8.
    Matrix compute_inverse() const;

    // Splits a transform into sixteen values in the order of the U_* indices
    // below (scale, shear, rotation in radians, translation, perspective),
    // printing each. Returns 1, or 0 (leaving out untouched) when m[15] is 0
    // or the part without perspective is singular. mat is not changed.
    static int decompose(const Matrix& mat, double out[16]);
};

// Indices of Matrix::decompose's output values.
enum {
    U_SCALEX, U_SCALEY, U_SCALEZ,
    U_SHEARXY, U_SHEARXZ, U_SHEARYZ,
    U_ROTATEX, U_ROTATEY, U_ROTATEZ,
    U_TRANSX, U_TRANSY, U_TRANSZ,
    U_PERSPX, U_PERSPY, U_PERSPZ, U_PERSPW
};

// The row vector v times the matrix, all four components.
Vector operator*(const Vector& v, const Matrix& mat);

// The four rows, values separated by " ", an end of line after the first three.
std::ostream& operator<<(std::ostream& out, const Matrix& mat);
