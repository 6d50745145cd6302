/*
 * Supplies the vector geometry beyond the inline operators: lengths, rotation, random vectors,
 * conversion to matrices, tests in the xy plane and text input and output. Apart from set, methods
 * that change coordinates one by one leave w alone, while those that assign a newly built Vector
 * reset it to 1. Lengths and distances come down to length_squared, so w does not enter them.
 */
#include "math/Vector.h"

#include "math/Matrix.h"
#include "math/random.h"

#include <charconv>
#include <cmath>
#include <iostream>

void Vector::set(double new_x, double new_y, double new_z)
{
    x = new_x;
    y = new_y;
    z = new_z;
    w = 1;
}

void Vector::set(double new_x, double new_y, double new_z, double new_w)
{
    x = new_x;
    y = new_y;
    z = new_z;
    w = new_w;
}

Vector Vector::cross(const Vector& o) const
{
    return Vector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
}

Vector Vector::absolute() const
{
    return Vector(std::fabs(x), std::fabs(y), std::fabs(z));
}

Vector Vector::rounded() const
{
    // Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2.
    return Vector(std::floor(x + 0.5), std::floor(y + 0.5), std::floor(z + 0.5));
}

double Vector::length() const
{
    return std::sqrt(length_squared());
}

double Vector::distance_squared(const Vector& other) const
{
    return (*this - other).length_squared();
}

double Vector::distance(const Vector& other) const
{
    return (*this - other).length();
}

int Vector::max_axis() const
{
    if (x > y && x > z)
        return 0;
    if (x < y && y > z)
        return 1;
    return 2;
}

void Vector::normalize()
{
    double len = length();
    if (len == 0)
        return;
    x /= len;
    y /= len;
    z /= len;
}

void Vector::clamp(double lo, double hi)
{
    // A NaN fails both comparisons and stays as it is; w is not clamped.
    for (double* c : {&x, &y, &z}) {
        if (*c > hi)
            *c = hi;
        else if (*c < lo)
            *c = lo;
    }
}

void Vector::multiply_elements(const Vector& other)
{
    x *= other.x;
    y *= other.y;
    z *= other.z;
}

void Vector::swap_yz()
{
    double t = y;
    y = z;
    z = t;
}

// What is left is perpendicular to n: for n = (0, 0, 1), (1, 2, 3) becomes (1, 2, 0).
void Vector::remove_component(const Vector& n)
{
    *this = *this - n * dot(n);
}

void Vector::rotate(const Vector& axis, double angle)
{
    double c = std::cos(angle);
    double s = std::sin(angle);
    // v' = c v + (1 - c)(a . v) a - s (v x a)
    Vector r = *this * c;
    // The sum is built in r because each term needs the vector as it was before the turn. A
    // quarter turn about z takes (1, 0, 0) to (0, 1, 0).
    r = r + axis * ((1 - c) * axis.dot(*this));
    r = r - cross(axis) * s;
    *this = r;
}

void Vector::random_direction()
{
    // Independent normal deviates have no preferred direction, so normalising them favours none;
    // uniform values from a cube would favour its corners.
    x = random_gaussian();
    y = random_gaussian();
    z = random_gaussian();
    normalize();
}

void Vector::set_random(double lo, double hi)
{
    x = random_uniform(lo, hi);
    y = random_uniform(lo, hi);
    z = random_uniform(lo, hi);
}

void Vector::set_random_in_ball()
{
    // Four normal deviates scaled onto the unit 3-sphere; the first three
    // coordinates are then uniform in the ball.
    double g[4];
    for (double& v : g)
        v = random_gaussian();
    double norm = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2] + g[3] * g[3]);
    set(g[0] / norm, g[1] / norm, g[2] / norm);
}

Matrix Vector::outer_product() const
{
    // Applied to u, the 3x3 part gives v (v . u), which for a unit v is the projection of u onto
    // v.
    return Matrix(x * x, x * y, x * z,
                  x * y, y * y, y * z,
                  x * z, y * z, z * z);
}

Matrix Vector::cross_matrix() const
{
    return Matrix(0, -z, y,
                  z, 0, -x,
                  -y, x, 0);
}

Vector operator*(double s, const Vector& v)
{
    return Vector(s * v.x, s * v.y, s * v.z);
}

int orientation_2d(const Vector& p, const Vector& q, const Vector& r)
{
    if (p == q)
        return r == p ? 0 : 2;
    if (r == p || r == q)
        return 0;
    // Twice the signed area of the triangle P, Q, R: for P (0, 0), Q (4, 0) and R (1, 2) it is 4 *
    // 2 - 0 = 8, so R lies left. The tolerance thus applies to an area, not to R's distance from
    // the line.
    double d = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    if (d > 1e-6)
        return 1;
    if (d < -1e-6)
        return -1;
    // Collinear: before P, beyond Q or on the segment.
    if ((q - p).dot(r - p) < 0)
        return -2;
    // For P (0, 0) and Q (4, 0), R (5, 0) gives -4 * 1 and lies beyond Q, while R (-1, 0) was
    // caught by the test before.
    if ((p - q).dot(r - q) < 0)
        return 2;
    return 0;
}

int crosses_2d(const Vector& p, const Vector& q, const Vector& r, const Vector& s)
{
    int a = orientation_2d(p, q, r);
    int b = orientation_2d(p, q, s);
    int c = orientation_2d(r, s, p);
    int d = orientation_2d(r, s, q);
    if (a * b <= 0)
        return 1;
    if (c * d <= 0)
        return 1;
    return 0;
}

std::ostream& operator<<(std::ostream& out, const Vector& v)
{
    return out << "[" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << "]";
}

char* print_default(char* text, const Vector& v)
{
    // A stream's default format is printf's %g with six digits, and so is
    // to_chars' general format with that precision.
    char* end = text + kVectorTextSize;
    *text++ = '[';
    const double values[4] = {v.x, v.y, v.z, v.w};
    for (int i = 0; i < 4; i++) {
        if (i > 0) {
            *text++ = ',';
            *text++ = ' ';
        }
        // Each call continues where the last one ended. No terminating zero is written, so the
        // caller must take the length from the returned pointer.
        text = std::to_chars(text, end, values[i], std::chars_format::general, 6).ptr;
    }
    *text++ = ']';
    return text;
}

std::istream& operator>>(std::istream& in, Vector& v)
{
    std::cout << "Vector operator>>" << std::endl;
    char ch = 0;
    in >> ch;
    std::cout << "read char " << ch << std::endl;
    // Takes three coordinates, not the four that operator<< writes. The separators may be any
    // characters other than white space, and a failed read shows only in the state of the stream.
    double* target[3] = {&v.x, &v.y, &v.z};
    for (int i = 0; i < 3; i++) {
        in >> *target[i];
        std::cout << "read T[" << i << "]: " << *target[i] << std::endl;
        if (i < 2)
            in >> ch;
    }
    in >> ch;
    std::cout << "read char " << ch << std::endl;
    return in;
}
