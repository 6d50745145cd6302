#pragma once

// Clamps each of the three values to [lo, hi] in place.
void clamp_colour(float* rgb, float lo, float hi);
