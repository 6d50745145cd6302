#pragma once
// Internal to the browser engine: what the layout's drawing hands to the
// paint stage besides text, backgrounds and pictures. The engine gives a
// layout its painter (paint/BoxPainting.h) when it makes it.

struct _cairo;

namespace litehtml {
struct borders;
struct position;
struct list_marker;
}  // namespace litehtml

namespace platform::browser {

struct BoxPainter {
  // A list marker that is a shape (disc, circle, square) in its box.
  void (*shapeMarker)(_cairo* cr, const litehtml::list_marker& marker);
  // The four borders of a box in their styles.
  void (*borders)(_cairo* cr, const litehtml::borders& borders, const litehtml::position& box);
  // A check box or radio button of the box's size, ticked or not.
  void (*toggle)(_cairo* cr, const litehtml::position& box, bool radio, bool checked);
  // The drop-down arrow of a select, at the right of its content box.
  void (*dropArrow)(_cairo* cr, const litehtml::position& content);
};

}  // namespace platform::browser
