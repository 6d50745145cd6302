// Shapes drawn with a fill style and an ink effect: the shape white on black
// in a mask, the fill ANDed into it, the result blitted transparently.
#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/core/ErrorCodes.h"
#include "runtime/surface/Fills.h"
#include "runtime/surface/SurfacePrototypes.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0;
constexpr int32_t kEffectAnd = 4;

// Box arithmetic runs in 64 bits and is saturated here for 32-bit calls: 3000000000 becomes
// 2147483647 instead of wrapping to a negative coordinate.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

enum class Shape { kEllipse, kRectangle };

// One pass's mask shape: filled white, or an outline of pen width in pen colour.
struct MaskShape {
  bool filled;
  int32_t pen;
  // White adds the pen's ring to the mask; black cuts it out of a filled shape, leaving that ring
  // free for the outline.
  uint32_t pen_colour;
};

// The two work surfaces of a shape box, and the blits between them.
class ShapeWork {
 public:
  // Width and height are narrowed to 32 bits, so callers must pass a box that fits: ClippedBox
  // bounds it by the clip size, and the polygon and line code test it against INT32_MAX. A
  // negative depth class falls back to class 0.
  ShapeWork(cSurfaceHandle* target, int64_t left, int64_t top, int64_t width, int64_t height)
      : target_(target), left_(left), top_(top), w_(int32_t(width)), h_(int32_t(height)) {
    cSurfaceHandle* prototype = surface_prototypes::DIBDCPrototype(std::max(target->implementation->depthClass, 0));
    fill_.Create(w_, h_, prototype);
    mask_.Create(w_, h_, prototype);
    // At 8 bits the pixels are palette indices, so both work surfaces take the target's palette to
    // keep colours matching across the blits. A failure is only noted in the work handle's
    // lastError; construction goes on.
    if (target->implementation->depth == 8)
      for (cSurfaceHandle* h : {&fill_, &mask_})
        if (!h->implementation->SetPalette(target->implementation->palette, 0)) h->lastError = korvex::ErrPaletteDepth;
    // Black is both the mask's background and its transparent colour, so whatever the shape leaves
    // untouched is skipped in the final blit.
    mask_.implementation->SetTransparentColor(kBlack);
    mask_.FillColor(kBlack);
  }

  // One pass: the fill (its origin at the shape's corner), the mask drawn by
  // draw(dc, mask, box left, box top), AND, and the transparent blit with the
  // caller's effect. 0 without a DC.
  template <typename Draw>
  int32_t Pass(CFillData* fill, int64_t shape_left, int64_t shape_top, uint32_t blit_flags, int32_t effect,
               uintptr_t parameter, Draw draw) {
    // The box may start inside the shape after clipping, and the offset makes up for it: shape
    // left -10 and box left 0 give -10, so the pattern stays tied to the shape and not to the
    // visible part.
    const int32_t previous = fill->SetOffset(Clamp32(shape_left - left_), Clamp32(shape_top - top_));
    fill->FillSurface(&fill_, w_, h_, 1);
    platform::HDC dc = mask_.GetDC();
    if (!dc) {
      // The old offset is packed as x in the low word and y in the high word, both signed:
      // 0xFFF60005 unpacks to x 5, y -10. The fill belongs to the caller, so it is put back on
      // this early exit too.
      fill->SetOffset(int16_t(previous & 0xFFFF), int16_t(uint32_t(previous) >> 16));
      target_->lastError = korvex::ErrLockFailed;
      return 0;
    }
    draw(dc, mask_, left_, top_);
    // GDI drawing ends here; the DC is given back before the mask is used as a blit destination.
    mask_.ReleaseDC(dc);
    // White mask pixels keep the fill's value and black ones turn it to 0, so the mask now holds
    // the fill cut to the shape. Fill pixels that are themselves black count as transparent in the
    // next blit.
    fill_.Blit(&mask_, 0, 0, 0, 0, w_, h_, 0, kEffectAnd, 0, 0);
    mask_.Blit(target_, Clamp32(left_), Clamp32(top_), 0, 0, w_, h_, 1, effect, parameter, blit_flags);
    fill->SetOffset(int16_t(previous & 0xFFFF), int16_t(uint32_t(previous) >> 16));
    // The same work surfaces serve a second pass when a shape has both fill and outline; without
    // this the first pass's pixels would still be in the mask and be blitted again.
    mask_.FillColor(kBlack);
    return 1;
  }

