// The virtual display: device capabilities of the screen and its system
// palette, at a depth tests choose.
#pragma once

#include "platform/base/Types.h"

namespace platform {

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int SIZEPALETTE = 104;
constexpr int RC_PALETTE = 0x100;

// The screen's device context (window null); null while the test hook says
// the screen has none. Release it with ReleaseDC.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);
// Entries of the screen's system palette (256 entries; palette-based only at
// depths up to 8). Returns the number copied.
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out);

// Test seam. Defaults: 1024 x 768 at 32 bits, a DC available, every system
// palette entry black.
void SetScreenFormat(int width, int height, int bits_per_pixel);
void SetScreenDCAvailable(bool available);
void SetSystemPaletteEntry(UINT index, PALETTEENTRY entry);
void ResetDisplay();

}  // namespace platform
