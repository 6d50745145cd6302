// Rotated and scaled shapes against bit pictures: the overlap of rotated
// rectangles and the per-pixel tests that map each set pixel of one picture
// back into another's unscaled, unturned mask.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"

struct CollisionMask;

// Position of the reference point (where the hot spot lies), hot spot from
// the unturned top-left corner, size and angle in degrees.
struct TransformedRect {
  double x, y, hot_x, hot_y, width, height, angle;
};
static_assert(sizeof(TransformedRect) == 56 && offsetof(TransformedRect, angle) == 48);

namespace korvex {

inline constexpr int32_t kMaxOverlapPoints = 16;

// Corners of a rotated rectangle, truncated: x0, y0, ..., x3, y3.
void GetRotatedCorners(const TransformedRect& r, int32_t corners[8]);

// A rectangle {left, top, right, bottom} (exclusive ends) holding the overlap
// of A and B in A's frame, and up to 16 points; the number of points, 0 when
// they do not meet. 1009 takes A unturned.
int32_t IntersectRectWithRotatedRect(int32_t* rect, int32_t* points, const TransformedRect* a,
                                     const TransformedRect* b);
int32_t IntersectRotatedRects(int32_t* rect, int32_t* points, const TransformedRect* a, const TransformedRect* b);

int32_t TestPlaneWithRotatedMask(const uint8_t* plane, const uint8_t* mask, int32_t origin_x, int32_t origin_y,
                                 int32_t plane_width, int32_t plane_height, int32_t x, int32_t y, int32_t hot_x,
                                 int32_t hot_y, int32_t mask_width, int32_t mask_height, float angle,
                                 int32_t bottom_rows);
int32_t TestPlaneWithScaledMask(const uint8_t* plane, const uint8_t* mask, int32_t origin_x, int32_t origin_y,
                                int32_t plane_width, int32_t plane_height, int32_t x, int32_t y, int32_t mask_width,
                                int32_t mask_height, float scale_x, float scale_y);
int32_t TestPlaneWithRotatedScaledMask(const uint8_t* plane, const uint8_t* mask, int32_t origin_x, int32_t origin_y,
                                       int32_t plane_width, int32_t plane_height, int32_t x, int32_t y, int32_t hot_x,
                                       int32_t hot_y, int32_t mask_width, int32_t mask_height, float scale_x,
                                       float scale_y, float angle, int32_t bottom_rows);
int32_t TestBitsInRotatedRect(const uint8_t* bits, int32_t origin_x, int32_t origin_y, int32_t width,
                              int32_t height, int32_t x, int32_t y, int32_t hot_x, int32_t hot_y, int32_t rect_width,
                              int32_t rect_height, float scale_x, float scale_y, float angle, int32_t bottom_rows);
int32_t TestRectWithMask(const platform::RECT* rect, const CollisionMask* mask, int32_t x, int32_t y, float scale_x,
                         float scale_y, float angle);

// Point tests for one sprite; (dx, dy) is the point's offset from its
// reference point, taken back through the angle and the scales.
int32_t TestPointInSpriteBox(const platform::RECT& rect, int32_t x, int32_t y, float scale_x, float scale_y,
                             float angle, int32_t dx, int32_t dy);
int32_t TestMaskPointTransformed(const CollisionMask* mask, float scale_x, float scale_y, float angle, int32_t dx,
                                 int32_t dy);
int32_t TestMaskAtHotSpot(const CollisionMask* mask, int32_t dx, int32_t dy);

// The same with explicit row bytes (mask records may pad rows further).
int32_t TestPlaneWithScaledRows(const uint8_t* plane, int64_t plane_row, const uint8_t* mask, int64_t mask_row,
                                int32_t origin_x, int32_t origin_y, int32_t plane_width, int32_t plane_height,
                                int32_t x, int32_t y, int32_t mask_width, int32_t mask_height, float scale_x,
                                float scale_y);
int32_t TestPlaneWithRotatedRows(const uint8_t* plane, int64_t plane_row, int32_t origin_x, int32_t origin_y,
                                 int32_t plane_width, int32_t plane_height, const uint8_t* mask, int64_t mask_row,
                                 int32_t mask_width, int32_t mask_height, int32_t x, int32_t y, int32_t hot_x,
                                 int32_t hot_y, float scale_x, float scale_y, bool scaled, float angle,
                                 int32_t bottom_rows);

}  // namespace korvex
