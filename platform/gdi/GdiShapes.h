// Lines, outlines and fills on a DC with its selected pen and brush.
//
// A pen of width w draws, at each point of its path, the w x w square from
// (x - w/2, y - w/2). Rectangles and ellipses run their path along the
// rectangle's last row and column inside (right - 1, bottom - 1); the brush
// fills what the pen leaves inside (with a null pen one row and column less,
// as the path is not drawn). Lines and outlines honour SetROP2 (copy or XOR;
// each pixel of one call is touched once); fills of FillRect do not.
#pragma once

#include "platform/base/Types.h"

namespace platform {

constexpr INT R2_XORPEN = 7;
constexpr INT R2_COPYPEN = 13;
// Answers the previous mode; 0 for another mode or no DC.
INT SetROP2(HDC dc, INT mode);
INT GetROP2(HDC dc);

BOOL MoveToEx(HDC dc, INT x, INT y, POINT* previous);
// From the current position to (x, y), that point excluded; it becomes the
// current position.
BOOL LineTo(HDC dc, INT x, INT y);
// Segments between the points, the last point excluded; FALSE below 2 points.
BOOL Polyline(HDC dc, const POINT* points, INT count);
// Closed outline and an alternate-rule fill; FALSE below 2 points.
BOOL Polygon(HDC dc, const POINT* points, INT count);
BOOL Rectangle(HDC dc, INT left, INT top, INT right, INT bottom);
BOOL Ellipse(HDC dc, INT left, INT top, INT right, INT bottom);

// Fills [left, right) x [top, bottom) with a brush, or with system colour n
// when the brush value is n + 1 (n 0-30); any other value draws nothing and
// answers 0.
INT FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Inverts every other pixel (x + y even) of the rectangle's one-pixel frame;
// a second call undoes the first.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

}  // namespace platform
