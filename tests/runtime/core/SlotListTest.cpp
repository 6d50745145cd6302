/*
 * Tests a doubly linked list whose items lie in one growable array and are named by index. Index 0
 * stands for no item: it ends both walks, reports failure, and means the front when given as the
 * place to insert or move after. Removed indices join the end of a free queue, so they are reused
 * late. Fixed examples pin down numbering, linking and failed growth, and a random run compares
 * the list with a vector of indices.
 */
#include "runtime/core/SlotList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/base/Heap.h"

namespace korvex {
namespace {

void* P(uintptr_t v) { return reinterpret_cast<void*>(v); }

// Indices in list order, walked forwards; checks the backward walk agrees.
std::vector<int32_t> order(const SlotList& s) {
  std::vector<int32_t> forward, backward;
  for (int32_t pos = s.head; pos != 0;) {
    forward.push_back(pos);
    s.Next(&pos);
  }
  for (int32_t pos = s.tail; pos != 0;) {
    backward.push_back(pos);
    s.Prev(&pos);
  }
  std::reverse(backward.begin(), backward.end());
  // EXPECT is used because ASSERT needs a function that returns void.
  EXPECT_EQ(forward, backward);
  return forward;
}

TEST(SlotListTest, IndicesAreHandedOutInOrderAndFreedOnesWaitAtTheTail) {
  SlotList s;
  EXPECT_EQ(s.GetUsedCount(), 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s.Add(P(i)), i);
  s.Remove(2);
  EXPECT_EQ(s.Add(P(4)), 4);
  for (int i = 5; i <= 31; ++i) EXPECT_EQ(s.Add(P(i)), i);
  // 32 items give 31 usable indices, since item 0 is not handed out.
  EXPECT_EQ(s.item_count, 32);
  EXPECT_EQ(s.Add(P(32)), 2);   // 2 comes back once 3..31 are used
  EXPECT_EQ(s.Add(P(33)), 32);  // then the list grows to 64 items
  EXPECT_EQ(s.item_count, 64);
  EXPECT_EQ(s.GetUsedCount(), 32);
  EXPECT_EQ(s.Find(P(32)), 2);
  EXPECT_EQ(s.Find(P(99)), 0);
  s.Free();
  EXPECT_EQ(s.items, nullptr);
  EXPECT_EQ(s.growth_step, 32);

  // Allocated but empty: no item in use.
  ASSERT_EQ(s.Reserve(), 1);
  EXPECT_EQ(s.GetUsedCount(), 0);
  s.Free();
}

TEST(SlotListTest, LinkingExamples) {
  SlotList s;
  const int32_t a = s.Add(P(1)), b = s.Add(P(2)), c = s.Add(P(3));
  EXPECT_EQ(s.InsertBefore(a, P(4)), 4);
  EXPECT_EQ(order(s), (std::vector<int32_t>{4, a, b, c}));
  // The refusal takes no index, as the next insertion still gets 5.
  EXPECT_EQ(s.InsertBefore(0, P(5)), 0);
  EXPECT_EQ(s.InsertBefore(c, P(5)), 5);
  EXPECT_EQ(s.InsertAfter(0, P(6)), 6);
  // 500 is not an item in use, so the new item goes to the tail.
  EXPECT_EQ(s.InsertAfter(500, P(7)), 7);
  EXPECT_EQ(order(s), (std::vector<int32_t>{6, 4, a, b, 5, c, 7}));
  // Moving after 0 makes c the head. The next call takes 6 from behind it to the tail, and the
  // last two change nothing.
  s.MoveAfter(c, 0);
  s.MoveAfter(6, 7);
  s.MoveAfter(a, 4);   // already there
  s.MoveAfter(b, b);
  EXPECT_EQ(order(s), (std::vector<int32_t>{c, 4, a, b, 5, 7, 6}));

  // Items not in use: Remove clears the value only; links never reach them.
  s.Remove(b);
  EXPECT_EQ(s.Get(b), nullptr);
  // Set stores a value even in an item that is not linked, which gives the following Remove
  // something to clear.
  s.Set(b, P(8));
  s.Remove(b);
  EXPECT_EQ(s.Get(b), nullptr);
  const int32_t used = s.GetUsedCount();
  s.MoveAfter(b, a);
  s.MoveAfter(a, b);
  s.MoveAfter(a, 20);
  EXPECT_EQ(s.InsertBefore(b, P(9)), 0);
  // The result is 8 and not 2, because freed index 2 waits behind the indices that have not been
  // used yet.
  EXPECT_EQ(s.InsertAfter(b, P(9)), 8);  // appended
  EXPECT_EQ(order(s), (std::vector<int32_t>{c, 4, a, 5, 7, 6, 8}));
  EXPECT_EQ(s.GetUsedCount(), used + 1);
  int32_t pos = 0;
  EXPECT_EQ(s.Next(&pos), nullptr);
  // 64 lies outside the 32 items, so the position is left as it was.
  pos = 64;
  EXPECT_EQ(s.Prev(&pos), nullptr);
  EXPECT_EQ(pos, 64);
  s.Free();
}

TEST(SlotListTest, SmallGrowthStepsBecomeThreeAndFailuresChangeNothing) {
  platform::ResetHeapHooks();
  SlotList s;
  s.SetGrowthStep(1);
  EXPECT_EQ(s.growth_step, 3);
  EXPECT_EQ(s.Add(P(1)), 1);
  EXPECT_EQ(s.Add(P(2)), 2);
  // Three items hold two usable indices, so the third Add has to grow the array and meets the
  // simulated failure.
  EXPECT_EQ(s.item_count, 3);
  platform::SetHeapFailure(1, 2);
  EXPECT_EQ(s.Add(P(3)), 0);
  EXPECT_EQ(s.item_count, 3);
  EXPECT_EQ(order(s), (std::vector<int32_t>{1, 2}));
  // The retry still gets index 3: the failed attempt used up no index and left the links alone.
  EXPECT_EQ(s.AddFirst(P(3)), 3);
  EXPECT_EQ(s.item_count, 6);
  EXPECT_EQ(order(s), (std::vector<int32_t>{3, 1, 2}));
  s.Free();
  platform::ResetHeapHooks();
}

TEST(SlotListTest, RandomOperationsMatchAPlainModel) {
  std::mt19937 rng(777);
  SlotList s;
  // A small step makes the array grow often during the run.
  s.SetGrowthStep(5);
  std::vector<int32_t> model;  // indices in list order
  std::vector<void*> values(1, nullptr);
  for (int step = 0; step < 5000; ++step) {
    const int op = int(rng() % 6);
    // Gives -1 to item_count, so negative, zero, free, linked and out-of-range indices all occur.
    // On an empty list the range is -1 to 1.
    const int32_t i = int32_t(rng() % uint32_t(std::max(s.item_count, 1) + 2)) - 1;
    const bool in_model = std::find(model.begin(), model.end(), i) != model.end();
    void* v = P(step + 1);
    // -1 marks operations that insert nothing, while 0 is a refused insertion.
    int32_t fresh = -1;
    // Gives the position just behind j, and one less is j itself. It may be used only when j is in
    // the model, as otherwise it would step past the end.
    auto after = [&](int32_t j) { return std::find(model.begin(), model.end(), j) + 1; };
    switch (op) {
      case 0: fresh = s.Add(v); model.push_back(fresh); break;
      case 1: fresh = s.AddFirst(v); model.insert(model.begin(), fresh); break;
      case 2:
        fresh = s.InsertAfter(i, v);
        if (i == 0) model.insert(model.begin(), fresh);
        else if (in_model) model.insert(after(i), fresh);
        else model.push_back(fresh);
        break;
      case 3:
        fresh = s.InsertBefore(i, v);
        if (in_model) model.insert(after(i) - 1, fresh);
        else ASSERT_EQ(fresh, 0);
        break;
      case 4:
        s.Remove(i);
        if (in_model) model.erase(after(i) - 1);
        break;
      case 5: {
        const int32_t j = int32_t(rng() % uint32_t(s.item_count + 1));
        const bool j_ok = j == 0 || std::find(model.begin(), model.end(), j) != model.end();
        s.MoveAfter(i, j);
        if (in_model && j_ok && i != j) {
          model.erase(after(i) - 1);
          // after(j) has to be looked up again here, because the erase has shifted the elements.
          model.insert(j == 0 ? model.begin() : after(j), i);
        }
        break;
      }
    }
    if (fresh > 0) {
      if (values.size() <= size_t(fresh)) values.resize(size_t(fresh) + 1);
      values[size_t(fresh)] = v;
    }
    ASSERT_EQ(order(s), model) << "step " << step << " op " << op;
    ASSERT_EQ(s.GetUsedCount(), int32_t(model.size()));
    for (int32_t k : model) ASSERT_EQ(s.Get(k), values[size_t(k)]);
  }
  s.Free();
}

}  // namespace
}  // namespace korvex
