// Entering and leaving the surface layer, per thread and nestable: the first
// thread in builds the library prototypes, the last one out frees them. Each
// new thread refreshes CpuFeatures and the NT flag and is registered with the
// shared palettes.
#pragma once

#include <cstdint>

void InitSurfaceThread();
// Unknown threads: nothing.
void ExitSurfaceThread();

// 1 once a thread entered on a system of the NT family.
int32_t IsNTFamily();
// Threads entered and not fully left (for tests and diagnostics).
int32_t SurfaceThreadCount();
