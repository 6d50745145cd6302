/*
 * Answers processor queries from the real CPUID instruction or from scripted values. A mutex
 * guards the table of scripted leaves, and the processor type override is a separate atomic.
 */
#include "platform/base/Processor.h"

#include <cpuid.h>

#include <atomic>
#include <map>
#include <mutex>

namespace platform {
namespace {

struct Registers {
  uint32_t r[4];
};

std::atomic<DWORD> processor_type_override{0};
std::mutex overrides_lock;
std::map<int32_t, Registers>& overrides() {
  static std::map<int32_t, Registers> table;
  return table;
}

}  // namespace

void Cpuid(int32_t regs[4], int32_t leaf) {
  {
    std::lock_guard guard(overrides_lock);
    // One scripted leaf is enough to keep every query off the real instruction until the table is
    // cleared.
    if (!overrides().empty()) {
      auto it = overrides().find(leaf);
      for (int i = 0; i < 4; ++i) regs[i] = it == overrides().end() ? 0 : int32_t(it->second.r[i]);
      return;
    }
  }
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(unsigned(leaf), 0, a, b, c, d);
  regs[0] = int32_t(a);
  regs[1] = int32_t(b);
  regs[2] = int32_t(c);
  regs[3] = int32_t(d);
}

void SetCpuidOverride(int32_t leaf, uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx) {
  std::lock_guard guard(overrides_lock);
  overrides()[leaf] = Registers{{eax, ebx, ecx, edx}};
}

void ClearCpuidOverrides() {
  std::lock_guard guard(overrides_lock);
  overrides().clear();
}

void GetSystemInfo(SYSTEM_INFO* info) {
  if (!info) return;
  // Read once, so the test and the value stored agree even if another thread changes the override.
  const DWORD type = processor_type_override;
  info->dwProcessorType = type ? type : PROCESSOR_INTEL_PENTIUM;
}

void SetProcessorTypeOverride(DWORD type) { processor_type_override = type; }

}  // namespace platform
