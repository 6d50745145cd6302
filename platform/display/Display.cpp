#include "platform/display/Display.h"

#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
int g_width = 1024, g_height = 768, g_bits = 32;
bool g_dc_available = true;
PALETTEENTRY g_system_palette[256] = {};
int g_screen_tag;  // the screen DC's address
HDC screen_dc() { return reinterpret_cast<HDC>(&g_screen_tag); }
}  // namespace

HDC GetDC(HWND window) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return window == nullptr && g_dc_available ? screen_dc() : nullptr;
}

int ReleaseDC(HWND, HDC dc) { return dc == screen_dc() ? 1 : 0; }

int GetDeviceCaps(HDC dc, int index) {
  if (dc != screen_dc()) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  switch (index) {
    case HORZRES: return g_width;
    case VERTRES: return g_height;
    case BITSPIXEL: return g_bits;
    case PLANES: return 1;
    case NUMCOLORS: return g_bits <= 8 ? 1 << g_bits : -1;
    case RASTERCAPS: return g_bits <= 8 ? RC_PALETTE : 0;
    case SIZEPALETTE: return g_bits <= 8 ? 1 << g_bits : 0;
    default: return 0;
  }
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out) {
  if (dc != screen_dc() || !out) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  UINT copied = 0;
  for (; copied < count && start + copied < 256; ++copied) out[copied] = g_system_palette[start + copied];
  return copied;
}

void SetScreenFormat(int width, int height, int bits_per_pixel) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_width = width;
  g_height = height;
  g_bits = bits_per_pixel;
}

void SetScreenDCAvailable(bool available) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_dc_available = available;
}

void SetSystemPaletteEntry(UINT index, PALETTEENTRY entry) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (index < 256) g_system_palette[index] = entry;
}

void ResetDisplay() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_width = 1024;
  g_height = 768;
  g_bits = 32;
  g_dc_available = true;
  for (PALETTEENTRY& e : g_system_palette) e = PALETTEENTRY{};
}

}  // namespace platform
