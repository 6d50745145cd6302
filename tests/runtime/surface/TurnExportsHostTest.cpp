// The rotated-rectangle and resampling exports through the library's ordinal table.
#include <gtest/gtest.h>

#include "KorvexHost.h"

namespace {

// Fetches exports by ordinal from the loaded library and calls them, checking one rectangle turn
// and the results for null input.
TEST(TurnExportsHostTest, RotatedRectangleAndResamplingOrdinals) {
  KorvexHost host;
  ASSERT_TRUE(host.loaded());
  auto rotated = host.Get<decltype(korvex_ord_1010)>(1010);
  ASSERT_NE(rotated, nullptr);
  platform::RECT rect{0, 0, 10, 20};
  platform::POINT hot{0, 0};
  // A 10 by 20 rectangle becomes 20 by 10, and its top left hot point moves to the bottom left,
  // (0, 10).
  EXPECT_EQ(rotated(&rect, &hot, nullptr, 90.0f), &rect);
  EXPECT_EQ(rect.right, 20);
  EXPECT_EQ(rect.bottom, 10);
  EXPECT_EQ(hot.x, 0);
  EXPECT_EQ(hot.y, 10);
  EXPECT_EQ(rotated(nullptr, &hot, nullptr, 90.0f), nullptr);

  for (uint32_t ordinal : {911u, 942u, 970u}) EXPECT_NE(host.Ordinal(ordinal), nullptr) << ordinal;
  auto resampled = host.Get<decltype(korvex_ord_942)>(942);
  EXPECT_EQ(resampled(nullptr, 0, 0, 1, 1, nullptr, 2, 2, 0, 0), 0);
}

}  // namespace
