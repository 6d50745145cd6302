/*
 * Checks Cpuid and GetSystemInfo with real and overridden answers; overrides outlast a call, so
 * the tests clear them.
 */
#include "platform/base/Processor.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ProcessorTest, RealCpuidReportsSse2OnThisArchitecture) {
  ClearCpuidOverrides();
  int32_t regs[4];
  Cpuid(regs, 0);
  // Leaf 0 returns the highest basic leaf in EAX, so leaf 1 may be asked next.
  ASSERT_GE(regs[0], 1);
  Cpuid(regs, 1);
  EXPECT_NE(uint32_t(regs[3]) & (1u << 26), 0u);  // every x86-64 has SSE2
  EXPECT_NE(uint32_t(regs[3]) & (1u << 23), 0u);  // and MMX
}

TEST(ProcessorTest, OverridesAnswerTheirLeavesAndZeroTheRest) {
  SetCpuidOverride(1, 0x11, 0x22, 0x33, 0x44);
  int32_t regs[4];
  Cpuid(regs, 1);
  EXPECT_EQ(regs[0], 0x11);
  EXPECT_EQ(regs[3], 0x44);
  // While an override is set, other leaves read as zero, not from the real processor.
  Cpuid(regs, 0);
  EXPECT_EQ(regs[0], 0);
  EXPECT_EQ(regs[3], 0);
  ClearCpuidOverrides();
  Cpuid(regs, 0);
  EXPECT_GE(regs[0], 1);
}

TEST(ProcessorTest, SystemInfoReportsAScriptableProcessorType) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwProcessorType, PROCESSOR_INTEL_PENTIUM);
  SetProcessorTypeOverride(PROCESSOR_INTEL_486);
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwProcessorType, PROCESSOR_INTEL_486);
  // Zero removes the override.
  SetProcessorTypeOverride(0);
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwProcessorType, PROCESSOR_INTEL_PENTIUM);
}

}  // namespace
}  // namespace platform
