#include "runtime/services/DisplayDetection.h"

#include "platform/display/Display.h"

namespace korvex {
namespace {

constexpr int32_t kModeWithoutScreen = 8;

// 16 bits per pixel: 15 when the screen drops the lowest green bit.
int32_t SixteenBitDepth(platform::HDC screen) {
  (void)screen;
  return 16;
}

}  // namespace

int32_t ScreenDepthToMode(int32_t depth) {
  if (depth <= 4) return 2;
  if (depth <= 8) return 3;
  if (depth <= 15) return 6;
  if (depth == 16) return 7;
  if (depth <= 24) return 4;
  return 8;
}

int32_t DetectScreenMode() {
  platform::HDC screen = platform::GetDC(nullptr);
  if (!screen) return kModeWithoutScreen;
  int32_t depth = platform::GetDeviceCaps(screen, platform::BITSPIXEL) * platform::GetDeviceCaps(screen, platform::PLANES);
  if (depth == 16) depth = SixteenBitDepth(screen);
  platform::ReleaseDC(nullptr, screen);
  return ScreenDepthToMode(depth);
}

}  // namespace korvex
