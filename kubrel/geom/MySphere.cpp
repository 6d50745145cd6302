/*
 * Builds a sphere from complexity squared quads, stepping the polar angle outside and the
 * longitude inside.
 */
#include "geom/MySphere.h"

#include <cmath>

int MySphere::complexity = 30;

namespace {

// phi is the longitude, theta the polar angle from +y.
Vector sphere_point(double r, double phi, double theta)
{
    return Vector(r * (std::cos(phi) * std::sin(theta)), r * std::cos(theta),
                  r * (std::sin(phi) * std::sin(theta)));
}

}  // namespace

void MySphere::triangulate(int)
{
    const int n = complexity;
    const double r = radius;
    for (int i = 0; i < n; i++) {
        double theta0 = kPi * i / n, theta1 = kPi * (i + 1) / n;
        for (int j = 0; j < n; j++) {
            // The quarter turn puts the seam at +z.
            double phi0 = kTwoPi * j / n + kHalfPi, phi1 = kTwoPi * (j + 1) / n + kHalfPi;
            // In the first band both theta0 corners meet at the pole, so only the quad's second
            // triangle has area.
            add_quad(sphere_point(r, phi0, theta0), sphere_point(r, phi0, theta1),
                     sphere_point(r, phi1, theta0), sphere_point(r, phi1, theta1));
        }
    }
}
