// The virtual display: the screen's pixels (drawn through window DCs,
// platform/gdi), device capabilities, the system palette and colours, and
// display modes listed and changed, at a format tests choose. Screens of 15
// and 16 bits store 5:5:5 words; up to 8 bits one system-palette index a byte.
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

// A device context of the whole screen (window null), a fresh one each call;
// null while the test hook says the screen has none. Release it with
// ReleaseDC. A window's own DC comes from platform/windows, whose GetDC and
// ReleaseDC take both.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC GetScreenDC();
// 1 for a DC of GetScreenDC (then deleted), 0 for any other.
int ReleaseScreenDC(HDC dc);
// The screen's values for its own DC and window DCs; memory DCs answer
// BITSPIXEL, PLANES, HORZRES and VERTRES of their bitmap.
int GetDeviceCaps(HDC dc, int index);
// Entries of the screen's system palette (256 entries; palette-based only at
// depths up to 8). Returns the number copied.
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out);

// Display modes: only the fields used.
constexpr DWORD DM_BITSPERPEL = 0x40000;
constexpr DWORD DM_PELSWIDTH = 0x80000;
constexpr DWORD DM_PELSHEIGHT = 0x100000;
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFF;
constexpr DWORD CDS_FULLSCREEN = 4;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
struct DEVMODEA {
  WORD dmSize;
  DWORD dmFields;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
};
// Mode `index` of the list, or the current mode for ENUM_CURRENT_SETTINGS
// (its depth as the screen was set: 15 or 16 for the 5:5:5 screen). FALSE
// past the list's end or while the test hook makes the query fail.
BOOL EnumDisplaySettingsA(const char* device, DWORD index, DEVMODEA* mode);
// Switches the screen to the fields the mode names (a listed mode only); a
// null mode returns to the start-up format. The screen's contents are
// cleared on every change.
LONG ChangeDisplaySettingsA(const DEVMODEA* mode, DWORD flags);

// The virtual screen (every monitor together) in screen coordinates; the
// screen itself unless a test sets other bounds (null: back to the screen).
RECT GetVirtualScreenBounds();
void SetVirtualScreenBounds(const RECT* bounds);

// System colours by index (0-30); 0 for others.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_BTNFACE = 15;
COLORREF GetSysColor(int index);

// Test seam: the screen's pixels.
COLORREF GetScreenPixel(int x, int y);
uint32_t GetScreenValue(int x, int y);  // as stored: an index, a 5:5:5 word, or 0x00RRGGBB
void SetScreenPixel(int x, int y, COLORREF color);
// Binary PPM of the whole screen; false when the file cannot be written.
bool DumpScreen(const char* path);

// Test seam: modes and refusals.
struct DisplayModeSize {
  int width, height, bits_per_pixel;
};
void SetDisplayModes(const DisplayModeSize* modes, int count);
void SetCurrentModeQueryFails(bool fails);
// The next `count` changes are refused with DISP_CHANGE_FAILED.
void RefuseDisplayChanges(int count);
// Changes made and refused since the reset.
int DisplayChangeCount();
void SetSysColor(int index, COLORREF color);
// The system icon size (GetSystemMetrics' SM_CXICON and SM_CYICON): 32 x 32
// until a test sets another; sides below 1 are taken as 1.
SIZE GetSystemIconSize();
void SetSystemIconSize(int width, int height);

// Test seam. Defaults: 1024 x 768 at 32 bits (also the start-up format), a
// DC available, every system palette entry black, the screen black, modes
// 640 x 480, 800 x 600 and 1024 x 768 at 8, 16 and 32 bits.
void SetScreenFormat(int width, int height, int bits_per_pixel);
void SetScreenDCAvailable(bool available);
void SetSystemPaletteEntry(UINT index, PALETTEENTRY entry);
void ResetDisplay();

}  // namespace platform