  // Turns the shape's edges into mask coordinates by subtracting the box corner. They may be
  // negative or run past the mask when the shape is clipped, which keeps the curve and outline of
  // the whole shape instead of fitting them to the visible part.
  int32_t Pass(CFillData* fill, int64_t shape_left, int64_t shape_top, Shape shape, int64_t l, int64_t t, int64_t r,
               int64_t b, const MaskShape& m, uint32_t blit_flags, int32_t effect, uintptr_t parameter) {
    return Pass(fill, shape_left, shape_top, blit_flags, effect, parameter,
                [&](platform::HDC dc, cSurfaceHandle&, int64_t bl, int64_t bt) {
                  DrawMask(dc, m, [&](platform::HDC d, int64_t inset_l, int64_t inset_t, int64_t inset_r, int64_t inset_b) {
                    if (shape == Shape::kEllipse)
                      platform::Ellipse(d, Clamp32(l - bl + inset_l), Clamp32(t - bt + inset_t), Clamp32(r - bl - inset_r),
                                        Clamp32(b - bt - inset_b));
                    else
                      platform::Rectangle(d, Clamp32(l - bl + inset_l), Clamp32(t - bt + inset_t),
                                          Clamp32(r - bl - inset_r), Clamp32(b - bt - inset_b));
                  });
                });
  }

  // No mask: the fill itself, blitted transparently.
  void FillOnly(CFillData* fill, uint32_t blit_flags, int32_t effect, uintptr_t parameter) {
    // The fill's offset is not touched here, so the caller sets it before and restores it after.
    // The transparent colour is set on fill_ because the constructor sets it on the mask only.
    fill->FillSurface(&fill_, w_, h_, 1);
    fill_.implementation->SetTransparentColor(kBlack);
    fill_.Blit(target_, Clamp32(left_), Clamp32(top_), 0, 0, w_, h_, 1, effect, parameter, blit_flags);
  }

 private:
  // The mask's pen and brush around draw(dc, inset left, top, right, bottom):
  // an outline lies inside its box.
 public:
  // Public and static so that the polygon and line code can use it in their own draw callbacks. A
  // pen width of 0 or less selects the stock null pen, and an unfilled shape the null brush, so
  // neither leaves marks.
  template <typename Draw>
  static void DrawMask(platform::HDC dc, const MaskShape& m, Draw draw) {
    platform::HPEN pen = m.pen > 0 ? platform::CreatePen(platform::PS_SOLID, m.pen, m.pen_colour) : nullptr;
    platform::HBRUSH brush = m.filled ? platform::CreateSolidBrush(kWhite) : nullptr;
    platform::HGDIOBJ old_pen =
        platform::SelectObject(dc, pen ? platform::HGDIOBJ(pen) : platform::GetStockObject(platform::NULL_PEN));
    platform::HGDIOBJ old_brush =
        platform::SelectObject(dc, brush ? platform::HGDIOBJ(brush) : platform::GetStockObject(platform::NULL_BRUSH));
    // GDI centres a pen on the edge, so the box is drawn in by about half the pen. Pen 4 gives
    // near 2 and far 1, turning 0..20 into 2..19; pen 1 gives 0 and 0. The far side needs less
    // because right and bottom are exclusive.
    const int64_t near = m.pen > 0 ? m.pen / 2 : 0, far = m.pen > 0 ? (m.pen - 1) / 2 : 0;
    draw(dc, near, near, far, far);
    // The old objects go back before the deletes, since GDI does not delete a pen or brush that is
    // still selected into a DC.
    platform::SelectObject(dc, old_pen);
    platform::SelectObject(dc, old_brush);
    if (pen) platform::DeleteObject(pen);
    if (brush) platform::DeleteObject(brush);
  }

 private:
  cSurfaceHandle* target_;
  int64_t left_, top_;
  int32_t w_, h_;
  cSurfaceHandle fill_, mask_;
};

