// Text on DCs: the DC's font (platform/gdi_objects) rendered with FreeType
// from the packaged DejaVu faces. A font's height below 0 is its em size in
// pixels, above 0 its cell height (ascent + descent), 0 the default (cell 16);
// weights from 600 up take the bold face, lfItalic the oblique one, face
// names with "Mono" or "Serif" those families. Quality 3
// (NONANTIALIASED_QUALITY) renders monochrome glyphs in the text colour;
// other qualities blend antialiased coverage into the pixels. Advances are
// the hinted ones; pairs are not kerned.
//
// The A calls take UTF-8 (the ANSI code page) with counts in bytes.
#pragma once

#include "platform/base/Types.h"

namespace platform {

constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr INT TRANSPARENT = 1;
constexpr INT OPAQUE = 2;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;
constexpr UINT ETO_OPAQUE = 2;
constexpr UINT ETO_CLIPPED = 4;

// Each answers the previous value (GDI_ERROR / 0 / CLR_INVALID for no DC).
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
INT SetBkMode(HDC dc, INT mode);
INT GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

// Draws `count` characters at the reference point the alignment names; with
// ETO_CLIPPED nothing leaves `rect`, with ETO_OPAQUE the rectangle is filled
// with the background colour first. A spacing array is not supported: it must
// be null. FALSE for no DC.
BOOL ExtTextOutW(HDC dc, INT x, INT y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                 const INT* spacing);
BOOL ExtTextOutA(HDC dc, INT x, INT y, UINT options, const RECT* rect, const char* text, UINT count,
                 const INT* spacing);
// Width and height (the cell) of the text as drawn.
BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, INT count, SIZE* size);

constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;

// Margins in pixels, tab length in average character widths (0: 8).
struct DRAWTEXTPARAMS {
  UINT cbSize;
  INT iTabLength;
  INT iLeftMargin;
  INT iRightMargin;
  UINT uiLengthDrawn;  // characters taken, set on return
};
static_assert(sizeof(DRAWTEXTPARAMS) == 20);

// Lines (split at line breaks unless DT_SINGLELINE, wrapped at spaces with
// DT_WORDBREAK) aligned in the rectangle and clipped to it unless DT_NOCLIP;
// vertical alignment applies to single lines. DT_CALCRECT draws nothing and
// sets the rectangle's right and bottom to the text's extent. A count of -1
// reads up to the NUL. Answers the height of the text (from the rectangle's
// top when aligned lower), 0 for no DC or no rectangle.
INT DrawTextExW(HDC dc, const WCHAR* text, INT count, RECT* rect, UINT format, DRAWTEXTPARAMS* params);
INT DrawTextExA(HDC dc, const char* text, INT count, RECT* rect, UINT format, DRAWTEXTPARAMS* params);
INT DrawTextW(HDC dc, const WCHAR* text, INT count, RECT* rect, UINT format);
INT DrawTextA(HDC dc, const char* text, INT count, RECT* rect, UINT format);

}  // namespace platform
