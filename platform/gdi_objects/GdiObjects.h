// GDI objects kept in memory: logical palettes and fonts. A font records the
// LOGFONTW it was made from (the A call converts its face name from UTF-8).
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

// GetObjectW on a font fills a LOGFONTW (size at least 92); returns the bytes
// written, 0 for anything else.
int GetObjectW(HGDIOBJ object, int size, void* out);
// TRUE when the object existed; it is then gone.
BOOL DeleteObject(HGDIOBJ object);

// Test seam: live objects, and which call made the last font ('A', 'W' or 0).
int GdiObjectCount();
char LastFontCall();

}  // namespace platform
