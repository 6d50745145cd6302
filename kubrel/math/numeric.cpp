/*
 * Stateless arithmetic helpers: rounding, distance and angles on a circle, a three-way comparison
 * and the reversal of byte order. The angle functions share the two constants below.
 */
#include "math/numeric.h"

#include <cmath>
#include <cstring>

namespace {
const double kPi = 3.14159265358979323846;
const double kTwoPi = 6.283185307179586;
}  // namespace

int round_to_int(double x)
{
    return static_cast<int>(std::floor(x + 0.5));
}

double circular_distance(double a, double b, double circumference)
{
    double d = std::fabs(a - b);
    // The way across the seam: for a = 350, b = 10 and circumference 360 it is 10 + (360 - 350) =
    // 20, shorter than the direct 340. Both positions must lie within the same turn.
    double around = a > b ? b + (circumference - a) : a + (circumference - b);
    return d < around ? d : around;
}

double wrap_angle(double angle)
{
    while (angle > kTwoPi)
        angle -= kTwoPi;
    while (angle < 0)
        angle += kTwoPi;
    return angle;
}

double angle_2d(double x, double y)
{
    if (x > 0)
        return std::atan(y / x);
    // atan reaches only from -pi/2 to pi/2, so the left half-plane is shifted by pi: (-1, 1) gives
    // -pi/4 + pi = 3 pi/4.
    if (x < 0)
        return y > 0 ? std::atan(y / x) + kPi : std::atan(y / x) - kPi;
    return y > 0 ? kPi / 2 : -kPi / 2;
}

int compare_doubles(const double* a, const double* b)
{
    if (*a < *b)
        return -1;
    if (*a == *b)
        return 0;
    return 1;
}

uint16_t byte_swap_16(uint16_t value)
{
    return static_cast<uint16_t>((value << 8) | (value >> 8));
}

double byte_swap_double(double value)
{
    unsigned char bytes[sizeof(double)];
    std::memcpy(bytes, &value, sizeof bytes);
    for (size_t i = 0; i < sizeof bytes / 2; i++) {
        unsigned char t = bytes[i];
        bytes[i] = bytes[sizeof bytes - 1 - i];
        bytes[sizeof bytes - 1 - i] = t;
    }
    std::memcpy(&value, bytes, sizeof bytes);
    return value;
}
