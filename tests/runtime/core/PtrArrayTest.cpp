/*
 * Exercises a growable array of untyped pointers whose slot count is rounded up to a multiple of
 * 16. Fixed cases cover edge indices and capacity steps, simulated heap failures check that a
 * refused growth changes nothing, and a long random run compares the array with a std::vector
 * after each step. The last test drives free functions that do similar work on a block, count and
 * capacity held by the caller. Heap failure settings outlive a single call, so the tests that use
 * them reset the hooks at both ends.
 */
#include "runtime/core/PtrArray.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/base/Heap.h"
#include "runtime/core/Memory.h"

namespace korvex {
namespace {

// The results are plain numbers in pointer form and are never dereferenced. The tests pass
// non-zero values, so a null slot can only be an empty one.
void* P(uintptr_t v) { return reinterpret_cast<void*>(v); }

std::vector<void*> contents(const PtrArray& a) {
  return std::vector<void*>(a.block, a.block + a.count);
}

// The caller has to call Free on the result.
PtrArray make(std::initializer_list<uintptr_t> values) {
  PtrArray a;
  for (uintptr_t v : values) a.Add(P(v));
  return a;
}

TEST(PtrArrayTest, InsertAndRemoveExamples) {
  // result is compared for insertions only; the 0 given for removals is not read. In the first
  // case three 9s go in at index 2, so 3 and 4 move from slots 2 and 3 to slots 5 and 6.
  struct Case {
    const char* name;
    int32_t i, n;
    bool insert;
    int32_t result;
    std::vector<uintptr_t> expected;
  };
  const Case cases[] = {
      {"insert three in the middle", 2, 3, true, 1, {1, 2, 9, 9, 9, 3, 4}},
      {"insert at the end appends", 4, 1, true, 1, {1, 2, 3, 4, 9}},
      {"insert past the end fails", 5, 1, true, 0, {1, 2, 3, 4}},
      {"insert a negative index fails", -1, 1, true, 0, {1, 2, 3, 4}},
      {"insert a negative count fails", 1, -2, true, 0, {1, 2, 3, 4}},
      {"remove two in the middle", 1, 2, false, 0, {1, 4}},
      {"remove past the count is cut", 2, 100, false, 0, {1, 2}},
      {"remove at the count does nothing", 4, 1, false, 0, {1, 2, 3, 4}},
      {"remove a negative index does nothing", -1, 1, false, 0, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtrArray a = make({1, 2, 3, 4});
    if (c.insert) EXPECT_EQ(a.Insert(c.i, P(9), c.n), c.result);
    else a.RemoveRange(c.i, c.n);
    std::vector<void*> expected;
    for (uintptr_t v : c.expected) expected.push_back(P(v));
    EXPECT_EQ(contents(a), expected);
    // Slots past the count within the block read as null.
    for (int32_t k = a.count; k < 16; ++k) EXPECT_EQ(a.block[k], nullptr);
    a.Free();
  }
}

TEST(PtrArrayTest, CountChangesWithinOneCapacityKeepTheSlots) {
  PtrArray a;
  EXPECT_EQ(a.Add(P(7)), 0);
  EXPECT_EQ(MemSize(a.block), 16 * sizeof(void*));
  // 10, 5 and 10 again all round up to 16 slots, so these calls stay within the block that the
  // first Add allocated.
  ASSERT_EQ(a.SetCount(10), 1);
  for (int i = 0; i < 10; ++i) a.SetAt(i, P(100 + i));
  ASSERT_EQ(a.SetCount(5), 1);
  EXPECT_EQ(a.Get(7), nullptr);  // beyond the count
  // Slots 5 to 9 still hold 105 to 109, because lowering the count to 5 did not clear them.
  ASSERT_EQ(a.SetCount(10), 1);
  for (int i = 5; i < 10; ++i) EXPECT_EQ(a.block[i], P(100 + i));
  // 17 is the first count that needs 32 slots. The growth has to null the slots it adds, since
  // they may be read as soon as the count covers them.
  ASSERT_EQ(a.SetCount(17), 1);
  EXPECT_EQ(MemSize(a.block), 32 * sizeof(void*));
  for (int i = 10; i < 32; ++i) EXPECT_EQ(a.block[i], nullptr) << i;

  EXPECT_EQ(a.SetCount(-1), 0);
  EXPECT_EQ(a.SetCount(0x7FFFFFF0), 0);  // more than 32 bits of bytes
  EXPECT_EQ(a.count, 17);
  EXPECT_EQ(a.SetAtGrow(-1, P(1)), 0);
  // Writing at index 40 raises the count from 17 to 41, one more than the index.
  EXPECT_EQ(a.SetAtGrow(40, P(1)), 1);
  EXPECT_EQ(a.count, 41);
  EXPECT_EQ(a.Get(40), P(1));
  EXPECT_EQ(a.Get(-1), nullptr);
  a.ClearAt(40);
  EXPECT_EQ(a.Get(40), nullptr);
  a.Free();
  EXPECT_EQ(a.block, nullptr);
  EXPECT_EQ(a.count, 0);
}

TEST(PtrArrayTest, FailedGrowthLeavesTheArrayUnchanged) {
  platform::ResetHeapHooks();
  PtrArray a = make({1, 2, 3});
  platform::SetHeapFailure(1, 2);
  EXPECT_EQ(a.Add(P(4)), 0 + 3);  // within the capacity: no allocation
  platform::SetHeapFailure(1, UINT32_MAX);
  // 20 items need 32 slots, so this has to allocate. The insertion below would also reach 20, 4
  // items plus 16, and must fail before it shifts anything.
  EXPECT_EQ(a.SetCount(20), 0);
  EXPECT_EQ(a.Insert(0, P(5), 16), 0);
  EXPECT_EQ(contents(a), (std::vector<void*>{P(1), P(2), P(3), P(4)}));
  platform::ResetHeapHooks();
  a.Free();
}

TEST(PtrArrayTest, RandomOperationsMatchAPlainModel) {
  std::mt19937 rng(12345);
  PtrArray a;
  std::vector<void*> model;
  // SetCount's rule: within one capacity the slots keep their contents; a new
  // capacity starts its new slots null.
  auto set_model_count = [&](int32_t n) {
    // Rounds both counts up to blocks of 16: going from 5 to 10 stays at one block, while 16 to 17
    // goes from one to two. A count of 0 has no block, so growing from it starts with null slots.
    const bool same_capacity = (n + 15) / 16 == (int32_t(model.size()) + 15) / 16;
    // Growth within one capacity brings back old slot contents that the model has already dropped,
    // so they are read from the array. For that reason this helper must run after the array's own
    // call.
    if (size_t(n) <= model.size()) model.resize(size_t(n));
    else if (!same_capacity) model.resize(size_t(n), nullptr);
    else while (model.size() < size_t(n)) model.push_back(a.block[model.size()]);
  };
  for (int step = 0; step < 4000; ++step) {
    const int op = int(rng() % 6);
    const int32_t size = int32_t(model.size());
    // Gives -1 to size + 1, so a negative index, the end and one past the end all turn up
    // regularly.
    const int32_t i = int32_t(rng() % (size + 3)) - 1;
    void* v = P(rng() % 1000 + 1);
    switch (op) {
      case 0: ASSERT_EQ(a.Add(v), size); model.push_back(v); break;
      case 1: {
        const int32_t n = int32_t(rng() % 4);
        const bool ok = i >= 0 && i <= size;
        ASSERT_EQ(a.Insert(i, v, n), ok ? 1 : 0);
        if (ok) model.insert(model.begin() + i, size_t(n), v);
        break;
      }
      case 2: {
        const int32_t n = int32_t(rng() % 5);
        a.RemoveRange(i, n);
        // The model needs this guard because erase accepts valid iterators only, while RemoveRange
        // ignores such arguments itself.
        if (i >= 0 && i < size && n > 0)
          model.erase(model.begin() + i, model.begin() + std::min(size, i + n));
        break;
      }
      case 3: a.SetAt(i, v); if (i >= 0 && i < size) model[i] = v; break;
      case 4:
        ASSERT_EQ(a.SetAtGrow(i, v), i >= 0 ? 1 : 0);
        // With i equal to size + 1 the count rises by two, and the skipped slot must follow the
        // same rule as in SetCount.
        if (i >= size) set_model_count(i + 1);
        if (i >= 0) model[i] = v;
        break;
      case 5: {
        // 0 to 39 covers capacities of 0, 16, 32 and 48 slots, both growing and shrinking.
        const int32_t n = int32_t(rng() % 40);
        ASSERT_EQ(a.SetCount(n), 1);
        set_model_count(n);
        break;
      }
    }
    ASSERT_EQ(contents(a), model) << "step " << step << " op " << op;
    ASSERT_EQ(a.Get(i), i >= 0 && i < int32_t(model.size()) ? model[i] : nullptr);
  }
  a.Free();
}

TEST(PtrArrayTest, TwinClassForwardsAndFreesOnDestruction) {
  // The steps give {3}, then {2, 2, 3}, {2, 5, 3} and {2, 5, 3, null, 6}. No Free is needed at the
  // end, unlike for PtrArray.
  PtrArrayEx e;
  EXPECT_EQ(e.Add(P(3)), 0);
  EXPECT_EQ(e.Insert(0, P(2), 2), 1);
  e.SetAt(1, P(5));
  EXPECT_EQ(e.SetAtGrow(4, P(6)), 1);
  EXPECT_EQ(e.Get(0), P(2));
  EXPECT_EQ(e.Get(1), P(5));
  EXPECT_EQ(e.Get(2), P(3));
  EXPECT_EQ(e.Get(3), nullptr);
  EXPECT_EQ(e.Get(4), P(6));
}

// Groups the three variables that the PtrBlock functions take by address. Capacity is stored here
// on its own, because it can stay above what the count alone would need.
struct Block {
  void** block = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

TEST(PtrBlockTest, GrowsAndShrinksInStepsOfSixteen) {
  platform::ResetHeapHooks();
  Block b;
  EXPECT_EQ(PtrBlockGrow(&b.block, &b.count, &b.capacity, 0), 0);
  ASSERT_EQ(PtrBlockGrow(&b.block, &b.count, &b.capacity, 20), 1);
  EXPECT_EQ(b.capacity, 32);
  EXPECT_EQ(PtrBlockGrow(&b.block, &b.count, &b.capacity, 31), 1);  // room already
  EXPECT_EQ(b.capacity, 32);
  for (int i = 0; i < 20; ++i) b.block[i] = P(i + 1);
  b.count = 20;

  PtrBlockRemoveAt(&b.block, &b.count, &b.capacity, 20);  // outside: ignored
  PtrBlockRemoveAt(&b.block, &b.count, &b.capacity, -1);
  EXPECT_EQ(b.count, 20);
  PtrBlockRemoveAt(&b.block, &b.count, &b.capacity, 0);
  EXPECT_EQ(b.count, 19);
  EXPECT_EQ(b.block[0], P(2));
  EXPECT_EQ(b.block[18], P(20));
  EXPECT_EQ(b.capacity, 32);  // 13 unused slots: kept
  // Slot i holds i + 2 by now, so this removes 7, 8 and 9 and leaves 10 in slot 5.
  for (int k = 0; k < 3; ++k) PtrBlockRemoveAt(&b.block, &b.count, &b.capacity, 5);
  EXPECT_EQ(b.count, 16);
  EXPECT_EQ(b.capacity, 32);  // exactly 16 unused: kept
  platform::SetHeapFailure(1);
  // The count drops to 15, which leaves 17 unused slots and triggers a shrink. The allocation for
  // it fails, yet the removal still takes effect.
  PtrBlockRemoveAt(&b.block, &b.count, &b.capacity, 15);  // no retry: stays 32
  EXPECT_EQ(b.capacity, 32);
  // The next removal tries the shrink again, and this time 14 items move into 16 slots.
  PtrBlockRemoveAt(&b.block, &b.count, &b.capacity, 14);
  EXPECT_EQ(b.capacity, 16);
  EXPECT_EQ(b.count, 14);
  EXPECT_EQ(b.block[4], P(6));
  EXPECT_EQ(b.block[5], P(10));

  platform::SetHeapFailure(1);
  EXPECT_EQ(PtrBlockSetCapacity(&b.block, &b.count, &b.capacity, 40), 0);
  EXPECT_EQ(b.capacity, 16);
  // The simulated failure was used up by the call before, so the same request now succeeds and 40
  // rounds up to 48.
  EXPECT_EQ(PtrBlockSetCapacity(&b.block, &b.count, &b.capacity, 40), 1);
  EXPECT_EQ(b.capacity, 48);
  EXPECT_EQ(PtrBlockSetCapacity(&b.block, &b.count, &b.capacity, -3), 0);
  EXPECT_EQ(b.block[13], P(18));
  FreeAndNull(reinterpret_cast<void**>(&b.block));
  platform::ResetHeapHooks();
}

}  // namespace
}  // namespace korvex
