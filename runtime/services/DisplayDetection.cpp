#include "runtime/services/DisplayDetection.h"

#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"

namespace korvex {
namespace {

constexpr int32_t kModeWithoutScreen = 8;
// Green 4 survives 5:6:5 pixels (6 green bits) and is lost in 5:5:5 ones.
constexpr platform::COLORREF kProbeColour = 0x00000400;

// 16 bits per pixel: the current settings tell 15 from 16; without them
// screen pixel (0, 0) is written for a moment and read back.
int32_t SixteenBitDepth() {
  platform::DEVMODEA settings{};
  settings.dmSize = sizeof settings;
  if (platform::EnumDisplaySettingsA(nullptr, platform::ENUM_CURRENT_SETTINGS, &settings))
    return settings.dmBitsPerPel == 15 ? 15 : 16;
  platform::HDC corner = platform::CreateScreenAreaDC(platform::POINT{0, 0}, platform::RECT{0, 0, 1, 1});
  if (!corner) return 16;
  const platform::COLORREF saved = platform::GetPixel(corner, 0, 0);
  platform::SetPixel(corner, 0, 0, kProbeColour);
  const platform::COLORREF back = platform::GetPixel(corner, 0, 0);
  platform::SetPixel(corner, 0, 0, saved);
  platform::DeleteDC(corner);
  return back == 0 ? 15 : 16;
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
  if (depth == 16) depth = SixteenBitDepth();
  platform::ReleaseDC(nullptr, screen);
  return ScreenDepthToMode(depth);
}

}  // namespace korvex
