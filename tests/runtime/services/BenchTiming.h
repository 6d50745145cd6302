// Timing shared by the service benchmarks.
#pragma once

#include <algorithm>
#include <chrono>

// Milliseconds per frame of `frames` calls of body(frame), best of `runs`:
// the machine is shared, the best run is the one least disturbed.
template <typename Body>
double BestMsPerFrame(int runs, int frames, Body body) {
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) body(i);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, ms / frames);
  }
  return best;
}
