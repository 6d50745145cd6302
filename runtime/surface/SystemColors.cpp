/*
 * Keeps the system colours in one static table shared by the three exported functions. Filling it
 * reads each colour from the system and, on a 15- or 16-bit screen, passes the table through a
 * bitmap to get the values the screen can hold. Lookups then answer from the table, so a changed
 * system colour shows only after the table is filled again.
 */
#include "runtime/surface/SystemColors.h"

#include <cstring>

#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"

namespace {

constexpr int32_t kCachedColours = 29;
// This entry keeps the 0 it was initialised with instead of a system value.
constexpr int32_t kNeverRead = 25;
constexpr int32_t kProbeWidth = 100, kProbeHeight = 8;

struct SystemColourCache {
  uint32_t colours[kCachedColours] = {};
  bool filled = false;
};

SystemColourCache& Cache() {
  static SystemColourCache cache;
  return cache;
}

// Each colour drawn at (i, 0) of a bitmap like the screen and read back.
void ReadBackThroughScreenBitmap(platform::HDC screen, uint32_t* colours) {
  platform::HDC dc = platform::CreateCompatibleDC(screen);
  platform::HBITMAP bitmap = platform::CreateCompatibleBitmap(screen, kProbeWidth, kProbeHeight);
  if (dc && bitmap) {
    platform::HGDIOBJ old = platform::SelectObject(dc, bitmap);
    for (int32_t i = 0; i < kCachedColours; ++i) platform::SetPixel(dc, i, 0, colours[i]);
    // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out first.
    platform::SelectObject(dc, old);
    platform::BITMAPINFO info{};
    // The negative height makes the rows run top-down, so row 0 of the buffer is the row drawn
    // above.
    info.bmiHeader = {40, kProbeWidth, -kProbeHeight, 1, 24, platform::BI_RGB, 0, 0, 0, 0, 0};
    uint8_t rows[kProbeHeight][(kProbeWidth * 3 + 3) & ~3];
    if (platform::GetDIBits(dc, bitmap, 0, kProbeHeight, rows, &info, 0) > 0)
      for (int32_t i = 0; i < kCachedColours; ++i) {
        const uint8_t* p = &rows[0][3 * i];  // blue, green, red
        colours[i] = p[2] | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
      }
  }
  if (bitmap) platform::DeleteObject(bitmap);
  if (dc) platform::DeleteDC(dc);
}

}  // namespace

void CacheSystemColors() {
  SystemColourCache& cache = Cache();
  for (int32_t i = 0; i < kCachedColours; ++i)
    if (i != kNeverRead) cache.colours[i] = platform::GetSysColor(i);
  if (platform::HDC screen = platform::GetDC(nullptr)) {
    const int bits = platform::GetDeviceCaps(screen, platform::BITSPIXEL) * platform::GetDeviceCaps(screen, platform::PLANES);
    if (bits == 15 || bits == 16) ReadBackThroughScreenBitmap(screen, cache.colours);
    platform::ReleaseDC(nullptr, screen);
  }
  cache.filled = true;
}

uint32_t GetSystemColor(int32_t index) {
  if (index < 0 || index >= kCachedColours) return platform::GetSysColor(index);
  if (!Cache().filled) CacheSystemColors();
  return Cache().colours[index];
}

void RefreshSystemColors() {
  if (Cache().filled) CacheSystemColors();
}
