// Drawing through GDI on a device context: the copy of one DC into another
// through a device-independent bitmap (export 351), and the shapes of the
// facade and the gradient fill.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

// Copies width x height of the source DC (from its 0, 0) through a DIB of the
// source's depth into the destination at (dx, dy), stretched to
// dest_width x dest_height, or with `fit` scaled to fit inside them keeping
// the proportions. `pump` first dispatches every pending message of the
// thread. At 8 bits or less the DIB's colours are realised in the
// destination. Returns StretchDIBits's result: 0 on any failure, for sizes
// of 0 or less, or for a DIB beyond 2^31 bytes.
int32_t CopyDCThroughDIB(platform::HDC source, platform::HDC dest, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
                         int32_t width, int32_t height, int32_t dest_width, int32_t dest_height, int32_t pump,
                         int32_t fit);

// Shapes with a solid pen of the width and colour and, when `filled`, a
// solid brush of the fill colour. The ellipse and rectangle stay inside their
// box: left and top move in by pen_width / 2, right and bottom by
// (pen_width - 1) / 2. Filled with pen width 0: no pen (the ellipse then
// uses the whole box); a filled rectangle with pen width 0 draws nothing.
// The DC's pen and brush are restored. Answer the GDI call's result.
int32_t GDIEllipse(platform::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t fill_colour,
                   int32_t pen_width, uint32_t pen_colour, int32_t filled);
int32_t GDILine(platform::HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t pen_width,
                uint32_t colour);
int32_t GDIPolygon(platform::HDC dc, const platform::POINT* points, int32_t count, uint32_t fill_colour,
                   int32_t pen_width, uint32_t pen_colour, int32_t filled);
int32_t GDIRectangle(platform::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     uint32_t fill_colour, int32_t pen_width, uint32_t pen_colour, int32_t filled);
// FillRect with a solid brush made for the call.
int32_t GDIFillRect(platform::HDC dc, const platform::RECT* rect, uint32_t colour);
