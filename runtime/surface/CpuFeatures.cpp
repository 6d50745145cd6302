/*
 * Condenses CPUID leaf 1 into the feature word, with nested tests so that SSE is reported only
 * with MMX, and SSE2 only with both.
 */
#include "runtime/surface/CpuFeatures.h"

#include "platform/base/Processor.h"

std::atomic<uint32_t> CpuFeatures{0};

uint32_t ReadCpuFeatures() {
  platform::SYSTEM_INFO info{};
  platform::GetSystemInfo(&info);
  if (info.dwProcessorType == platform::PROCESSOR_INTEL_386 || info.dwProcessorType == platform::PROCESSOR_INTEL_486)
    return 0;
  int32_t regs[4];
  platform::Cpuid(regs, 0);
  // Leaf 0 returns the highest basic leaf; 0 means leaf 1 cannot be asked for.
  if (regs[0] == 0) return 0;
  platform::Cpuid(regs, 1);
  const uint32_t edx = uint32_t(regs[3]);
  uint32_t features = 0;
  if (edx & 1u << 31) features = edx & 1u << 30 ? 0x18 : 0x8;
  if (edx & 1u << 23) {
    features |= 0x1;
    if (edx & 1u << 25) {
      features |= 0x2;
      if (edx & 1u << 26) features |= 0x4;
    }
  }
  return features;
}