// Left and top are inclusive, right and bottom exclusive, so r - l is the width. 64 bits leave
// room for subtracting origins and adding margins.
struct Box {
  int64_t l, t, r, b;
};

// The normalised rectangle cut to the clip rectangle, in implementation
// coordinates; false when nothing is left.
bool ClippedBox(cSurfaceHandle* h, int32_t left, int32_t top, int32_t right, int32_t bottom, Box* shape, Box* box) {
  *shape = {int64_t(std::min(left, right)) - h->originX, int64_t(std::min(top, bottom)) - h->originY,
            int64_t(std::max(left, right)) - h->originX, int64_t(std::max(top, bottom)) - h->originY};
  int32_t cx, cy, cw, ch;
  h->implementation->GetClipRect(&cx, &cy, &cw, &ch);
  *box = {std::max<int64_t>(shape->l, cx), std::max<int64_t>(shape->t, cy), std::min<int64_t>(shape->r, int64_t(cx) + cw),
          std::min<int64_t>(shape->b, int64_t(cy) + ch)};
  // With origin 5, edges 50 and 10 give a shape of 5..45; a clip of 0..30 cuts the box to 5..30
  // while the shape stays whole for drawing. Equal edges make an empty box and return false.
  return box->r > box->l && box->b > box->t;
}

}  // namespace

int32_t cSurfaceHandle::EllipseEx(int32_t left, int32_t top, int32_t right, int32_t bottom, CFillData* fill,
                                  int32_t width, CFillData* outline, uint32_t blit_flags, uintptr_t, int32_t effect,
                                  uintptr_t parameter, int32_t filled) {
  Box shape, box;
  if (!ClippedBox(this, left, top, right, bottom, &shape, &box)) return 0;
  // The work surfaces and the blit are in implementation coordinates.
  const int32_t ox = originX, oy = originY;
  // The origin was already subtracted in ClippedBox, so leaving it set would shift the result
  // twice. No return may come between here and the restore below.
  originX = originY = 0;
  ShapeWork work(this, box.l, box.t, box.r - box.l, box.b - box.t);
  int32_t result = 1;
  // The fill goes first with a black pen one pixel thinner than the outline, so it reaches one
  // pixel under the ring and leaves no gap along the curve. Width 5 cuts out a ring of 4; width 1
  // cuts out none.
  if (width > 0) {
    if (filled && fill)
      result = work.Pass(fill, shape.l, shape.t, Shape::kEllipse, shape.l, shape.t, shape.r, shape.b,
                         {true, width - 1, kBlack}, blit_flags, effect, parameter);
    // Skipped when the fill pass got no DC. If neither style is given, nothing is drawn and the
    // result stays 1.
    if (result && outline)
      result = work.Pass(outline, shape.l, shape.t, Shape::kEllipse, shape.l, shape.t, shape.r, shape.b,
                         {false, width, kWhite}, blit_flags, effect, parameter);
  } else if (fill) {
    result = work.Pass(fill, shape.l, shape.t, Shape::kEllipse, shape.l, shape.t, shape.r, shape.b, {true, 0, kWhite},
                       blit_flags, effect, parameter);
  }
  originX = ox;
  originY = oy;
  return result;
}

int32_t cSurfaceHandle::EllipseBlend(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                     CFillData* outline, uint32_t blit_flags, uintptr_t unused, int32_t effect,
                                     uintptr_t parameter) {
  // Width 0 would take the fill-only branch of EllipseEx, which has no fill here, so it is turned
  // away as nothing to draw.
  if (width == 0) return 0;
  return EllipseEx(left, top, right, bottom, nullptr, width, outline, blit_flags, unused, effect, parameter, 0);
}

int32_t cSurfaceHandle::EllipseFill(int32_t left, int32_t top, int32_t right, int32_t bottom, CFillData* fill,
                                    uint32_t blit_flags, uintptr_t unused, int32_t effect, uintptr_t parameter) {
  if (!fill) return 0;
  return EllipseEx(left, top, right, bottom, fill, 0, nullptr, blit_flags, unused, effect, parameter, 1);
}

