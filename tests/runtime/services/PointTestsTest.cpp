// Point tests of one sprite: offsets taken back through angle and scales.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/services/MaskGeometry.h"

namespace {

using namespace korvex;

TEST(PointTests, OffsetsGoBackThroughAngleAndScale) {
  // 8 x 4 mask, hot spot (2, 1), solid only at (6, 1): four right of the hot spot.
  std::vector<uint8_t> record(44 + 2 * 4);
  const int32_t head[6] = {44, 8, 4, 2, 2, 1};
  std::memcpy(record.data(), head, sizeof head);
  record[44 + 2] = 1 << 6;
  auto* mask = reinterpret_cast<const CollisionMask*>(record.data());
  struct Case {
    float sx, sy, angle;
    int32_t dx, dy, expect;
  };
  const Case cases[] = {
      {1, 1, 0, 4, 0, 1},   {1, 1, 0, 3, 0, 0},   {2, 2, 0, 8, 0, 1},   {2, 2, 0, 9, 1, 1},
      {2, 2, 0, 10, 0, 0},  {1, 1, 90, 0, -4, 1}, {1, 1, 90, 4, 0, 0},  {1, 1, 270, 0, 4, 1},
      {1, 1, 180, -4, 0, 1}, {0.5f, 1, 0, 2, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TestMaskPointTransformed(mask, c.sx, c.sy, c.angle, c.dx, c.dy), c.expect)
        << c.sx << " " << c.angle << " " << c.dx << "," << c.dy;
  EXPECT_EQ(TestMaskAtHotSpot(mask, 4, 0), 1);
  EXPECT_EQ(TestMaskAtHotSpot(mask, 4, 3), 0);  // past the mask's last row
  EXPECT_EQ(TestMaskAtHotSpot(nullptr, 4, 0), 0);
  const platform::RECT box{-2, -1, 6, 3};  // the sprite's box around its reference point
  EXPECT_EQ(TestPointInSpriteBox(box, 0, 0, 1, 1, 0, 5, 2), 1);
  EXPECT_EQ(TestPointInSpriteBox(box, 0, 0, 1, 1, 0, 6, 2), 0);
  EXPECT_EQ(TestPointInSpriteBox(box, 0, 0, 2, 2, 0, 11, 5), 1);
  EXPECT_EQ(TestPointInSpriteBox(box, 0, 0, 1, 1, 90, 0, -5), 1);
}

}  // namespace
