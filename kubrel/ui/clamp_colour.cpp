/*
 * Limits three floats in place; hi wins if lo exceeds it.
 */
#include "ui/clamp_colour.h"

void clamp_colour(float* rgb, float lo, float hi)
{
    for (int i = 0; i < 3; i++) {
        if (rgb[i] < lo)
            rgb[i] = lo;
        if (rgb[i] > hi)
            rgb[i] = hi;
    }
}
