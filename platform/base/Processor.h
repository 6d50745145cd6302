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

// System information: only the processor type is kept.
constexpr DWORD PROCESSOR_INTEL_386 = 386;
constexpr DWORD PROCESSOR_INTEL_486 = 486;
constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
struct SYSTEM_INFO {
  DWORD dwProcessorType;
};
// PROCESSOR_INTEL_PENTIUM unless a test scripted another type.
void GetSystemInfo(SYSTEM_INFO* info);
// Test seam: 0 goes back to the default.
void SetProcessorTypeOverride(DWORD type);

}  // namespace platform
