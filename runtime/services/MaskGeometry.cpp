/*
 * Tests turned or scaled masks and rectangles against bit pictures, one pixel at a time. The
 * rotated tests go through RotatedMask or RotatedRect into PlaneAgainstShape, which gets an
 * overlap rectangle from IntersectRectWithRotatedRect and carries each set plane pixel in it back
 * into the shape until one hits. Scaling without turning has its own loop in
 * TestPlaneWithScaledRows, and the point tests undo the transform for a single offset. Nothing is
 * kept between calls, and 0 stands for no contact.
 */
#include "runtime/services/MaskGeometry.h"

#include <algorithm>
#include <cmath>

#include "runtime/services/MaskBits.h"

namespace korvex {
namespace {

constexpr double kPi = 3.141592653589;

// A rotation whose sine and cosine are worked out once, for axes with y pointing down. Forward
// takes (1, 0) at 90 degrees to about (0, -1), so positive angles turn counterclockwise on screen.
// Inverse applies the transposed matrix and so undoes Forward up to rounding.
struct Turn {
  double c, s;
  explicit Turn(double degrees) : c(std::cos(degrees * kPi / 180)), s(std::sin(degrees * kPi / 180)) {}
  void Forward(double px, double py, double* x, double* y) const { *x = px * c + py * s, *y = py * c - px * s; }
  void Inverse(double X, double Y, double* x, double* y) const { *x = X * c - Y * s, *y = X * s + Y * c; }
};

// Half-open pixel box: right and bottom lie one past the last pixel, so boxes that merely share an
// edge do not meet. Inside accepts equal edges.
struct Box {
  int32_t left, top, right, bottom;
  bool Meets(const Box& o) const { return !(o.left >= right || left >= o.right || o.top >= bottom || top >= o.bottom); }
  bool Inside(const Box& o) const { return left >= o.left && right <= o.right && top >= o.top && bottom <= o.bottom; }
};

// Corners in order around the shape: top left, top right, bottom right, bottom left before
// turning. Intersect relies on this order to tell which edges run along the shape's x axis.
struct Quad {
  double x[4], y[4];
  Box Bounds() const {
    const double lx = std::min({x[0], x[1], x[2], x[3]}), hx = std::max({x[0], x[1], x[2], x[3]});
    const double ly = std::min({y[0], y[1], y[2], y[3]}), hy = std::max({y[0], y[1], y[2], y[3]});
    // The corners are positions of the outermost pixels, so one is added to get exclusive ends: a
    // highest x of 9 gives right = 10.
    return Box{TruncToInt(lx), TruncToInt(ly), TruncToInt(hx + 1), TruncToInt(hy + 1)};
  }
};

// Corners (-hot), (w - 1 - hot x, -hot y), (w - 1, h - 1) - hot and the
// parallelogram's completion, turned and moved by (dx, dy).
Quad Corners(const TransformedRect& r, const Turn& turn, double dx, double dy) {
  // Width and height less one put the corners on the last pixel; Bounds adds the one back.
  // GetRotatedCorners uses the full size, so the two are not interchangeable.
  const double px[3] = {-r.hot_x, r.width - 1 - r.hot_x, r.width - 1 - r.hot_x};
  const double py[3] = {-r.hot_y, -r.hot_y, r.height - 1 - r.hot_y};
  Quad q;
  for (int i = 0; i < 3; ++i) {
    turn.Forward(px[i], py[i], &q.x[i], &q.y[i]);
    q.x[i] += dx, q.y[i] += dy;
  }
  // Opposite sides are equal, so the fourth corner needs no rotation: (0, 0), (9, 0), (9, 4) give
  // (0, 4).
  q.x[3] = q.x[0] - q.x[1] + q.x[2], q.y[3] = q.y[0] - q.y[1] + q.y[2];
  return q;
}

// The shape in its own frame, with the reference point at zero: a hot spot of 8 and a width of 32
// give columns -8 up to, but not including, 24.
Box LocalBox(const TransformedRect& r) {
  const int32_t left = TruncToInt(-r.hot_x), top = TruncToInt(-r.hot_y);
  return Box{left, top, TruncToInt(double(left) + TruncToInt(r.width)), TruncToInt(double(top) + TruncToInt(r.height))};
}

// Reports an overlap that is a plain box. Either output may be null; the four points run clockwise
// from the top left and use the exclusive right and bottom values.
int32_t Finish(const Box& box, int32_t* rect, int32_t* points) {
  if (rect) rect[0] = box.left, rect[1] = box.top, rect[2] = box.right, rect[3] = box.bottom;
  if (points) {
    const int32_t p[8] = {box.left, box.top, box.right, box.top, box.right, box.bottom, box.left, box.bottom};
    std::copy(p, p + 8, points);
  }
  return 4;
}

// The overlap of A (unturned, at its reference point) and B; `relative` is
// B's angle in A's frame, (dx, dy) B's reference point from A's, `alike`
// whether the two are turned alike.
int32_t Intersect(int32_t* rect, int32_t* points, const TransformedRect& a, const TransformedRect& b, double dx,
                  double dy, double relative, bool alike) {
  // Box tests in A's frame and then in B's settle the cases where the shapes are apart or one
  // holds the other. Only a partial overlap at differing angles goes on to collect points. rect
  // and points stay untouched when the result is 0.
  const Turn turn(relative);
  const Quad qb = Corners(b, turn, dx, dy);
  const Box box_b = qb.Bounds(), box_a = LocalBox(a);
  if (!box_a.Meets(box_b)) return 0;
  // With B wholly in A, the result is B's bounding box, not its slanted corners.
  if (box_b.Inside(box_a)) return Finish(box_b, rect, points);
  // A's corners in B's frame.
  Quad qa = Corners(a, Turn(0), 0, 0);
  // Inverse takes its inputs by value, so the results can overwrite qa in place.
  for (int i = 0; i < 4; ++i) turn.Inverse(qa.x[i] - dx, qa.y[i] - dy, &qa.x[i], &qa.y[i]);
  const Box local_b = LocalBox(b), a_in_b = qa.Bounds();
  if (!a_in_b.Meets(local_b)) return 0;
  if (a_in_b.Inside(local_b)) return Finish(box_a, rect, points);
  if (alike) {
    return Finish(Box{std::max(box_a.left, box_b.left), std::max(box_a.top, box_b.top),
                      std::min(box_a.right, box_b.right), std::min(box_a.bottom, box_b.bottom)},
                  rect, points);
  }
  // A partial overlap is described by B's corners in A, A's corners in B, and the crossings of B's
  // edges with A's border lines. That can reach 4 + 4 + 16 = 24 points, some repeated, so add
  // stops storing at kMaxOverlapPoints but still widens the hull.
  int32_t found = 0;
  Box hull{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  auto add = [&](double x, double y) {
    const int32_t ix = TruncToInt(x), iy = TruncToInt(y);
    if (points && found < kMaxOverlapPoints) points[2 * found] = ix, points[2 * found + 1] = iy;
    ++found;
    hull = Box{std::min(hull.left, ix), std::min(hull.top, iy), std::max(hull.right, ix), std::max(hull.bottom, iy)};
  };
  auto in_a = [&](double x, double y) {
    return box_a.left <= x && x < box_a.right && box_a.top <= y && y < box_a.bottom;
  };
  for (int i = 0; i < 4; ++i)
    if (in_a(qb.x[i], qb.y[i])) add(qb.x[i], qb.y[i]);
  const double ax[4] = {double(box_a.left), double(box_a.right), double(box_a.right), double(box_a.left)};
  const double ay[4] = {double(box_a.top), double(box_a.top), double(box_a.bottom), double(box_a.bottom)};
  // The test uses A's corners in B's frame, but the point added is the same corner in A's frame.
  for (int i = 0; i < 4; ++i)
    if (local_b.left <= qa.x[i] && qa.x[i] < local_b.right && local_b.top <= qa.y[i] && qa.y[i] < local_b.bottom)
      add(ax[i], ay[i]);
  double t = std::tan(relative * kPi / 180);
  // The edge formulas divide by t, so an exact zero becomes a tiny slope.
  if (t == 0) t = 1e-8;
  // Along the shape's x axis an edge follows y = y0 - (x - x0) * t; the other two edges are
  // perpendicular to it. With t = 1 and a start at (0, 10), the line Y = 4 is crossed at X = 6.
  for (int e = 0; e < 4; ++e) {
    const double x0 = qb.x[e], y0 = qb.y[e], x1 = qb.x[(e + 1) & 3], y1 = qb.y[(e + 1) & 3];
    const double lx = std::min(x0, x1), hx = std::max(x0, x1), ly = std::min(y0, y1), hy = std::max(y0, y1);
    if (hx < box_a.left || lx >= box_a.right || hy < box_a.top || ly >= box_a.bottom) continue;
    const bool along = (e & 1) == 0;  // p0-p1 and p2-p3 run along the unturned x axis
    // The last row and column are used instead of the exclusive ends, because in_a rejects a point
    // lying on bottom or right.
    for (double Y : {double(box_a.top), double(box_a.bottom - 1)}) {
      const double X = along ? x0 + (y0 - Y) / t : x0 - (y0 - Y) * t;
      if (X >= lx && X <= hx && Y >= ly && Y <= hy && in_a(X, Y)) add(X, Y);
    }
    for (double X : {double(box_a.right - 1), double(box_a.left)}) {
      const double Y = along ? y0 - (X - x0) * t : y0 + (X - x0) / t;
      if (X >= lx && X <= hx && Y >= ly && Y <= hy && in_a(X, Y)) add(X, Y);
    }
  }
  if (found == 0) return 0;
  if (rect) rect[0] = hull.left, rect[1] = hull.top, rect[2] = hull.right + 1, rect[3] = hull.bottom + 1;
  return std::min(found, kMaxOverlapPoints);
}

struct Picture {
  const uint8_t* bits;
  int64_t row_bytes;
  int32_t width, height;
};

// Every set pixel of the plane in the overlap, mapped back into the shape
// (hot spot at plane x, y; scaled and turned); `hit` tells whether the
// shape is solid at mask column u, row v.
template <typename Hit>
int32_t PlaneAgainstShape(const Picture& plane, double x, double y, double hot_x, double hot_y, double width,
                          double height, double scale_x, double scale_y, bool scaled, double angle,
                          int32_t bottom_rows, Hit hit) {
  // The plane is an unturned rectangle with its reference point at zero, so the overlap comes back
  // directly in plane columns and rows.
  const TransformedRect a{0, 0, 0, 0, double(plane.width), double(plane.height), 0};
  const TransformedRect b{x,           y,           hot_x * scale_x, hot_y * scale_y,
                          width * scale_x, height * scale_y, angle};
  int32_t rect[4], points[2 * kMaxOverlapPoints];
  if (!IntersectRectWithRotatedRect(rect, points, &a, &b)) return 0;
  const int64_t left = std::max(0, rect[0]), right = std::min(plane.width, rect[2]);
  int64_t top = std::max(0, rect[1]);
  const int64_t bottom = std::min(plane.height, rect[3]);
  if (bottom_rows > 0) {
    int32_t c[8];
    GetRotatedCorners(b, c);
    const int64_t min_y = std::min({c[1], c[3], c[5], c[7]}), max_y = std::max({c[1], c[3], c[5], c[7]});
    // Only the lowest bottom_rows rows of the turned shape count: corners from y = 10 to 41 with
    // bottom_rows = 8 start the scan at 34. A count beyond the shape's height falls back to min_y.
    const int64_t band = std::max(max_y - bottom_rows + 1, min_y);
    if (band >= bottom) return 0;
    top = std::max(top, band);
  }
  const Turn turn(angle);
  const double hx = hot_x, hy = hot_y;
  for (int64_t Y = top; Y < bottom; ++Y) {
    const double N = double(Y) - y;
    // N is fixed along a row, so its share of Turn::Inverse is computed once per row.
    const double ns = N * turn.s, nc = N * turn.c;
    const uint8_t* row = plane.bits + Y * plane.row_bytes;
    for (int64_t X = left; X < right;) {
      // Reads only up to the next byte boundary: left = 5 takes three columns, then X moves to 8.
      // Bit 0 of the result belongs to column base.
      uint32_t bits = RowBits(row, X, int32_t(std::min<int64_t>(8 - (X & 7), right - X)));
      const int64_t base = X;
      X = (X | 7) + 1;
      while (bits) {
        const int32_t k = __builtin_ctz(bits);
        bits &= bits - 1;
        const double P = double(base + k) - x;
        double du = P * turn.c - ns, dv = P * turn.s + nc;
        // The shape is scaled first and turned second, so the turn is undone before dividing.
        // RotatedMask and RotatedRect turn away zero scales beforehand.
        if (scaled) du /= scale_x, dv /= scale_y;
        const int64_t u = int64_t(hx) + TruncToInt(du);
        // The overlap is a bounding rectangle, so pixels in it can still map outside a turned
        // shape; the range checks must come before hit reads the mask.
        if (u < 0 || u >= width) continue;
        const int64_t v = int64_t(hy) + TruncToInt(dv);
        if (v >= 0 && v < height && hit(u, v)) return 1;
      }
    }
  }
  return 0;
}

// With scaled false the division is skipped and the scales go unchecked, yet they still size the
// overlap, so they must then be 1.
int32_t RotatedMask(const Picture& plane, const Picture& mask, int32_t ox, int32_t oy, int32_t x, int32_t y,
                    int32_t hot_x, int32_t hot_y, double sx, double sy, bool scaled, double angle, int32_t rows) {
  if (!plane.bits || !mask.bits || plane.width <= 0 || plane.height <= 0 || mask.width <= 0 || mask.height <= 0)
    return 0;
  if (scaled && (sx == 0 || sy == 0)) return 0;
  return PlaneAgainstShape(plane, double(x) - ox, double(y) - oy, hot_x, hot_y, mask.width, mask.height, sx, sy,
                           scaled, angle, rows,
                           [&](int64_t u, int64_t v) { return Bit(mask.bits + v * mask.row_bytes, u); });
}

// The range checks in PlaneAgainstShape are the whole test for a solid rectangle, so hit accepts
// every position.
int32_t RotatedRect(const Picture& bits, int32_t ox, int32_t oy, int32_t x, int32_t y, int32_t hot_x, int32_t hot_y,
                    int32_t rw, int32_t rh, float sx, float sy, float angle, int32_t rows) {
  if (!bits.bits || bits.width <= 0 || bits.height <= 0 || rw <= 0 || rh <= 0 || sx == 0 || sy == 0) return 0;
  return PlaneAgainstShape(bits, double(x) - ox, double(y) - oy, hot_x, hot_y, rw, rh, sx, sy, true, angle, rows,
                           [](int64_t, int64_t) { return true; });
}

Picture Bare(const uint8_t* bits, int32_t width, int32_t height) {
  return Picture{bits, PictureRowBytes(width), width, height};
}

}  // namespace

void GetRotatedCorners(const TransformedRect& r, int32_t corners[8]) {
  const Turn turn(r.angle);
  const double px[3] = {-r.hot_x, r.width - r.hot_x, r.width - r.hot_x};
  const double py[3] = {-r.hot_y, -r.hot_y, r.height - r.hot_y};
  for (int i = 0; i < 3; ++i) {
    double x, y;
    turn.Forward(px[i], py[i], &x, &y);
    corners[2 * i] = TruncToInt(x + r.x), corners[2 * i + 1] = TruncToInt(y + r.y);
  }
  // The fourth corner is completed from the truncated ones, which keeps it consistent with them.
  // The sum runs in double because it could leave the int32 range midway.
  corners[6] = TruncToInt(double(corners[0]) - corners[2] + corners[4]);
  corners[7] = TruncToInt(double(corners[1]) - corners[3] + corners[5]);
}

// The overlap is measured from A's reference point, so a->x and a->y must be added to get back to
// the coordinates of the inputs.
int32_t IntersectRectWithRotatedRect(int32_t* rect, int32_t* points, const TransformedRect* a,
                                     const TransformedRect* b) {
  if (!a || !b) return 0;
  return Intersect(rect, points, *a, *b, b->x - a->x, b->y - a->y, b->angle, a->angle == b->angle);
}

int32_t IntersectRotatedRects(int32_t* rect, int32_t* points, const TransformedRect* a, const TransformedRect* b) {
  if (!a || !b) return 0;
  double dx, dy;
  // Turning the distance between the reference points back by A's angle makes A upright. Angles of
  // 30 and 75 degrees are then handled as 0 and 45.
  Turn(a->angle).Inverse(b->x - a->x, b->y - a->y, &dx, &dy);
  return Intersect(rect, points, *a, *b, dx, dy, b->angle - a->angle, a->angle == b->angle);
}

int32_t TestPlaneWithRotatedRows(const uint8_t* plane, int64_t plane_row, int32_t ox, int32_t oy, int32_t pw,
                                 int32_t ph, const uint8_t* mask, int64_t mask_row, int32_t mw, int32_t mh, int32_t x,
                                 int32_t y, int32_t hot_x, int32_t hot_y, float sx, float sy, bool scaled, float angle,
                                 int32_t rows) {
  return RotatedMask(Picture{plane, plane_row, pw, ph}, Picture{mask, mask_row, mw, mh}, ox, oy, x, y, hot_x, hot_y,
                     sx, sy, scaled, angle, rows);
}

int32_t TestPlaneWithRotatedMask(const uint8_t* plane, const uint8_t* mask, int32_t ox, int32_t oy, int32_t pw,
                                 int32_t ph, int32_t x, int32_t y, int32_t hot_x, int32_t hot_y, int32_t mw,
                                 int32_t mh, float angle, int32_t rows) {
  return RotatedMask(Bare(plane, pw, ph), Bare(mask, mw, mh), ox, oy, x, y, hot_x, hot_y, 1, 1, false, angle, rows);
}

int32_t TestPlaneWithRotatedScaledMask(const uint8_t* plane, const uint8_t* mask, int32_t ox, int32_t oy, int32_t pw,
                                       int32_t ph, int32_t x, int32_t y, int32_t hot_x, int32_t hot_y, int32_t mw,
                                       int32_t mh, float sx, float sy, float angle, int32_t rows) {
  return RotatedMask(Bare(plane, pw, ph), Bare(mask, mw, mh), ox, oy, x, y, hot_x, hot_y, sx, sy, true, angle, rows);
}

int32_t TestBitsInRotatedRect(const uint8_t* bits, int32_t ox, int32_t oy, int32_t width, int32_t height, int32_t x,
                              int32_t y, int32_t hot_x, int32_t hot_y, int32_t rw, int32_t rh, float sx, float sy,
                              float angle, int32_t rows) {
  return RotatedRect(Bare(bits, width, height), ox, oy, x, y, hot_x, hot_y, rw, rh, sx, sy, angle, rows);
}

int32_t TestPlaneWithScaledMask(const uint8_t* plane, const uint8_t* mask, int32_t ox, int32_t oy, int32_t pw,
                                int32_t ph, int32_t x, int32_t y, int32_t mw, int32_t mh, float sx, float sy) {
  return TestPlaneWithScaledRows(plane, PictureRowBytes(pw), mask, PictureRowBytes(mw), ox, oy, pw, ph, x, y, mw, mh,
                                 sx, sy);
}

int32_t TestPlaneWithScaledRows(const uint8_t* plane, int64_t plane_row, const uint8_t* mask, int64_t mask_row,
                                int32_t ox, int32_t oy, int32_t pw, int32_t ph, int32_t x, int32_t y, int32_t mw,
                                int32_t mh, float sx, float sy) {
  if (!plane || !mask || pw <= 0 || ph <= 0 || mw <= 0 || mh <= 0 || sx == 0 || sy == 0) return 0;
  // A negative scale gives a size of zero or less, which the empty-range check turns into 0.
  const int64_t sw = TruncToInt(float(mw) * sx), sh = TruncToInt(float(mh) * sy);
  const int64_t e = int64_t(x) - ox, f = int64_t(y) - oy;
  // Columns of the scaled mask that fall on the plane: e = -5 starts at 5, and e = 90 on a plane
  // 100 wide stops before 10.
  const int64_t c0 = std::max<int64_t>(0, -e), c1 = std::min<int64_t>(sw, pw - e);
  const int64_t r0 = std::max<int64_t>(0, -f), r1 = std::min<int64_t>(sh, ph - f);
  if (c0 >= c1 || r0 >= r1) return 0;
  for (int64_t r = r0; r < r1; ++r) {
    const int64_t v = TruncToInt(float(r) / sy);
    if (v < 0 || v >= mh) continue;
    const uint8_t* prow = plane + (f + r) * plane_row;
    const uint8_t* mrow = mask + v * mask_row;
    for (int64_t D = c0; D < c1; ++D) {
      if (!Bit(prow, e + D)) continue;
      // Maps a scaled column back to the mask: at sx = 2, column 7 reads mask column 3. Float
      // rounding may reach mw, hence the range check.
      const int64_t u = TruncToInt(float(D) / sx);
      if (u >= 0 && u < mw && Bit(mrow, u)) return 1;
    }
  }
  return 0;
}

// Works in the mask's frame: the mask acts as the upright plane and the rectangle takes the
// reciprocal scales and the negated angle.
int32_t TestRectWithMask(const platform::RECT* rect, const CollisionMask* record, int32_t x, int32_t y, float sx,
                         float sy, float angle) {
  MaskView m;
  if (!rect || !ReadMask(record, &m) || sx == 0 || sy == 0) return 0;
  int64_t w = int64_t(rect->right) - rect->left, h = int64_t(rect->bottom) - rect->top;
  const int64_t dX = int64_t(rect->left) - x, dY = int64_t(rect->top) - y;
  const Picture mask{m.bits, m.row_bytes, m.width, m.height};
  if (angle == 0) {
    int64_t u = dX, v = dY;
    // A thin rectangle keeps at least one mask column: 3 wide at scale 4 would otherwise truncate
    // to 0.
    if (sx != 1) w = std::max<int64_t>(1, TruncToInt(double(w) / sx)), u = TruncToInt(double(dX) / sx);
    if (sy != 1) h = std::max<int64_t>(1, TruncToInt(double(h) / sy)), v = TruncToInt(double(dY) / sy);
    return TestBitsInRectStride(m.bits, m.row_bytes, m.width, m.height, u + m.hot_x, v + m.hot_y, w, h);
  }
  const Turn turn(angle);
  // Turns the rectangle's top-left corner back as Turn::Inverse does. That corner then serves as
  // the reference point, which is why RotatedRect gets a hot spot of 0, 0.
  int64_t u = TruncToInt(double(dX) * turn.c - double(dY) * turn.s);
  int64_t v = TruncToInt(double(dX) * turn.s + double(dY) * turn.c);
  if (sx != 1) u = TruncToInt(double(u) / sx);
  if (sy != 1) v = TruncToInt(double(v) / sy);
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return 0;
  return RotatedRect(mask, 0, 0, TruncToInt(double(u) + m.hot_x), TruncToInt(double(v) + m.hot_y), 0, 0,
                     int32_t(w), int32_t(h), sx == 1 ? 1.0f : 1.0f / sx, sy == 1 ? 1.0f : 1.0f / sy, -angle, 0);
}


namespace {
// A point offset turned back into the shape's frame and unscaled.
void Untransform(float sx, float sy, float angle, int32_t dx, int32_t dy, int64_t* tx, int64_t* ty) {
  double x = dx, y = dy;
  if (angle != 0) Turn(angle).Inverse(dx, dy, &x, &y);
  // Divides after the turn, as PlaneAgainstShape does; an offset of 7 at scale 2 ends up as 3.
  if (!(sx == 1 && sy == 1)) x /= sx, y /= sy;
  *tx = TruncToInt(x), *ty = TruncToInt(y);
}

// Positions outside the mask read as clear, so callers need no range check of their own.
int32_t MaskBit(const MaskView& m, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < m.width && y < m.height && Bit(m.bits + y * m.row_bytes, x);
}
}  // namespace

// The box stays unscaled and upright while the point moves: at scale 2 and angle 0, an offset of
// 10 is tested at x + 5.
int32_t TestPointInSpriteBox(const platform::RECT& r, int32_t x, int32_t y, float sx, float sy, float angle,
                             int32_t dx, int32_t dy) {
  int64_t tx, ty;
  Untransform(sx, sy, angle, dx, dy, &tx, &ty);
  return r.left <= x + tx && x + tx < r.right && r.top <= y + ty && y + ty < r.bottom;
}

int32_t TestMaskPointTransformed(const CollisionMask* mask, float sx, float sy, float angle, int32_t dx, int32_t dy) {
  MaskView m;
  if (!ReadMask(mask, &m)) return 0;
  int64_t tx, ty;
  Untransform(sx, sy, angle, dx, dy, &tx, &ty);
  // The offset counts from the hot spot and mask columns from the left edge, hence the addition.
  return MaskBit(m, tx + m.hot_x, ty + m.hot_y);
}

int32_t TestMaskAtHotSpot(const CollisionMask* mask, int32_t dx, int32_t dy) {
  MaskView m;
  return ReadMask(mask, &m) ? MaskBit(m, int64_t(m.hot_x) + dx, int64_t(m.hot_y) + dy) : 0;
}

}  // namespace korvex
