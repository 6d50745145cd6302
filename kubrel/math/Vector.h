#pragma once

#include <iosfwd>

class Matrix;

// A point or direction: four doubles, copied by value.
//
// w rules: the three-value constructor, set(x, y, z) and every operation that
// returns a new Vector give w = 1; only the four-value constructor and
// set(x, y, z, w) store a caller's w, and only products with a Matrix compute
// another one. Arithmetic, comparisons, dot and cross products, lengths and
// distances use x, y, z only. In-place operations keep w unless noted.
class Vector
{
public:
    double x;
    double y;
    double z;
    double w;  // homogeneous coordinate, 1 for points

    constexpr Vector(double x, double y, double z) : x(x), y(y), z(z), w(1) {}
    constexpr Vector(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}

    void set(double x, double y, double z);
    void set(double x, double y, double z, double w);

    Vector operator+(const Vector& other) const { return Vector(x + other.x, y + other.y, z + other.z); }
    Vector operator-(const Vector& other) const { return Vector(x - other.x, y - other.y, z - other.z); }
    Vector operator-() const { return Vector(-x, -y, -z); }
    Vector operator*(double s) const { return Vector(s * x, s * y, s * z); }
    // A divisor of 0 is not tested: it gives infinities or NaNs.
    Vector operator/(double s) const { return Vector(x / s, y / s, z / s); }
    Vector cross(const Vector& other) const;
    Vector absolute() const;
    // Each component to the nearest whole number, halves upwards.
    Vector rounded() const;

    double dot(const Vector& other) const { return x * other.x + y * other.y + z * other.z; }
    double sum() const { return x + y + z; }
    double length_squared() const { return x * x + y * y + z * z; }
    double length() const;
    double distance_squared(const Vector& other) const;
    double distance(const Vector& other) const;

    // Exact comparisons of x, y, z; a NaN component makes vectors unequal.
    int operator==(const Vector& other) const { return x == other.x && y == other.y && z == other.z; }
    int operator!=(const Vector& other) const { return !(x == other.x && y == other.y && z == other.z); }
    // 0 when x is strictly the largest, 1 when y is, else 2 (ties give 2).
    int max_axis() const;

    // Divides by the length; a vector of length 0 stays unchanged.
    void normalize();
    void clamp(double lo, double hi);
    void multiply_elements(const Vector& other);
    void swap_yz();
    // this - n (this . n) for a unit vector n; w = 1.
    void remove_component(const Vector& n);
    // Counter-clockwise about a unit axis, angle in radians; w = 1.
    void rotate(const Vector& axis, double angle);
    // A random unit direction from three normal deviates.
    void random_direction();
    // x, y, z uniform in [lo, hi]; w unchanged.
    void set_random(double lo, double hi);
    // A random point in the unit ball; w = 1.
    void set_random_in_ball();

    // Matrices whose upper-left 3x3 is v v^T, respectively [v]x with
    // [v]x . u = v x u; the rest is the identity. Include math/Matrix.h to use.
    Matrix outer_product() const;
    Matrix cross_matrix() const;
};

Vector operator*(double s, const Vector& v);

// Where R lies relative to the directed segment P->Q in the xy plane:
// 1 left, -1 right, 0 on the segment (or R equal to P or Q), -2 before P,
// 2 beyond Q (and 2 for any other R when P equals Q). Cross values within
// 1e-6 of 0 count as collinear.
int orientation_2d(const Vector& p, const Vector& q, const Vector& r);
// 1 when the segments P-Q and R-S may cross (touching included), else 0.
int crosses_2d(const Vector& p, const Vector& q, const Vector& r, const Vector& s);

// "[x, y, z, w]" in the stream's number format, no end of line.
std::ostream& operator<<(std::ostream& out, const Vector& v);
// Room for the longest text print_default writes: four numbers of at most 13
// characters ("-1.23457e+308") with the brackets and separators.
constexpr int kVectorTextSize = 4 * 13 + 2 + 3 * 2;
// Writes at text what operator<< writes on a stream in its default format
// (six significant digits, no flags), with no stream in between; returns the
// end of what it wrote. Lines by the million print this way.
char* print_default(char* text, const Vector& v);
// Tracing reader of "<open> x <sep> y <sep> z <close>"; echoes each item read
// to standard output. w is not touched.
std::istream& operator>>(std::istream& in, Vector& v);

// Completes Matrix for the two functions above that return one.
#include "math/Matrix.h"
