// The processor-feature word every new surface ORs into its flags: bit 0 MMX,
// 1 SSE, 2 SSE2, 3 and 4 further CPUID bits. Filled when the surface layer
// starts; tests set it directly.
#pragma once

#include <cstdint>

extern uint32_t CpuFeatures;
