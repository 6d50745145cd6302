// GDI objects kept in memory: logical palettes, fonts, pens and brushes, and
// the stock objects. A font records the LOGFONTW it was made from (the A call
// converts its face name from UTF-8).
#pragma once

#include "platform/base/Types.h"

namespace platform {

constexpr int LF_FACESIZE = 32;
constexpr BYTE PC_NOCOLLAPSE = 0x04;

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60 && offsetof(LOGFONTA, lfItalic) == 20 &&
              offsetof(LOGFONTA, lfFaceName) == 28);
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfFaceName) == 28);

// A palette of the given entries (flags kept); null for a null record, a
// count of 0 or above 256 (nothing else here needs more).
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Copies up to `count` entries from `start`; returns the number copied.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);

// Fonts: the face name is read within its 32 units and stored with its NUL.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontIndirectW(const LOGFONTW* font);

// Solid pens and brushes. A pen of width 0 draws one pixel wide.
constexpr INT PS_SOLID = 0;
constexpr INT PS_NULL = 5;
HPEN CreatePen(INT style, INT width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);

// Rectangular regions (all the clipping here needs): the rectangle is kept
// as given, in device coordinates when it serves as a clip region.
HRGN CreateRectRgn(INT left, INT top, INT right, INT bottom);
BOOL SetRectRgn(HRGN region, INT left, INT top, INT right, INT bottom);
// The region's rectangle; false for a handle that is not a region.
bool ReadRegion(HGDIOBJ region, RECT* out);

// Stock objects: never freed (DeleteObject answers TRUE and keeps them).
constexpr INT WHITE_BRUSH = 0;
constexpr INT BLACK_BRUSH = 4;
constexpr INT NULL_BRUSH = 5;
constexpr INT WHITE_PEN = 6;
constexpr INT BLACK_PEN = 7;
constexpr INT NULL_PEN = 8;
constexpr INT SYSTEM_FONT = 13;  // a DC's font until another is selected
HGDIOBJ GetStockObject(INT index);

// What a pen or brush draws, read by the GDI drawing calls: false for a
// handle that is not one (or is gone). A null pen or brush reads as drawing
// nothing (*draws false).
struct PenInfo {
  bool draws;
  INT width;  // at least 1
  COLORREF color;
};
struct BrushInfo {
  bool draws;
  COLORREF color;
};
bool ReadPen(HGDIOBJ pen, PenInfo* out);
bool ReadBrush(HGDIOBJ brush, BrushInfo* out);
bool IsFont(HGDIOBJ object);
bool IsPalette(HGDIOBJ object);
// The font's record; false for anything else.
bool ReadFont(HGDIOBJ font, LOGFONTW* out);

// GetObjectA on a font fills a LOGFONTA (size at least 60; the face name in
// UTF-8, cut to whole characters within 31 bytes), on a bitmap a BITMAP.
int GetObjectA(HGDIOBJ object, int size, void* out);
// GetObjectW on a font fills a LOGFONTW (size at least 92), on a bitmap a
// BITMAP (platform/gdi); returns the bytes written, 0 for anything else.
int GetObjectW(HGDIOBJ object, int size, void* out);
// TRUE when the object existed; it is then gone.
BOOL DeleteObject(HGDIOBJ object);

// Test seam: live objects (stock objects not counted), and which call made the last font ('A', 'W' or 0).
int GdiObjectCount();
char LastFontCall();

}  // namespace platform
