#pragma once

#include <cstdint>

// Small numeric helpers shared by the whole program. Angles are in radians.

// floor(x + 0.5): halves round upwards, so -2.5 gives -2.
int round_to_int(double x);
// Distance of a and b on a circle of the given circumference.
double circular_distance(double a, double b, double circumference);
// Into [0, 2 pi] by whole turns; 2 pi itself stays.
double wrap_angle(double angle);
// The angle of (x, y) in (-pi, pi]; unlike atan2, (negative, 0) gives -pi and
// (0, 0) gives -pi/2.
double angle_2d(double x, double y);
// -1, 0 or 1 in the shape of a qsort comparison; 1 also when either is NaN.
int compare_doubles(const double* a, const double* b);

// For the file formats stored in big-endian order.
uint16_t byte_swap_16(uint16_t value);
double byte_swap_double(double value);
