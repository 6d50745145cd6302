// Device contexts over pixels: memory DCs with DIB sections selected into
// them, window DCs (platform/windows), and copies of packed DIB pixels into a
// DC. Bitmaps of 24 and 32 bits per pixel, rows in either order.
#pragma once

#include "platform/base/Types.h"

namespace platform {

constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;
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
// A DIB section of 24 or 32 bits (BI_RGB); *bits receives its pixels, zeroed.
// Positive heights store rows bottom-up. Null for other formats or sizes.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// A 32-bit top-down bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, INT width, INT height);
// Bitmaps only: answers the previous bitmap, null for a bitmap selected elsewhere.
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

// Copies rows of a packed 24- or 32-bit DIB into the DC's bitmap at (x, y),
// clipped to it. Answers the rows copied, 0 on failure.
INT SetDIBitsToDevice(HDC dc, INT x, INT y, DWORD width, DWORD height, INT sourceX, INT sourceY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// The same, scaled to the destination rectangle (nearest pixel).
INT StretchDIBits(HDC dc, INT x, INT y, INT width, INT height, INT sourceX, INT sourceY, INT sourceWidth,
                  INT sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// The size of the bitmap selected into the DC, {0, 0} for none.
SIZE DCBitmapSize(HDC dc);
// Test seam: DCs and bitmaps alive.
size_t BitmapAndDCCount();

}  // namespace platform
