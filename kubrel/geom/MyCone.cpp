/*
 * Builds a cone wedge by wedge, each of the complexity segments adding a side and a base triangle
 * with six vertices of their own.
 */
#include "geom/MyCone.h"

#include <cmath>

int MyCone::complexity = 10;

void MyCone::triangulate(int)
{
    const int n = complexity;
    const double r = bottom_radius, h = height * 0.5;
    const Vector apex(0, h, 0), base_centre(0, -h, 0);
    for (int i = 0; i < n; i++) {
        double a0 = kTwoPi * i / n, a1 = kTwoPi * (i + 1) / n;
        Vector r0(r * std::cos(a0), -h, r * std::sin(a0));
        Vector r1(r * std::cos(a1), -h, r * std::sin(a1));
        add_triangle(apex, r1, r0);
        add_triangle(base_centre, r0, r1);
    }
}
