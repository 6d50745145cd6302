#pragma once

// Random numbers from the C library's rand(), which the program never seeds:
// every run draws the same sequence.

// lo + (hi - lo) * (rand() mod 32768) / 32767: both ends can occur.
double random_uniform(double lo, double hi);
// A standard normal deviate by the polar method (one value per call).
double random_gaussian();
