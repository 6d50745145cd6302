// The system colour cache: filled on first use, refreshed only once filled.
#include <gtest/gtest.h>

#include "platform/display/Display.h"
#include "runtime/surface/SystemColors.h"

namespace {

TEST(SystemColorsTest, CacheFollowsTheScreen) {
  platform::ResetDisplay();
  platform::SetSysColor(5, 0x123456);
  platform::SetSysColor(30, 0x0A0B0C);
  EXPECT_EQ(GetSystemColor(30), 0x0A0B0Cu);  // outside the cache: asked each time
  EXPECT_EQ(GetSystemColor(5), 0x123456u);    // fills the cache
  platform::SetSysColor(5, 0x654321);
  EXPECT_EQ(GetSystemColor(5), 0x123456u);    // cached
  platform::SetSysColor(25, 0xFFFFFF);
  RefreshSystemColors();
  EXPECT_EQ(GetSystemColor(5), 0x654321u);
  EXPECT_NE(GetSystemColor(25), 0xFFFFFFu);   // never read from the system

  platform::ResetDisplay();
}

}  // namespace
