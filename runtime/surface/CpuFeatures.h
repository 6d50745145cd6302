// The processor-feature word every new surface ORs into its flags: bit 0 MMX,
// 1 SSE, 2 SSE2, 3 and 4 further CPUID bits. Filled when a thread enters the
// surface layer; surfaces read it outside the surface lock, hence atomic.
// Tests set it directly.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> CpuFeatures;

// The word from CPUID (processor type first: none before the 586).
uint32_t ReadCpuFeatures();