int32_t cSurfaceHandle::RectangleEx(int32_t left, int32_t top, int32_t right, int32_t bottom, CFillData* fill,
                                    int32_t width, CFillData* outline, uint32_t blit_flags, uintptr_t, int32_t effect,
                                    uintptr_t parameter, int32_t filled) {
  Box shape, box;
  if (!ClippedBox(this, left, top, right, bottom, &shape, &box)) return 0;
  const int32_t ox = originX, oy = originY;
  originX = originY = 0;
  ShapeWork work(this, box.l, box.t, box.r - box.l, box.b - box.t);
  int32_t result = 1;
  // The outline goes first and the fill then leaves out a ring of the full pen width. Straight
  // edges meet exactly, so the two do not overlap and the effect is not applied twice to the same
  // pixels.
  if (width > 0) {
    if (outline)
      result = work.Pass(outline, shape.l, shape.t, Shape::kRectangle, shape.l, shape.t, shape.r, shape.b,
                         {false, width, kWhite}, blit_flags, effect, parameter);
    if (result && filled && fill)
      result = work.Pass(fill, shape.l, shape.t, Shape::kRectangle, shape.l, shape.t, shape.r, shape.b,
                         {true, width, kBlack}, blit_flags, effect, parameter);
  } else if (fill) {
    // A rectangle without an outline covers its whole clipped box, so no mask is needed. FillOnly
    // leaves the offset alone, hence the same set and restore that Pass does.
    const int32_t previous = fill->SetOffset(Clamp32(shape.l - box.l), Clamp32(shape.t - box.t));
    work.FillOnly(fill, blit_flags, effect, parameter);
    fill->SetOffset(int16_t(previous & 0xFFFF), int16_t(uint32_t(previous) >> 16));
  }
  originX = ox;
  originY = oy;
  return result;
}

int32_t cSurfaceHandle::RectangleBlend(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                       CFillData* outline, uint32_t blit_flags, uintptr_t unused, int32_t effect,
                                       uintptr_t parameter) {
  if (width == 0) return 0;
  return RectangleEx(left, top, right, bottom, nullptr, width, outline, blit_flags, unused, effect, parameter, 0);
}

int32_t cSurfaceHandle::RectangleFill(int32_t left, int32_t top, int32_t right, int32_t bottom, CFillData* fill,
                                      uint32_t blit_flags, uintptr_t unused, int32_t effect, uintptr_t parameter) {
  if (!fill) return 0;
  return RectangleEx(left, top, right, bottom, fill, 0, nullptr, blit_flags, unused, effect, parameter, 1);
}

int32_t cSurfaceHandle::PolygonEx(const platform::POINT* points, int32_t count, CFillData* fill, int32_t width,
                                  CFillData* outline, uint32_t blit_flags, uintptr_t, int32_t effect,
                                  uintptr_t parameter, int32_t filled) {
  if (!points || count < 1) return 0;
  // The points' box grown by the outline on every side, in implementation
  // coordinates, in 64 bits.
  const int64_t grow = std::max(width, 0);
  // Starts inside out so that the first point sets all four edges; the count check above
  // guarantees there is one.
  Box box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (int32_t i = 0; i < count; ++i) {
    box.l = std::min<int64_t>(box.l, int64_t(points[i].x) - originX);
    box.t = std::min<int64_t>(box.t, int64_t(points[i].y) - originY);
    box.r = std::max<int64_t>(box.r, int64_t(points[i].x) - originX);
    box.b = std::max<int64_t>(box.b, int64_t(points[i].y) - originY);
  }
  // The pen is centred on the edges and reaches outside the points, hence the margin; the extra 1
  // makes right and bottom exclusive. Points spanning 10..20 with width 3 give 7..24. This box is
  // not cut to the clip rectangle, so the work surfaces grow with the polygon.
  box = {box.l - grow, box.t - grow, box.r + grow + 1, box.b + grow + 1};
  if (box.r - box.l > INT32_MAX || box.b - box.t > INT32_MAX) return 0;
  std::vector<platform::POINT> moved;
  try {
    moved.resize(size_t(count));
  } catch (const std::bad_alloc&) {
    // The origins are still untouched here, so this early return has nothing to restore.
    return 0;
  }
  // Must run before the origins are zeroed below, as it still subtracts them. With box left 7, a
  // point at 10 moves to 3.
  for (int32_t i = 0; i < count; ++i)
    moved[size_t(i)] = {Clamp32(int64_t(points[i].x) - originX - box.l), Clamp32(int64_t(points[i].y) - originY - box.t)};
  const int32_t ox = originX, oy = originY;
  originX = originY = 0;
  ShapeWork work(this, box.l, box.t, box.r - box.l, box.b - box.t);
  // Passing the box corner as the shape corner makes the fill offset 0, so the pattern starts at
  // the grown box and not at the outermost point. The insets are ignored: a polygon's outline
  // straddles its edges.
  auto pass = [&](CFillData* with, const MaskShape& m) {
    return work.Pass(with, box.l, box.t, blit_flags, effect, parameter,
                     [&](platform::HDC dc, cSurfaceHandle&, int64_t, int64_t) {
                       ShapeWork::DrawMask(dc, m, [&](platform::HDC d, int64_t, int64_t, int64_t, int64_t) {
                         platform::Polygon(d, moved.data(), count);
                       });
                     });
  };
  int32_t result = 1;
  if (width > 0) {
    if (outline) result = pass(outline, {false, width, kWhite});
    // The black pen has the outline's width and runs along the same points, so it removes from the
    // fill the pixels the outline has already painted.
    if (result && filled && fill) result = pass(fill, {true, width, kBlack});
  } else if (fill) {
    result = pass(fill, {true, 0, kWhite});
  }
  originX = ox;
  originY = oy;
  return result;
}

