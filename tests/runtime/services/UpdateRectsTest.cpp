// Update rectangles: the worked examples of both collection modes, the full
// list, and a seeded run checking that the union mode covers every added
// pixel with rectangles that never overlap.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "runtime/services/UpdateRects.h"
#include "ServicesFixture.h"
#include "case_names.h"

namespace platform {
// Found by argument lookup from the comparisons below.
bool operator==(const RECT& a, const RECT& b) {
  // The vector comparisons in EXPECT_EQ compare their elements through this. The edges must match
  // exactly, so a rectangle with reversed edges is not equal to its ordered form.
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// GoogleTest calls this when a comparison fails; without it a rectangle would be printed as raw
// bytes.
void PrintTo(const RECT& r, std::ostream* out) {
  *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace platform

using namespace platform;

namespace {

// Copies the list, so later additions do not alter a result already taken. The window must keep a
// list, as the pointer is not checked.
std::vector<RECT> Listed(AppWindow* w) {
  const UpdateRectList* list = korvex::GetUpdateRectList(w);
  return std::vector<RECT>(list->rects, list->rects + list->count);
}

// kind_flags picks the mode: 0 joins overlapping rectangles, kKindContainment only drops or
// replaces held ones. Both vectors are in order, and the order counts.
struct RectCase {
  const char* name;
  uint32_t kind_flags;
  std::vector<RECT> added;
  std::vector<RECT> listed;
};

// In the chain case (4, 0, 11, 2) first joins (0, 0, 5, 5) to (0, 0, 11, 5). Only that grown
// rectangle reaches (10, 0, 15, 5), so the search must go on after a join.
const RectCase kRectCases[] = {
    {"OverlappingMerge", 0, {{10, 10, 20, 20}, {15, 15, 30, 30}}, {{10, 10, 30, 30}}},
    {"TouchingStayApart", 0, {{10, 10, 20, 20}, {20, 10, 30, 20}}, {{10, 10, 20, 20}, {20, 10, 30, 20}}},
    {"MergeChainsThroughTheList", 0, {{0, 0, 5, 5}, {10, 0, 15, 5}, {4, 0, 11, 2}}, {{0, 0, 15, 5}}},
    {"ReversedEdgesNormalised", 0, {{30, 30, 10, 10}}, {{10, 10, 30, 30}}},
    {"InsideAddsNothing", kKindContainment, {{10, 10, 20, 20}, {12, 12, 18, 18}}, {{10, 10, 20, 20}}},
    {"HoldingReplaces", kKindContainment, {{10, 10, 20, 20}, {0, 0, 50, 50}}, {{0, 0, 50, 50}}},
    {"OnlyTheFirstHeldIsReplaced", kKindContainment,
     {{0, 0, 2, 2}, {5, 5, 6, 6}, {0, 0, 10, 10}}, {{0, 0, 10, 10}, {5, 5, 6, 6}}},
    {"OverlapWithoutContainmentAppends", kKindContainment,
     {{10, 10, 20, 20}, {15, 15, 30, 30}}, {{10, 10, 20, 20}, {15, 15, 30, 30}}},
};

class UpdateRectExamples : public ServicesTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(UpdateRectExamples, ListAfterAdding) {
  AppWindow* w = Make(Params(-100, -100, 1, GetParam().kind_flags));
  ASSERT_TRUE(IsRecord(w));
  for (const RECT& r : GetParam().added) korvex::AddUpdateRect(w, &r);
  EXPECT_EQ(Listed(w), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(Examples, UpdateRectExamples, ::testing::ValuesIn(kRectCases), CaseName());

TEST_F(ServicesTest, WholeAreaClearAndWhereNoListIsKept) {
  AppWindow* w = MakeClient(64, 48, -64, -48);
  ASSERT_TRUE(IsRecord(w));
  korvex::AddUpdateRectXY(w, 1, 2, 3, 4);
  // A null rectangle stands for the whole client area, which takes in the one added before.
  korvex::AddUpdateRect(w, nullptr);
  EXPECT_EQ(Listed(w), (std::vector<RECT>{{0, 0, 64, 48}}));
  korvex::ClearUpdateRects(w);
  EXPECT_TRUE(Listed(w).empty());
  context_->mode_word |= 0x10;  // driver surfaces keep no rectangles
  korvex::AddUpdateRectXY(w, 1, 2, 3, 4);
  EXPECT_TRUE(Listed(w).empty());
  // Made with 0 as the third parameter, a window has no list at all. Adding is then ignored and
  // the getter returns null, so Listed must not be used on it.
  AppWindow* plain = Make(Params(-10, -10, 0));
  korvex::AddUpdateRectXY(plain, 1, 2, 3, 4);
  EXPECT_EQ(korvex::GetUpdateRectList(plain), nullptr);
  korvex::AddUpdateRect(nullptr, nullptr);
}

TEST_F(ServicesTest, TheRectangleAfterAFullListGrowsTheFirst) {
  AppWindow* w = MakeClient(100, 100, -2000, -100);
  ASSERT_TRUE(IsRecord(w));
  // One pixel wide with a gap of one pixel, so none of them meet and each takes its own entry.
  for (int32_t i = 0; i < kUpdateRectCapacity; ++i) korvex::AddUpdateRectXY(w, 2 * i, 0, 2 * i + 1, 1);
  korvex::AddUpdateRectXY(w, 1500, 7, 1501, 9);
  const std::vector<RECT> listed = Listed(w);
  ASSERT_EQ(listed.size(), size_t(kUpdateRectCapacity));
  // The first entry (0, 0, 1, 1) is stretched to reach (1500, 7, 1501, 9). It now lies over all
  // the others, which stay listed: once the list is full, overlaps are accepted.
  EXPECT_EQ(listed[0], (RECT{0, 0, 1501, 9}));
  // The last entry starts at 2 * 512, so the capacity is 513.
  EXPECT_EQ(listed.back(), (RECT{1024, 0, 1025, 1}));
}

TEST_F(ServicesTest, UnionModeCoversEveryAddedPixelWithoutOverlaps) {
  constexpr int kSide = 64;
  AppWindow* w = MakeClient(kSide, kSide, -kSide, -kSide);
  ASSERT_TRUE(IsRecord(w));
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> at(0, kSide - 1), size(1, 9);
  // 25 rectangles a round stay far below the capacity, so the rule for a full list, which permits
  // overlaps, never comes into play here.
  for (int round = 0; round < 20; ++round) {
    korvex::ClearUpdateRects(w);
    std::vector<bool> added(kSide * kSide);
    for (int n = 0; n < 25; ++n) {
      const int x = at(random), y = at(random);
      // x and y are at most 63, so clipping to the side of 64 still leaves at least one pixel.
      const RECT r{x, y, std::min(x + size(random), kSide), std::min(y + size(random), kSide)};
      korvex::AddUpdateRect(w, &r);
      for (int py = r.top; py < r.bottom; ++py)
        for (int px = r.left; px < r.right; ++px) added[py * kSide + px] = true;
    }
    const std::vector<RECT> listed = Listed(w);
    for (size_t i = 0; i < listed.size(); ++i)
      for (size_t j = i + 1; j < listed.size(); ++j) {
        const RECT& a = listed[i];
        const RECT& b = listed[j];
        EXPECT_FALSE(a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top)
            << "round " << round << ": " << i << " and " << j << " overlap";
      }
    // Checked in one direction only: joining two rectangles may also cover pixels that were never
    // added.
    for (int py = 0; py < kSide; ++py)
      for (int px = 0; px < kSide; ++px) {
        if (!added[py * kSide + px]) continue;
        bool covered = false;
        for (const RECT& r : listed) covered |= px >= r.left && px < r.right && py >= r.top && py < r.bottom;
        ASSERT_TRUE(covered) << "round " << round << " pixel " << px << "," << py;
      }
  }
}

}  // namespace
