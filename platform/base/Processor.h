// The processor query: CPUID, with answers a test can script.
#pragma once

#include "platform/base/Types.h"

namespace platform {

// regs receives EAX, EBX, ECX, EDX of CPUID for the leaf (subleaf 0).
// While any override is set, only overridden leaves answer; others give 0s.
void Cpuid(int32_t regs[4], int32_t leaf);

// Test seam: script the answer of one leaf; clear every scripted leaf.
void SetCpuidOverride(int32_t leaf, uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx);
void ClearCpuidOverrides();

}  // namespace platform
