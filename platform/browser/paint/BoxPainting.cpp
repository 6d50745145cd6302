/*
 * Draws the parts of a laid-out box into a cairo context, and hands these functions to the layout
 * as the table kBoxPainting. Borders go from DrawBorders, which builds one quadrilateral a side,
 * to DrawSide, which picks the fills or the stroke for the style. Backgrounds go through
 * DrawBackground, which lays the colour first and the picture over it. The only state shared
 * between calls is the cairo context. Apart from the clip pair, each painter in the table restores
 * the graphics state it changes, while each PushClip must be matched by a later PopClip.
 */
#include "platform/browser/paint/BoxPainting.h"

#include <cairo.h>
#include <litehtml/litehtml.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/browser/layout/TextShaping.h"

namespace platform::browser {

namespace {

// Shade scales the colour channels but not alpha, so a darkened translucent border stays as
// translucent: red 200 at shade 0.5 becomes 100 / 255.
void SetColor(cairo_t* cr, const litehtml::web_color& c, double shade = 1) {
  cairo_set_source_rgba(cr, c.red * shade / 255.0, c.green * shade / 255.0, c.blue * shade / 255.0, c.alpha / 255.0);
}

// The side of a box as a quadrilateral: outer edge a-b, inner edge d-c,
// the corners mitred where the sides meet.
struct Side {
  // Point d lies across the width from a, and c from b. Band and the dashed stroke interpolate
  // along those pairs, so a side listed in another order would come out twisted.
  double ax, ay, bx, by, cx, cy, dx, dy;
};

// Leaves the closed path current, for the caller to fill or clip with.
void Outline(cairo_t* cr, const Side& s) {
  cairo_move_to(cr, s.ax, s.ay);
  cairo_line_to(cr, s.bx, s.by);
  cairo_line_to(cr, s.cx, s.cy);
  cairo_line_to(cr, s.dx, s.dy);
  cairo_close_path(cr);
}

void Fill(cairo_t* cr, const Side& s) {
  Outline(cr, s);
  cairo_fill(cr);
}

// The part of a side between fractions `from` and `to` of its width.
Side Band(const Side& s, double from, double to) {
  auto mix = [](double outer, double inner, double t) { return outer + (inner - outer) * t; };
  // Keeps the a-b, c-d order, so that a band is itself a Side. For a top border 6 wide, 2/3 to 1
  // gives the strip from 4 to 6 below the outer edge, its ends still on the mitres.
  return Side{mix(s.ax, s.dx, from), mix(s.ay, s.dy, from), mix(s.bx, s.cx, from), mix(s.by, s.cy, from),
              mix(s.bx, s.cx, to),   mix(s.by, s.cy, to),   mix(s.ax, s.dx, to),   mix(s.ay, s.dy, to)};
}

// `topOrLeft`: the side is the top or left one, which inset draws dark.
void DrawSide(cairo_t* cr, const litehtml::border& border, const Side& s, bool topOrLeft) {
  if (border.width <= 0 || border.style == litehtml::border_style_none ||
      border.style == litehtml::border_style_hidden) {
    return;
  }
  const double dark = 0.5;
  switch (border.style) {
    case litehtml::border_style_double: {
      SetColor(cr, border.color);
      // Under 3 wide, each third would be thinner than a unit, so the side is filled whole. At 3
      // it is a line of 1, a gap of 1 and a line of 1.
      if (border.width < 3) {
        Fill(cr, s);
      } else {
        Fill(cr, Band(s, 0, 1.0 / 3));
        Fill(cr, Band(s, 2.0 / 3, 1));
      }
      return;
    }
    case litehtml::border_style_inset:
    case litehtml::border_style_outset:
      // Inset darkens the top and left, outset the bottom and right: for outset on the bottom side
      // both operands are false, so they are equal and the shade is dark.
      SetColor(cr, border.color, (border.style == litehtml::border_style_inset) == topOrLeft ? dark : 1);
      Fill(cr, s);
      return;
    case litehtml::border_style_groove:
    case litehtml::border_style_ridge: {
      const bool groove = border.style == litehtml::border_style_groove;
      // A groove's outer half is dark on the top and left and its inner half on the bottom and
      // right; a ridge swaps the two.
      SetColor(cr, border.color, groove == topOrLeft ? dark : 1);
      Fill(cr, Band(s, 0, 0.5));
      SetColor(cr, border.color, groove == topOrLeft ? 1 : dark);
      Fill(cr, Band(s, 0.5, 1));
      return;
    }
    case litehtml::border_style_dotted:
    case litehtml::border_style_dashed: {
      // Runs along the middle of the side: dots as long as the border is
      // wide, dashes three times that, with gaps of the same length.
      SetColor(cr, border.color);
      const double w = border.width;
      const double run = border.style == litehtml::border_style_dotted ? w : 3 * w;
      double dashes[] = {run, run};
      cairo_save(cr);
      // Clipped to the side, so that the runs keep its mitred corners.
      Outline(cr, s);
      cairo_clip(cr);
      // A line as wide as the border, run along its middle, covers the side from outer to inner
      // edge. Butt caps keep each run at its length, where the other caps would reach into the
      // gaps.
      cairo_set_line_width(cr, w);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_set_dash(cr, dashes, 2, 0);
      cairo_move_to(cr, (s.ax + s.dx) / 2, (s.ay + s.dy) / 2);
      cairo_line_to(cr, (s.bx + s.cx) / 2, (s.by + s.cy) / 2);
      cairo_stroke(cr);
      cairo_restore(cr);
      return;
    }
    default:
      SetColor(cr, border.color);
      Fill(cr, s);
      return;
  }
}

// Draws `picture` scaled to bg.image_size at (bg.position_x, bg.position_y),
// repeated as bg.repeat says, inside bg.clip_box.
void DrawPicture(_cairo* cr, _cairo_surface* picture, const litehtml::background_paint& bg) {
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  // Returns before the save, so the state stays balanced, and keeps zero sizes out of the
  // divisions below.
  if (width <= 0 || height <= 0 || bg.image_size.width <= 0 || bg.image_size.height <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
  cairo_clip(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
  // The pattern maps the box's space onto the picture's pixels.
  cairo_matrix_t matrix;
  // A pattern matrix goes from drawing space to picture pixels, the inverse of the scaling seen.
  // With a picture 100 wide shown 50 wide, the factor is 2, and the point 10 right of position_x
  // reads pixel column 20.
  cairo_matrix_init_scale(&matrix, static_cast<double>(width) / bg.image_size.width,
                          static_cast<double>(height) / bg.image_size.height);
  cairo_matrix_translate(&matrix, -bg.position_x, -bg.position_y);
  cairo_pattern_set_matrix(pattern, &matrix);
  const bool repeatX = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
  const bool repeatY = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
  // Edges padded, not faded into nothing, as the picture is scaled.
  cairo_pattern_set_extend(pattern, repeatX || repeatY ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern);
  // One direction repeated: the other keeps to the picture's own band.
  double x = bg.clip_box.x, y = bg.clip_box.y, w = bg.clip_box.width, h = bg.clip_box.height;
  // The extend mode acts in both directions, so the rectangle has to hold back the one not
  // repeated. With no repeat at all it also stops the padded edge pixels from smearing across the
  // clip box.
  if (!repeatX) {
    x = bg.position_x;
    w = bg.image_size.width;
  }
  if (!repeatY) {
    y = bg.position_y;
    h = bg.image_size.height;
  }
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  // The context holds its own reference to the pattern as its source, so this drops only the one
  // made here.
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
}

// Draws the square, circle and disc markers; for other types nothing is drawn.
void DrawShapeMarker(_cairo* cr, const litehtml::list_marker& marker) {
  const litehtml::position& p = marker.pos;
  cairo_save(cr);
  SetColor(cr, marker.color);
  const double r = std::min(p.width, p.height) / 2.0;
  const double cx = p.x + p.width / 2.0;
  const double cy = p.y + p.height / 2.0;
  switch (marker.marker_type) {
    case litehtml::list_style_type_square:
      cairo_rectangle(cr, p.x, p.y, p.width, p.height);
      cairo_fill(cr);
      break;
    case litehtml::list_style_type_circle:
      cairo_set_line_width(cr, 1);
      // The radius is drawn in by half the line width to keep the ring inside the marker: an 8 by
      // 8 box strokes at 3.5 and reaches 4. The lower bound keeps tiny boxes from giving a zero or
      // negative radius.
      cairo_arc(cr, cx, cy, std::max(r - 0.5, 0.5), 0, 2 * M_PI);
      cairo_stroke(cr);
      break;
    case litehtml::list_style_type_disc:
      cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    default: break;
  }
  cairo_restore(cr);
}

// Each side's inner corners are set in by the widths of its neighbours, which makes adjoining
// sides share a diagonal. With left 4 and top 2 at the origin, both meet along (0,0) to (4,2). A
// neighbour of width 0 leaves that end square.
void DrawBorders(_cairo* cr, const litehtml::borders& b, const litehtml::position& box) {
  const double x0 = box.x, y0 = box.y, x1 = box.right(), y1 = box.bottom();
  const double l = b.left.width, t = b.top.width, r = b.right.width, bt = b.bottom.width;
  cairo_save(cr);
  DrawSide(cr, b.top, Side{x0, y0, x1, y0, x1 - r, y0 + t, x0 + l, y0 + t}, true);
  DrawSide(cr, b.bottom, Side{x0, y1, x1, y1, x1 - r, y1 - bt, x0 + l, y1 - bt}, false);
  DrawSide(cr, b.left, Side{x0, y0, x0, y1, x0 + l, y1 - bt, x0 + l, y0 + t}, true);
  DrawSide(cr, b.right, Side{x1, y0, x1, y1, x1 - r, y1 - bt, x1 - r, y0 + t}, false);
  cairo_restore(cr);
}

// The path is cleared first because cairo_arc joins an existing current point to the arc with a
// straight line. Insetting by 0.5 puts the 1-wide outline on whole pixels when the box has whole
// coordinates.
void DrawToggle(_cairo* cr, const litehtml::position& box, bool radio, bool checked) {
  // Text drawn before leaves its end as the path's current point.
  cairo_new_path(cr);
  cairo_save(cr);
  const double cx = box.x + box.width / 2.0;
  const double cy = box.y + box.height / 2.0;
  const double r = std::min(box.width, box.height) / 2.0;
  cairo_set_line_width(cr, 1);
  if (radio) {
    cairo_arc(cr, cx, cy, r - 0.5, 0, 2 * M_PI);
  } else {
    cairo_rectangle(cr, box.x + 0.5, box.y + 0.5, box.width - 1, box.height - 1);
  }
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Keeps the path, so that the stroke below outlines the same shape.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.46, 0.46, 0.46);
  cairo_stroke(cr);
  if (checked) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (radio) {
      cairo_arc(cr, cx, cy, r / 2, 0, 2 * M_PI);
      cairo_fill(cr);
    } else {
      cairo_set_line_width(cr, 2);
      cairo_move_to(cr, box.x + box.width * 0.2, cy);
      cairo_line_to(cr, box.x + box.width * 0.42, box.y + box.height * 0.75);
      cairo_line_to(cr, box.x + box.width * 0.8, box.y + box.height * 0.25);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

void DrawDropArrow(_cairo* cr, const litehtml::position& content) {
  cairo_save(cr);
  const double size = 8;
  const double x = content.right() - size;
  // Centres a triangle half as high as it is wide: in a content box 20 high it starts 8 down and
  // its tip is at 12.
  const double y = content.y + (content.height - size / 2) / 2.0;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + size, y);
  cairo_line_to(cr, x + size / 2, y + size / 2);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Draws nothing without a scaled font. The baseline is measured up from the box's bottom by the
// font's descent, and text is drawn piece by piece until it passes the clip's right edge.
void DrawText(_cairo* cr, const char* text, const TextFont& font, const litehtml::web_color& color,
              const litehtml::position& box, int width) {
  if (!font.scaled) return;
  cairo_save(cr);
  cairo_set_scaled_font(cr, font.scaled);
  SetColor(cr, color);
  const double baseline = box.bottom() - font.descent;
  cairo_move_to(cr, box.x, baseline);
  double clipLeft, clipTop, clipRight, clipBottom;
  cairo_clip_extents(cr, &clipLeft, &clipTop, &clipRight, &clipBottom);
  if (font.shaper) {
    std::vector<ShapedGlyph> shaped;
    std::vector<cairo_glyph_t> glyphs;
    double pen = box.x;
    ForEachTextPiece(text, [&](const char* piece) {
      const double advance = font.shaper->Shape(piece, std::char_traits<char>::length(piece), shaped);
      glyphs.clear();
      // Shaped positions are relative to the piece, so the pen is added here; cairo_show_glyphs
      // does not move the current point, hence the running pen.
      for (const ShapedGlyph& glyph : shaped) glyphs.push_back({glyph.index, pen + glyph.x, baseline + glyph.y});
      cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
      pen += advance;
      return pen < clipRight;  // the rest is out of sight
    });
  } else {
    ForEachTextPiece(text, [&](const char* piece) {
      // Advances the current point past the piece, which is where the next one starts.
      cairo_show_text(cr, piece);
      double x, y;
      cairo_get_current_point(cr, &x, &y);
      return x < clipRight;
    });
  }
  if (font.underline) {
    // Uses the width passed in, as the loops above may stop before the end of the text.
    cairo_rectangle(cr, box.x, baseline + 1, width, 1);
    cairo_fill(cr);
  }
  if (font.strike) {
    // Half the x-height above the baseline.
    cairo_text_extents_t x;
    cairo_scaled_font_text_extents(font.scaled, "x", &x);
    // The bearing is negative above the baseline: -8 with the baseline at 100 puts the line at 96.
    // Rounding keeps it on a whole pixel.
    cairo_rectangle(cr, box.x, std::round(baseline + x.y_bearing / 2), width, 1);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void DrawBackground(_cairo* cr, const litehtml::background_paint& bg, _cairo_surface* picture) {
  if (bg.color.alpha != 0) {
    cairo_save(cr);
    SetColor(cr, bg.color);
    // The root's colour fills the whole clip box, not just its border box.
    const litehtml::position& box = bg.is_root ? bg.clip_box : bg.border_box;
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  if (picture) DrawPicture(cr, picture, bg);
}

void DrawChosenRow(_cairo* cr, const litehtml::position& row) {
  cairo_save(cr);
  cairo_rectangle(cr, row.x, row.y, row.width, row.height);
  cairo_set_source_rgb(cr, 0xce / 255.0, 0xce / 255.0, 0xce / 255.0);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Fills the whole box in the border's grey, then the face over it, inset on all sides: a 100 by 30
// box with a border of 2 gets a 96 by 26 face.
void DrawButtonFace(_cairo* cr, const litehtml::position& box, int border_pixels) {
  cairo_save(cr);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_set_source_rgb(cr, 0x76 / 255.0, 0x76 / 255.0, 0x76 / 255.0);
  cairo_fill(cr);
  cairo_rectangle(cr, box.x + border_pixels, box.y + border_pixels, box.width - 2 * border_pixels,
                  box.height - 2 * border_pixels);
  cairo_set_source_rgb(cr, 0xef / 255.0, 0xef / 255.0, 0xef / 255.0);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Leaves its save open for PopClip. Nested clips intersect, so an inner box can only narrow the
// outer one.
void PushClip(_cairo* cr, const litehtml::position& box) {
  cairo_save(cr);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_clip(cr);
}

// Also undoes other graphics state set since the matching PushClip. Without one, cairo puts the
// context into an error state and draws no more.
void PopClip(_cairo* cr) { cairo_restore(cr); }

}  // namespace

// The header's extern declaration gives this const object external linkage. The designated
// initialisers must follow the order in which BoxPainter declares its members.
const BoxPainter kBoxPainting{.text = DrawText,
                              .background = DrawBackground,
                              .shapeMarker = DrawShapeMarker,
                              .borders = DrawBorders,
                              .toggle = DrawToggle,
                              .dropArrow = DrawDropArrow,
                              .chosenRow = DrawChosenRow,
                              .buttonFace = DrawButtonFace,
                              .pushClip = PushClip,
                              .popClip = PopClip};

}  // namespace platform::browser