int32_t cSurfaceHandle::PolygonBlend(const platform::POINT* points, int32_t count, int32_t width, CFillData* outline,
                                     uint32_t blit_flags, uintptr_t unused, int32_t effect, uintptr_t parameter) {
  if (width == 0) return 0;
  return PolygonEx(points, count, nullptr, width, outline, blit_flags, unused, effect, parameter, 0);
}

int32_t cSurfaceHandle::PolygonFill(const platform::POINT* points, int32_t count, CFillData* fill,
                                    uint32_t blit_flags, uintptr_t unused, int32_t effect, uintptr_t parameter) {
  if (!fill) return 0;
  return PolygonEx(points, count, fill, 0, nullptr, blit_flags, unused, effect, parameter, 1);
}

int32_t cSurfaceHandle::LineEx(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, CFillData* fill,
                               uint32_t blit_flags, uintptr_t, int32_t effect, uintptr_t parameter) {
  if (!fill) return 0;
  // At least one pixel of margin, even for width 0 or less. Ends at 5 and 15 with width 3 give a
  // box of 2..19, with the line running from 3 to 13 inside it.
  const int64_t grow = std::max(width, 1);
  const int64_t ax = int64_t(x1) - originX, ay = int64_t(y1) - originY, bx = int64_t(x2) - originX,
                by = int64_t(y2) - originY;
  const Box box{std::min(ax, bx) - grow, std::min(ay, by) - grow, std::max(ax, bx) + grow + 1,
                std::max(ay, by) + grow + 1};
  if (box.r - box.l > INT32_MAX || box.b - box.t > INT32_MAX) return 0;
  const int32_t ox = originX, oy = originY;
  originX = originY = 0;
  ShapeWork work(this, box.l, box.t, box.r - box.l, box.b - box.t);
  const int32_t result = work.Pass(
      fill, box.l, box.t, blit_flags, effect, parameter, [&](platform::HDC dc, cSurfaceHandle& mask, int64_t, int64_t) {
        if (width == 1) {
          // A one-pixel line at its own place in the box.
          mask.Line(Clamp32(ax - box.l), Clamp32(ay - box.t), Clamp32(bx - box.l), Clamp32(by - box.t), 1, kWhite);
          return;
        }
        // With width 0 or less the pen is the null pen: the mask stays black, the blit shows
        // nothing and the result is still 1.
        ShapeWork::DrawMask(dc, {false, width, kWhite}, [&](platform::HDC d, int64_t, int64_t, int64_t, int64_t) {
          platform::MoveToEx(d, Clamp32(ax - box.l), Clamp32(ay - box.t), nullptr);
          platform::LineTo(d, Clamp32(bx - box.l), Clamp32(by - box.t));
        });
      });
  originX = ox;
  originY = oy;
  return result;
}
