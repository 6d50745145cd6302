/*
 * Scales rand() to a uniform range and builds normal deviates from pairs of such draws.
 */
#include "math/random.h"

#include <cmath>
#include <cstdlib>

double random_uniform(double lo, double hi)
{
    return lo + (hi - lo) * ((std::rand() % 32768) / 32767.0);
}

double random_gaussian()
{
    double s, t, r;
    // Rejects points outside the unit circle, and the origin, where log(r) / r has no value.
    do {
        s = random_uniform(-1, 1);
        t = random_uniform(-1, 1);
        r = s * s + t * t;
    } while (r > 1 || r == 0);
    return t * std::sqrt(-2 * std::log(r) / r);
}
