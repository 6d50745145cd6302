/*
 * Finds sprites by point, by rectangle, or by the shape another sprite would have at a given
 * place, image, angle and scale. The point and rectangle searches share Walk, which filters by
 * layer and flags and returns the first sprite passing the test. The collision searches first let
 * PrepareShape work out a MovingShape, then pass sprites of its layer key to TestCandidate, which
 * goes from bounding rectangles to masks or turned boxes. They rely on the sprite list being
 * sorted by ascending layer_key. Tests run against the shown state of the candidates, not their
 * pending one.
 */
#include "runtime/services/SpriteSearch.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/ImageBank.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/MaskBits.h"
#include "runtime/services/MaskGeometry.h"
#include "runtime/services/Sprites.h"
#include "runtime/surface/BankImages.h"
#include "runtime/surface/SurfaceRotation.h"

namespace korvex {
namespace {

constexpr uint32_t kRectanglesOnly = 0x100, kSecondMaskKind = 0x20000;
// Added to the variant when a sprite is tested against a rectangle or another sprite; the point
// search asks for its mask without it.
constexpr uint32_t kSolidVariant = 0x1000;
constexpr double kPi = 3.141592653589;

Sprite* Next(Sprite* s) { return reinterpret_cast<Sprite*>(s->header.next); }
// A list block is read as a sprite directly, which needs the block header to be the first thing in
// Sprite.
Sprite* First(AppWindow* w) {
  return w && w->sprite_pool ? reinterpret_cast<Sprite*>(w->sprite_pool->first_sprite) : nullptr;
}

int32_t Sat32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

const CollisionMask* AsMask(uintptr_t record) { return reinterpret_cast<const CollisionMask*>(record); }

// The mask variant of a candidate; false when the candidate is passed over.
bool CandidateVariant(const Sprite* s, uint32_t flags, uint32_t* variant) {
  *variant = 0;
  // Only background searches look at the second mask kind: its sprites are either passed over or
  // tested with mask variant 1.
  if ((flags & kSearchBackground) && (s->flags & kSecondMaskKind)) {
    if (flags & kSearchSkipSecondKind) return false;
    *variant = 1;
  }
  return true;
}

bool Unscaled(float sx, float sy) { return sx == 1 && sy == 1; }

// Candidates of the point and rectangle searches, in list order.
template <typename Test>
Sprite* Walk(AppWindow* w, Sprite* start, int32_t layer, uint32_t flags, Test test) {
  const uint16_t parity = flags & kSearchBackground ? 0 : 1;
  // The lowest bit of a layer key tells background sprites (0) from the others (1): layer 3 is
  // searched under key 6 for the background and 7 otherwise.
  const uint16_t key = uint16_t(layer * 2 + parity);
  // The search resumes after start, so passing the last hit back in yields the next one.
  for (Sprite* s = start ? Next(start) : First(w); s; s = Next(s)) {
    if (layer != -1) {
      if (s->layer_key < key) continue;
      // Keys ascend along the list, so nothing further on can match.
      if (s->layer_key > key) return nullptr;
    } else if ((s->layer_key & 1) != parity) {
      // Layer -1 takes in all layers, but still only sprites of the wanted parity.
      continue;
    }
    if (!(flags & kSearchAll) && !(s->flags & kSpriteCollides)) continue;
    if (test(s)) return s;
  }
  return nullptr;
}

// The shape a sprite would have showing an image at a place, turned and
// scaled, and the masks its candidates are compared with.
struct MovingShape {
  AppWindow* w;
  Sprite* s0;
  int32_t image;
  int32_t x, y;
  // The turn in degrees, then the horizontal and vertical scale.
  float c, d, e;
  // When positive, only this many rows at the bottom of the shape count; 0 takes it whole.
  int32_t rows;
  uint32_t flags;
  // Layer key the candidates must have.
  uint16_t key;
  int32_t hx, hy, width, height;
  // 0 makes the moving sprite count as a rectangle, whatever the window's own mask mode is.
  uint16_t mode;
  // Set once m has been asked for, even if the answer was null, so that it is not asked for again.
  bool mask_fetched;
  const CollisionMask* m;
  // Upright bounding rectangle of the scaled and turned shape, right and bottom exclusive.
  SpriteRect r;
};

// Steps that decide whether anything can be found; false: nothing.
bool PrepareShape(MovingShape& ms, bool single) {
  Sprite* s0 = ms.s0;
  if (!ms.w || !s0) return false;
  // A background search clears the lowest bit of the sprite's key, any other sets it, so key 6 or
  // 7 becomes 6 or 7 by the kind of search. Outside the background a sprite that does not collide
  // finds nothing.
  if (ms.flags & kSearchBackground)
    ms.key = uint16_t(s0->layer_key & ~1u);
  else if (s0->flags & kSpriteCollides)
    ms.key = uint16_t(s0->layer_key | 1u);
  else
    return false;
  // A shape scaled to nothing cannot meet anything.
  if (ms.d == 0 || ms.e == 0) return false;
  ms.mode = ms.w->mask_mode;
  const bool owner = s0->flags & kSpriteOwnerDrawn;
  const bool no_hot = s0->flags & kSpriteNoHotSpot;
  ImageInfo info{};
  if (single) {
    if (owner) {
      auto callback = reinterpret_cast<SpriteCallback>(s0->shown_image);
      // An owner-drawn sprite has no bank image to take a size from, so its mask is fetched now
      // for its size and hot spot.
      ms.m = callback ? AsMask(callback(s0, 4, 0)) : nullptr;
      ms.mask_fetched = true;
      MaskView view;
      if (ReadMask(ms.m, &view)) {
        ms.hx = no_hot ? 0 : view.hot_x, ms.hy = no_hot ? 0 : view.hot_y;
        ms.width = view.width, ms.height = view.height;
      } else {
        // Without a readable mask the shown rectangle lends its size, and mode 0 keeps the later
        // tests to rectangles.
        ms.m = nullptr;
        ms.hx = ms.hy = 0;
        ms.width = Sat32(int64_t(s0->shown_rect.right) - s0->shown_rect.left);
        ms.height = Sat32(int64_t(s0->shown_rect.bottom) - s0->shown_rect.top);
        ms.mode = 0;
      }
    } else {
      const int32_t image = ms.image ? ms.image : int32_t(s0->shown_image);
      if (!GetImageInfo(ms.w->context, image, &info)) return false;
      ms.hx = no_hot ? 0 : info.hotX, ms.hy = no_hot ? 0 : info.hotY;
      ms.width = info.width, ms.height = info.height;
    }
  } else {
    // The list search starts from the shown size and hot spot and looks up an image only when it
    // differs from the displayed one.
    ms.hx = s0->shown.hot_x, ms.hy = s0->shown.hot_y;
    ms.width = s0->shown.width, ms.height = s0->shown.height;
    if (!owner && ms.image != 0 && uintptr_t(ms.image) != s0->shown_image) {
      if (!GetImageInfo(ms.w->context, ms.image, &info)) return false;
      ms.width = info.width, ms.height = info.height;
      if (!no_hot) ms.hx = info.hotX, ms.hy = info.hotY;
    }
  }
  if (s0->flags & kRectanglesOnly) ms.mode = 0;

  int64_t hx = ms.hx, hy = ms.hy, w = ms.width, h = ms.height;
  if (!Unscaled(ms.d, ms.e)) {
    hx = TruncToInt(double(ms.hx) * ms.d), hy = TruncToInt(double(ms.hy) * ms.e);
    w = TruncToInt(double(ms.width) * ms.d), h = TruncToInt(double(ms.height) * ms.e);
  }
  // GetRotatedRect replaces the rectangle by the box around the turned one and moves the hot spot
  // along; right and bottom are then read as width and height.
  if (ms.c != 0) {
    platform::RECT turned{0, 0, Sat32(w), Sat32(h)};
    platform::POINT hot{Sat32(hx), Sat32(hy)};
    GetRotatedRect(&turned, &hot, nullptr, ms.c);
    hx = hot.x, hy = hot.y, w = turned.right, h = turned.bottom;
  }
  const int64_t left = int64_t(ms.x) - hx, top = int64_t(ms.y) - hy;
  ms.r = SpriteRect{Sat32(left), Sat32(top), Sat32(left + w), Sat32(top + h)};
  // Cuts the box from the top: top 100, bottom 140 and 6 rows leave 134 to 140. A box no higher
  // than rows stays as it is.
  if (ms.rows > 0 && int64_t(ms.r.top) + ms.rows < ms.r.bottom) ms.r.top = ms.r.bottom - ms.rows;
  return true;
}

// M with its first rows left out so that `kept` rows remain.
MaskView KeepLowRows(MaskView m, int64_t kept) {
  kept = std::clamp<int64_t>(kept, 0, m.height);
  // Advancing the start and reducing the height together keeps the view inside the original mask.
  m.bits += (m.height - kept) * m.row_bytes;
  m.height = int32_t(kept);
  return m;
}

// Picks the cheapest test that fits the angles and scales of both sprites: plain bit overlap if
// neither needs a transform, scaled rows if neither is turned, rotated rows otherwise. The
// routines transform one mask only, so where both are transformed the candidate's transform is
// taken out of both sides first.
bool TestBothMasks(const MovingShape& ms, const Sprite* s, MaskView m, const MaskView& n) {
  const float sx = s->shown.scale_x, sy = s->shown.scale_y, theta = s->shown.angle;
  if (sx == 0 || sy == 0) return false;
  const bool moving_unscaled = Unscaled(ms.d, ms.e);
  const int32_t L = ms.rows;
  if (ms.c == 0 && theta == 0 && moving_unscaled) {
    // ms.r.top was already lowered for the row limit, so the mask has to lose its upper rows too
    // or it would sit too low.
    if (L > 0) m = KeepLowRows(m, std::min<int64_t>(L, m.height));
    if (Unscaled(sx, sy))
      return TestOverlapStride(m.bits, m.row_bytes, n.bits, n.row_bytes, ms.r.left, ms.r.top, m.width, m.height,
                               s->shown_rect.left, s->shown_rect.top, n.width, n.height);
    return TestPlaneWithScaledRows(m.bits, m.row_bytes, n.bits, n.row_bytes, ms.r.left, ms.r.top, m.width, m.height,
                                   s->shown_rect.left, s->shown_rect.top, n.width, n.height, sx, sy);
  }
  if (ms.c == 0 && theta == 0) {
    // Dividing positions and scales by the candidate's scale lets its mask be used at natural
    // size. If both sprites are scaled by 2, d2 and e2 become 1 and the plain overlap test is
    // enough.
    const float d2 = ms.d / sx, e2 = ms.e / sy;
    const int32_t left = TruncToInt(double(ms.r.left) / sx), top = TruncToInt(double(ms.r.top) / sy);
    if (L > 0) m = KeepLowRows(m, std::min<int64_t>(e2 != 0 ? TruncToInt(double(L) / e2) : L, m.height));
    const int32_t nx = TruncToInt(double(s->shown_rect.left) / sx), ny = TruncToInt(double(s->shown_rect.top) / sy);
    if (d2 == 1 && e2 == 1)
      return TestOverlapStride(m.bits, m.row_bytes, n.bits, n.row_bytes, left, top, m.width, m.height, nx, ny,
                               n.width, n.height);
    return TestPlaneWithScaledRows(n.bits, n.row_bytes, m.bits, m.row_bytes, nx, ny, n.width, n.height, left, top,
                                   m.width, m.height, d2, e2);
  }
  // An upright candidate at natural size needs no change of frame; the moving mask is turned and
  // scaled straight onto it.
  if (theta == 0 && Unscaled(sx, sy))
    return TestPlaneWithRotatedRows(n.bits, n.row_bytes, s->shown_rect.left, s->shown_rect.top, n.width, n.height,
                                    m.bits, m.row_bytes, m.width, m.height, ms.x, ms.y, ms.hx, ms.hy, ms.d, ms.e,
                                    !moving_unscaled, ms.c, L);
  // In the candidate's own unturned, unscaled frame, its mask at 0, 0.
  double u = double(ms.x) - s->shown.x, v = double(ms.y) - s->shown.y;
  float c2 = ms.c, d2 = ms.d, e2 = ms.e;
  if (theta != 0) {
    const double a = double(theta) * kPi / 180;
    // Turns the offset between the two hot spots back by the candidate's angle: at 90 degrees an
    // offset of 10, 0 becomes 0, 10. The moving sprite keeps only the difference of the angles.
    const double cu = u * std::cos(a) - v * std::sin(a), cv = u * std::sin(a) + v * std::cos(a);
    u = TruncToInt(cu), v = TruncToInt(cv);
    c2 = ms.c - theta;
  }
  // The turn is undone before the scale because a sprite is scaled along its own axes, not those
  // of the screen.
  if (sx != 1) u = TruncToInt(u / sx), d2 = ms.d / sx;
  if (sy != 1) v = TruncToInt(v / sy), e2 = ms.e / sy;
  // Offsets so far count from the candidate's hot spot; adding it gives positions from the top
  // left corner of its mask.
  const int32_t ox = Sat32(int64_t(u) + n.hot_x), oy = Sat32(int64_t(v) + n.hot_y);
  if (c2 == 0 && d2 == 1 && e2 == 1)
    return TestOverlapStride(m.bits, m.row_bytes, n.bits, n.row_bytes, int64_t(ox) - ms.hx, int64_t(oy) - ms.hy,
                             m.width, m.height, 0, 0, n.width, n.height);
  if (c2 == 0)
    return TestPlaneWithScaledRows(n.bits, n.row_bytes, m.bits, m.row_bytes, 0, 0, n.width, n.height,
                                   TruncToInt(ox - double(ms.hx) * d2), TruncToInt(oy - double(ms.hy) * e2), m.width,
                                   m.height, d2, e2);
  return TestPlaneWithRotatedRows(n.bits, n.row_bytes, 0, 0, n.width, n.height, m.bits, m.row_bytes, m.width,
                                  m.height, ox, oy, ms.hx, ms.hy, d2, e2, !(d2 == 1 && e2 == 1), c2, 0);
}

bool TestCandidate(MovingShape& ms, Sprite* s) {
  // Even a background search skips sprites without the collision flag here, as well as the moving
  // sprite itself and those about to be deleted.
  if (!(s->flags & kSpriteCollides) || s == ms.s0 || (s->flags & kSpriteDeletePending)) return false;
  const SpriteRect& q = s->shown_rect;
  // Edges are exclusive, so rectangles that merely touch do not collide. This test comes before
  // any mask is fetched.
  if (!(q.left < ms.r.right && ms.r.left < q.right && q.top < ms.r.bottom && ms.r.top < q.bottom)) return false;
  uint32_t variant = 0;
  if (!CandidateVariant(s, ms.flags, &variant)) return false;
  // The moving sprite's mask is fetched for the first candidate that gets this far and kept in ms
  // for the rest.
  if (!ms.mask_fetched && ms.mode != 0) ms.m = GetSpriteMask(ms.w, ms.s0, ms.image, kSolidVariant);
  ms.mask_fetched = ms.mask_fetched || ms.mode != 0;
  const CollisionMask* n = s->flags & kRectanglesOnly ? nullptr : GetSpriteMask(ms.w, s, 0, variant | kSolidVariant);
  MaskView mv, nv;
  const bool has_m = ms.mode != 0 && ReadMask(ms.m, &mv);
  const bool has_n = ReadMask(n, &nv);
  if (has_m && has_n) return TestBothMasks(ms, s, mv, nv);

  const float sx = s->shown.scale_x, sy = s->shown.scale_y, theta = s->shown.angle;
  // Bounding boxes of turned sprites also cover empty corners, so with at least one mask missing
  // the turned rectangles themselves must overlap.
  if (ms.c != 0 || theta != 0) {
    const TransformedRect a{double(ms.x), double(ms.y), double(float(ms.hx) * ms.d), double(float(ms.hy) * ms.e),
                            double(float(ms.width) * ms.d), double(float(ms.height) * ms.e), double(ms.c)};
    const TransformedRect b{double(s->shown.x), double(s->shown.y), double(float(s->shown.hot_x) * sx),
                            double(float(s->shown.hot_y) * sy), double(float(s->shown.width) * sx),
                            double(float(s->shown.height) * sy), double(theta)};
    int32_t rect[4];
    int32_t points[2 * kMaxOverlapPoints];
    if (!IntersectRotatedRects(rect, points, &a, &b)) return false;
  }
  if (has_m) {
    // The rectangle test takes an upright rectangle only; against a turned candidate without a
    // mask the overlap of the turned boxes decides.
    if (theta != 0) return true;
    const platform::RECT shown{q.left, q.top, q.right, q.bottom};
    return TestRectWithMask(&shown, ms.m, ms.x, ms.y, ms.d, ms.e, ms.c);
  }
  if (has_n) {
    // The same with the roles exchanged: a turned moving shape without a mask has been settled by
    // its box.
    if (ms.c != 0) return true;
    const platform::RECT r{ms.r.left, ms.r.top, ms.r.right, ms.r.bottom};
    return TestRectWithMask(&r, n, s->shown.x, s->shown.y, sx, sy, theta);
  }
  return true;
}

}  // namespace

// Gives the mask of the image on display, or of another image when one is named. For owner-drawn
// sprites the host's callback supplies it and image is ignored. Null when there is no callback,
// image or window to take it from.
const CollisionMask* GetSpriteMask(AppWindow* w, Sprite* s, int32_t image, uint32_t variant) {
  if (!s) return nullptr;
  if (s->flags & kSpriteOwnerDrawn) {
    auto callback = reinterpret_cast<SpriteCallback>(s->shown_image);
    return callback ? AsMask(callback(s, 4, variant)) : nullptr;
  }
  if (image == 0) image = int32_t(s->shown_image);
  if (image == 0 || !w) return nullptr;
  return GetImageMask(w->context, image, variant & 0x1FFF);
}

const CollisionMask* GetSpriteNewMask(AppWindow* w, Sprite* s, uintptr_t, uint32_t variant) {
  if (!s) return nullptr;
  if (s->flags & kSpriteOwnerDrawn) return GetSpriteMask(w, s, 0, variant);
  // Asks for the sprite's current image, which may not be on display yet; if that is 0,
  // GetSpriteMask falls back to the shown one.
  return GetSpriteMask(w, s, s->current_image, variant);
}

Sprite* FindSpriteAtPoint(AppWindow* w, Sprite* start, int32_t layer, int32_t x, int32_t y, uint32_t flags) {
  if (!w) return nullptr;
  return Walk(w, start, layer, flags, [&](Sprite* s) {
    const SpriteRect& r = s->shown_rect;
    // Right and bottom are exclusive here: a sprite from 10 to 20 is hit at 10 and 19 but not at
    // 20.
    if (!(r.left <= x && x < r.right && r.top <= y && y < r.bottom) || (s->flags & kSpriteDeletePending)) return false;
    uint32_t variant = 0;
    if (!CandidateVariant(s, flags, &variant)) return false;
    const SpriteGeometry& g = s->shown;
    // The point relative to the sprite's hot spot, as the mask and box tests below take it.
    const int32_t dx = Sat32(int64_t(x) - g.x), dy = Sat32(int64_t(y) - g.y);
    const CollisionMask* mask =
        w->mask_mode != 0 && !(s->flags & kRectanglesOnly) ? GetSpriteMask(w, s, 0, variant) : nullptr;
    if (mask) {
      // An untransformed sprite can look its mask up directly; otherwise the scales and the angle
      // go along with the point.
      if (g.angle == 0 && Unscaled(g.scale_x, g.scale_y)) return TestMaskAtHotSpot(mask, dx, dy) != 0;
      return TestMaskPointTransformed(mask, g.scale_x, g.scale_y, g.angle, dx, dy) != 0;
    }
    // Without a mask an unturned sprite fills its shown rectangle, which already holds the point.
    // A turned one still needs the test of its own box.
    if (g.angle == 0) return true;
    return TestPointInSpriteBox(platform::RECT{0, 0, g.width, g.height}, g.hot_x, g.hot_y, g.scale_x, g.scale_y,
                                g.angle, dx, dy) != 0;
  });
}

Sprite* FindSpriteInRect(AppWindow* w, Sprite* start, int32_t layer, int32_t x, int32_t y, int32_t width,
                         int32_t height, uint32_t flags) {
  if (!w) return nullptr;
  // Exclusive edges, summed in 64 bits so that a large width cannot overflow.
  const int64_t right = int64_t(x) + width, bottom = int64_t(y) + height;
  return Walk(w, start, layer, flags, [&](Sprite* s) {
    const SpriteRect& r = s->shown_rect;
    // The candidate's right and bottom edges count as touching.
    if (!(x <= r.right && right > r.left && y <= r.bottom && bottom > r.top) || (s->flags & kSpriteDeletePending))
      return false;
    uint32_t variant = 0;
    if (!CandidateVariant(s, flags, &variant)) return false;
    const SpriteGeometry& g = s->shown;
    const CollisionMask* mask = w->mask_mode != 0 && !(s->flags & kRectanglesOnly)
                                    ? GetSpriteMask(w, s, 0, variant | kSolidVariant)
                                    : nullptr;
    if (mask) {
      const platform::RECT area{x, y, Sat32(right), Sat32(bottom)};
      return TestRectWithMask(&area, mask, g.x, g.y, g.scale_x, g.scale_y, g.angle) != 0;
    }
    if (g.angle == 0) return true;
    // The searched area goes in as an unturned rectangle with its hot spot at its corner, the
    // sprite with size and hot spot scaled.
    const TransformedRect a{double(x), double(y), 0, 0, double(width), double(height), 0};
    const TransformedRect b{double(g.x), double(g.y), double(float(g.hot_x) * g.scale_x),
                            double(float(g.hot_y) * g.scale_y), double(float(g.width) * g.scale_x),
                            double(float(g.height) * g.scale_y), double(g.angle)};
    int32_t rect[4];
    int32_t points[2 * kMaxOverlapPoints];
    return IntersectRectWithRotatedRect(rect, points, &a, &b) != 0;
  });
}

// Returns the first sprite in list order that the given shape would meet, or null. The sprite
// itself is not moved, so a host can try a place before going there.
Sprite* FindSpriteCollision(AppWindow* w, Sprite* sprite, int32_t image, int32_t x, int32_t y, float angle,
                            float scale_x, float scale_y, int32_t bottom_rows, uint32_t flags) {
  MovingShape ms{w, sprite, image, x, y, angle, scale_x, scale_y, bottom_rows, flags, 0, 0, 0, 0, 0, 0, false,
                 nullptr, {}};
  if (!PrepareShape(ms, true)) return nullptr;
  for (Sprite* s = First(w); s; s = Next(s)) {
    if (s->layer_key < ms.key) continue;
    if (s->layer_key > ms.key) break;
    if (TestCandidate(ms, s)) return s;
  }
  return nullptr;
}

// Counts the sprites the shape would meet and, given a list, writes a pair of sprite and
// user_value for each, then a pair of zeros. The list needs room for one pair more than there are
// hits; with a null list only the count is made.
int32_t FindSpriteCollisions(AppWindow* w, Sprite* sprite, uintptr_t* list, int32_t image, int32_t x, int32_t y,
                             float angle, float scale_x, float scale_y, uint32_t flags) {
  // The bottom-rows flag limits the shape to its lowest 6 rows.
  MovingShape ms{w, sprite, image, x, y, angle, scale_x, scale_y, flags & kSearchBottomRows ? 6 : 0, flags, 0, 0, 0,
                 0, 0, 0, false, nullptr, {}};
  if (!PrepareShape(ms, false)) return 0;
  int32_t count = 0;
  // Hits are written at or before the entry being read, so the list can be
  // its own source.
  const auto hit = [&](Sprite* s) {
    if (list) list[2 * count] = reinterpret_cast<uintptr_t>(s), list[2 * count + 1] = s->user_value;
    ++count;
  };
  if ((flags & kSearchFromList) && list) {
    // Narrows an earlier result: candidates are read from the list up to its zero entry. As count
    // never exceeds i, a hit only overwrites entries already read.
    for (int64_t i = 0; list[2 * i]; ++i) {
      auto* s = reinterpret_cast<Sprite*>(list[2 * i]);
      if (s->layer_key > ms.key) break;
      if (TestCandidate(ms, s)) hit(s);
    }
  } else {
    for (Sprite* s = First(w); s; s = Next(s)) {
      if (s->layer_key < ms.key) continue;
      if (s->layer_key > ms.key) break;
      if (TestCandidate(ms, s)) hit(s);
    }
  }
  // Closes the list even with no hits, so it can be passed back as a source.
  if (list) list[2 * count] = 0, list[2 * count + 1] = 0;
  return count;
}

}  // namespace korvex
