#pragma once
// Internal to the browser engine: what the layout's container draws with
// cairo besides text: list markers, borders in their styles, and the form
// controls' own parts.

#include <string>

struct _cairo;

namespace litehtml {
struct borders;
struct position;
struct list_marker;
}  // namespace litehtml

namespace platform::browser {

// A marker that is a shape (disc, circle, square) in its box.
void DrawShapeMarker(_cairo* cr, const litehtml::list_marker& marker);

// The text of a counted marker without its dot: decimal, alphabetic
// (a..z, aa...) or roman (to 3999, decimal past it) by the library's
// list-style-type; empty for a type that is a shape or none.
std::string MarkerText(int listStyleType, int index);

// The four borders of a box in their styles: dotted and dashed as runs,
// double as two lines, inset/outset/groove/ridge in two shades.
void DrawBorders(_cairo* cr, const litehtml::borders& borders, const litehtml::position& box);

// A check box or radio button of the box's size, ticked or not.
void DrawToggle(_cairo* cr, const litehtml::position& box, bool radio, bool checked);
// The drop-down arrow of a select, at the right of its content box.
void DrawDropArrow(_cairo* cr, const litehtml::position& content);

}  // namespace platform::browser
