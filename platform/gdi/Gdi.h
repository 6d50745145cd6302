// Device contexts over pixels: memory DCs with bitmaps selected into them,
// window DCs drawing into the virtual screen, blits, DIB copies, shapes and
// text (GdiText.h). Bitmaps of 8 (colour table), 16 (5:5:5 or 5:6:5), 24 and
// 32 bits per pixel, rows in either order.
//
// Coordinates are logical: SetWindowOrgEx names the logical point at device
// (0, 0). A window DC's device (0, 0) is its window's top-left on the screen.
// Drawing never leaves the bitmap, the window's area or the clip region.
#pragma once

#include "platform/base/Types.h"

namespace platform {

constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;  // the colour table holds 16-bit indexes into the DC's palette
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr INT OBJ_PEN = 1;
constexpr INT OBJ_BRUSH = 2;
constexpr INT OBJ_PAL = 5;
constexpr INT OBJ_FONT = 6;
constexpr INT OBJ_BITMAP = 7;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;  // bytes per row, a multiple of 4
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;  // first byte of the lowest-addressed row
};

// DeleteObject and GetObjectW (platform/gdi_objects) take bitmaps too: they
// come here for them.

// A memory DC holding an empty 1 x 1 bitmap until a bitmap is selected.
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);
// A DIB section; *bits receives its pixels, zeroed. 8 bits: a colour table of
// biClrUsed entries (0: 256), RGBQUADs or (DIB_PAL_COLORS) 16-bit indexes into
// the palette selected in `dc` (the system palette without one). 16 bits:
// BI_RGB is 5:5:5, BI_BITFIELDS takes the 5:5:5 or 5:6:5 masks. 24 and 32
// bits: BI_RGB. Positive heights store rows bottom-up. Null for other
// formats, sizes of 0 or beyond 32768, or pixel blocks beyond 2^31 bytes.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// A monochrome bitmap (1 plane, 1 bit per pixel; 0 black, 1 white), top
// down. `bits` (null: all 0) holds rows of ((width + 15) / 16) * 2 bytes, the
// leftmost pixel in the top bit. Null for other formats and for sizes of 0
// or beyond 32768.
HBITMAP CreateBitmap(INT width, INT height, UINT planes, UINT bitsPerPixel, const void* bits);
// A top-down bitmap of the depth of the DC's bitmap (null DC: 32 bits).
HBITMAP CreateCompatibleBitmap(HDC dc, INT width, INT height);
// Bitmaps (memory DCs only; null for one selected elsewhere), pens, brushes
// and fonts: answers the previous object of that kind (null standing for the
// default). Palettes go through SelectPalette.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, INT type);
bool IsBitmap(HGDIOBJ object);
// FALSE for a bitmap still selected into a DC, or the stock bitmap.
BOOL DeleteBitmap(HGDIOBJ bitmap);
// Fills a BITMAP; answers its size, 0 when the room is too small.
INT GetBitmapObject(HGDIOBJ bitmap, INT size, void* out);

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF GetPixel(HDC dc, INT x, INT y);
COLORREF SetPixel(HDC dc, INT x, INT y, COLORREF color);

// Copies a w x h block between DCs (SRCCOPY only); FALSE for other raster
// operations or a missing DC. The parts of the source outside its bitmap are
// not copied. StretchBlt scales to the nearest pixel.
BOOL BitBlt(HDC dest, INT x, INT y, INT width, INT height, HDC source, INT sourceX, INT sourceY, DWORD rop);
BOOL StretchBlt(HDC dest, INT x, INT y, INT width, INT height, HDC source, INT sourceX, INT sourceY,
                INT sourceWidth, INT sourceHeight, DWORD rop);

// The logical point at device (0, 0); the previous one into *previous.
BOOL SetWindowOrgEx(HDC dc, INT x, INT y, POINT* previous);
BOOL GetWindowOrgEx(HDC dc, POINT* origin);

// Clip regions: rectangles only. GetClipBox answers ERROR (0) for a DC
// without a clip region (the caller then takes its whole area), NULLREGION
// for an empty one, SIMPLEREGION with its logical box otherwise.
constexpr INT ERROR_REGION = 0;
constexpr INT NULLREGION = 1;
constexpr INT SIMPLEREGION = 2;
constexpr INT COMPLEXREGION = 3;
INT GetClipBox(HDC dc, RECT* box);
// Shrinks the clip region (the whole area when there is none) to the
// logical rectangle; answers the new region's kind.
INT IntersectClipRect(HDC dc, INT left, INT top, INT right, INT bottom);
// A copy of the region (device coordinates) becomes the clip region; a null
// region removes it. Answers the new region's kind, ERROR_REGION for a region
// handle that is not one.
INT SelectClipRgn(HDC dc, HRGN region);
// Copies the DC's clip region into `region` (made by CreateRectRgn): 1 when
// the DC has one, 0 when it has none (the region is then unchanged), -1 on
// error.
INT GetClipRgn(HDC dc, HRGN region);

// Colour tables of 8-bit-or-less DIB sections selected in the DC.
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);

// Palettes: SelectPalette answers the previous one (null: the default).
// RealizePalette on a screen DC at 8 bits or less loads the palette into the
// system palette; answers the entries realised.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);

// Rows [start, start + lines) of the bitmap (bottom row 0 for a bottom-up
// request) as a DIB of the header's format (8 bits with its colour table, 16,
// 24 or 32 bits BI_RGB). With null bits it fills the header's biSizeImage
// (and the colour table) and answers the bitmap's height. The bitmap must not
// be selected in a DC other than `dc`. Answers the lines copied, 0 on failure.
INT GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// Scan lines [start, start + lines) of a DIB (the formats StretchDIBits
// takes; scan 0 is the bottom row of a bottom-up DIB) into the bitmap, each
// colour converted to the bitmap's format; `bits` begins with scan `start`.
// Columns and rows outside the bitmap are left out. The bitmap must not be
// selected in a DC other than `dc`. Answers the lines copied, 0 on failure.
INT SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

// Copies rows of a packed 24- or 32-bit DIB into the DC's bitmap at (x, y),
// clipped to it. Answers the rows copied, 0 on failure.
INT SetDIBitsToDevice(HDC dc, INT x, INT y, DWORD width, DWORD height, INT sourceX, INT sourceY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// The same, scaled to the destination rectangle (nearest pixel). The source
// may also be 8 bits with its colour table or 16 bits (BI_RGB 5:5:5 or the
// BI_BITFIELDS masks). A bottom-up source counts sourceY from its bottom row.
INT StretchDIBits(HDC dc, INT x, INT y, INT width, INT height, INT sourceX, INT sourceY, INT sourceWidth,
                  INT sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Device capabilities of a memory DC (BITSPIXEL, PLANES, HORZRES,
// VERTRES); platform/display answers them for the screen's DCs.
INT MemoryDCCaps(HDC dc, INT index);
bool IsMemoryDC(HDC dc);

// Window DCs. A DC drawing into the virtual screen with device (0, 0) at
// `origin` (screen pixels), limited to `area`; released by ReleaseDC or
// DeleteDC. GetWindowDC covers the whole window with its frame;
// GetClientDC the client area, at the client's screen position (the frame
// taken as equal borders left, right and below). Null for no window.
HDC CreateScreenAreaDC(POINT origin, RECT area);
HDC GetWindowDC(HWND window);
HDC GetClientDC(HWND window);

// The size of the bitmap selected into the DC, {0, 0} for none.
SIZE DCBitmapSize(HDC dc);
// Test seam: DCs and bitmaps alive.
size_t BitmapAndDCCount();

}  // namespace platform
