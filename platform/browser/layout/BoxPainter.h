#pragma once
// Internal to the browser engine: everything the layout's drawing hands to
// the paint stage. The layout lays out and measures; every pixel of a page
// is set by its painter (paint/BoxPainting.h), which the engine gives a
// layout when it makes it.

#include <algorithm>
#include <cstddef>
#include <string>

struct _cairo;
struct _cairo_scaled_font;
struct _cairo_surface;

namespace litehtml {
struct background_paint;
struct borders;
struct position;
struct list_marker;
struct web_color;
}  // namespace litehtml

namespace platform::browser {

class TextShaper;

// A font as the layout made it: the face that measures its text also draws it.
struct TextFont {
  _cairo_scaled_font* scaled = nullptr;  // owned by the layout; null: its text is not drawn
  TextShaper* shaper = nullptr;          // owned by the layout; null: set by cairo alone, unkerned
  bool underline = false;
  bool strike = false;
  int size = 16;     // pixels
  int descent = 0;   // below the baseline, in whole pixels
};

// cairo turns a whole text into glyphs at once, 24 bytes each: a long word
// is measured and drawn in pieces, cut between characters. `f` takes each
// piece as a C string and returns false to stop.
template <class F>
void ForEachTextPiece(const char* text, F f) {
  constexpr size_t kPieceBytes = 4096;
  const size_t length = std::char_traits<char>::length(text);
  if (length <= kPieceBytes) {
    f(text);
    return;
  }
  std::string piece;
  for (size_t at = 0; at < length;) {
    size_t end = std::min(length, at + kPieceBytes);
    while (end < length && end > at && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    if (end == at) end = std::min(length, at + kPieceBytes);
    piece.assign(text + at, end - at);
    if (!f(piece.c_str())) return;
    at = end;
  }
}

// The painter's calls, all onto the context `cr` in page pixels.
struct BoxPainter {
  // `text` in `font` and `color` on the line `box` (its bottom less the
  // font's descent is the baseline). `width`: the text's width as the
  // layout measured it, which its underline and strike take.
  void (*text)(_cairo* cr, const char* text, const TextFont& font, const litehtml::web_color& color,
               const litehtml::position& box, int width);
  // A box's background: its colour over its border box (the root's over its
  // clip box), then `picture` as bg places it; null: no picture.
  void (*background)(_cairo* cr, const litehtml::background_paint& bg, _cairo_surface* picture);
  // A list marker that is a shape (disc, circle, square) in its box.
  void (*shapeMarker)(_cairo* cr, const litehtml::list_marker& marker);
  // The four borders of a box in their styles.
  void (*borders)(_cairo* cr, const litehtml::borders& borders, const litehtml::position& box);
  // A check box or radio button of the box's size, ticked or not.
  void (*toggle)(_cairo* cr, const litehtml::position& box, bool radio, bool checked);
  // The drop-down arrow of a select, at the right of its content box.
  void (*dropArrow)(_cairo* cr, const litehtml::position& content);
  // The grey behind a list box's chosen option, on its row.
  void (*chosenRow)(_cairo* cr, const litehtml::position& row);
  // A push button's face as buttons are drawn by default: its box with a
  // border `border_pixels` wide.
  void (*buttonFace)(_cairo* cr, const litehtml::position& box, int border_pixels);
  // Limits what is drawn to `box` until the matching popClip; clips nest.
  void (*pushClip)(_cairo* cr, const litehtml::position& box);
  void (*popClip)(_cairo* cr);
};

}  // namespace platform::browser
