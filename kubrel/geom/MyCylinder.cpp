/*
 * Builds a cylinder wedge by wedge, the three flags deciding which of side, bottom and top each
 * wedge adds.
 */
#include "geom/MyCylinder.h"

#include <cmath>

int MyCylinder::complexity = 10;

void MyCylinder::triangulate(int)
{
    const int n = complexity;
    const double r = radius, h = height * 0.5;
    for (int i = 0; i < n; i++) {
        double a0 = kTwoPi * i / n, a1 = kTwoPi * (i + 1) / n;
        Vector t0(r * std::cos(a0), h, r * std::sin(a0));
        Vector t1(r * std::cos(a1), h, r * std::sin(a1));
        Vector b0(r * std::cos(a0), -h, r * std::sin(a0));
        Vector b1(r * std::cos(a1), -h, r * std::sin(a1));
        // Corners go in strip order, giving the triangles (t0, t1, b0) and (t1, b1, b0).
        if (side)
            add_quad(t0, t1, b0, b1);
        if (bottom)
            add_triangle(Vector(0, -h, 0), b0, b1);
        if (top)
            add_triangle(Vector(0, h, 0), t1, t0);
    }
}
