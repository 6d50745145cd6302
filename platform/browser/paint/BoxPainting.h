#pragma once
// Internal to the browser engine: what the layout's container draws with
// cairo besides text: list markers, borders in their styles, and the form
// controls' own parts (a layout is handed them as kBoxPainting).

#include "platform/browser/layout/BoxPainter.h"

namespace platform::browser {

// A marker that is a shape (disc, circle, square) in its box.
void DrawShapeMarker(_cairo* cr, const litehtml::list_marker& marker);

// The four borders of a box in their styles: dotted and dashed as runs,
// double as two lines, inset/outset/groove/ridge in two shades.
void DrawBorders(_cairo* cr, const litehtml::borders& borders, const litehtml::position& box);

// A check box or radio button of the box's size, ticked or not.
void DrawToggle(_cairo* cr, const litehtml::position& box, bool radio, bool checked);
// The drop-down arrow of a select, at the right of its content box.
void DrawDropArrow(_cairo* cr, const litehtml::position& content);

// The drawing above, as a layout is handed it.
extern const BoxPainter kBoxPainting;

}  // namespace platform::browser
