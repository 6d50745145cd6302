/*
 * Checks heap functions of the Windows kind: block sizes, contents, null arguments, resizing, and
 * hooks that make chosen calls fail. Each test gets a heap of its own, but the hooks and call
 * counters belong to no single heap, so the fixture resets them before and after.
 */
#include "platform/base/Heap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace platform {
namespace {

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeapHooks();
    heap_ = HeapCreate(0, 0, 0);
    ASSERT_NE(heap_, nullptr);
  }
  void TearDown() override {
    // Also frees what a test left allocated, so tests need not free every block.
    HeapDestroy(heap_);
    ResetHeapHooks();
  }
  HANDLE heap_ = nullptr;
};

TEST_F(HeapTest, BlocksKeepSizeAlignmentAndContents) {
  auto* a = static_cast<BYTE*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, 100));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(HeapSize(heap_, 0, a), 100u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a[i], 0);
  std::memset(a, 0x5A, 100);

  auto* b = static_cast<BYTE*>(HeapReAlloc(heap_, HEAP_ZERO_MEMORY, a, 300));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(HeapSize(heap_, 0, b), 300u);
  // The 100 old bytes survive the move, and the flag zeroes only the added bytes 100 to 299.
  EXPECT_EQ(b[99], 0x5A);
  EXPECT_EQ(b[100], 0);
  EXPECT_EQ(b[299], 0);

  void* empty = HeapAlloc(heap_, 0, 0);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(HeapSize(heap_, 0, empty), 0u);
  // b took the place of a and the empty block counts as well, which makes two.
  EXPECT_EQ(HeapBlockCount(heap_), 2u);
  EXPECT_TRUE(HeapFree(heap_, 0, b));
  EXPECT_EQ(HeapBlockCount(heap_), 1u);
  // the empty block is freed with the heap (the sanitizer build sees a leak otherwise)
}

TEST_F(HeapTest, NullArgumentsAndInPlaceResize) {
  // The failure value cannot be 0, as that is the valid size of an empty block.
  EXPECT_EQ(HeapSize(heap_, 0, nullptr), SIZE_T(-1));
  EXPECT_TRUE(HeapFree(heap_, 0, nullptr));
  // Unlike C's realloc, a null block is not a request to allocate.
  EXPECT_EQ(HeapReAlloc(heap_, 0, nullptr, 10), nullptr);
  EXPECT_EQ(HeapAlloc(nullptr, 0, 10), nullptr);
  EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
  EXPECT_EQ(HeapAlloc(heap_, 0, SIZE_T(-1)), nullptr);

  void* a = HeapAlloc(heap_, 0, 64);
  // The refused growth leaves a valid at 64 bytes, so the next line can shrink it.
  EXPECT_EQ(HeapReAlloc(heap_, HEAP_REALLOC_IN_PLACE_ONLY, a, 65), nullptr);
  EXPECT_EQ(HeapReAlloc(heap_, HEAP_REALLOC_IN_PLACE_ONLY, a, 32), a);
  EXPECT_EQ(HeapSize(heap_, 0, a), 32u);
}

TEST_F(HeapTest, FailureHookFailsTheNthCallsOnly) {
  struct Case {
    uint32_t nth, count;
    const char* expected;  // one letter per call: o succeeds, x fails
  };
  // Calls count from 1 and nth 0 fails none. {2, 3} fails calls 2, 3 and 4; in the last case nth +
  // count would wrap in 32 bits.
  const Case cases[] = {
      {0, 1, "oooooo"}, {1, 1, "xooooo"}, {3, 1, "ooxooo"},
      {2, 3, "oxxxoo"}, {4, UINT32_MAX, "oooxxx"},
  };
  for (const Case& c : cases) {
    SetHeapFailure(c.nth, c.count);
    // Calls alternate between allocating and growing one block.
    std::string got;
    void* block = nullptr;
    for (int i = 0; i < 6; ++i) {
      // One heap call per pass, whichever branch is taken, so got has one letter per call. After a
      // failed first call there is no block to grow, and the second call allocates.
      void* result = i % 2 == 1 && block ? HeapReAlloc(heap_, 0, block, 16 + i) : HeapAlloc(heap_, 0, 8);
      got += result ? 'o' : 'x';
      if (!result) continue;
      // Growing may move the block, so the new address replaces the old.
      if (i % 2 == 1 && block) block = result;
      else if (!block) block = result;
      else HeapFree(heap_, 0, result);
    }
    EXPECT_EQ(got, c.expected) << "nth " << c.nth << " count " << c.count;
    // Failed calls count too, and SetHeapFailure restarts the count for each case.
    EXPECT_EQ(HeapAllocationCalls(), 6u);
    HeapFree(heap_, 0, block);
  }
}

TEST_F(HeapTest, FailedResizeKeepsTheOldBlock) {
  auto* a = static_cast<BYTE*>(HeapAlloc(heap_, 0, 4));
  std::memcpy(a, "abcd", 4);
  SetHeapFailure(1);
  EXPECT_EQ(HeapReAlloc(heap_, 0, a, 4096), nullptr);
  EXPECT_EQ(HeapSize(heap_, 0, a), 4u);
  EXPECT_EQ(std::memcmp(a, "abcd", 4), 0);
  EXPECT_EQ(HeapBlockCount(heap_), 1u);
}

TEST_F(HeapTest, CompactCountsAndCanFail) {
  EXPECT_NE(HeapCompact(heap_, 0), 0u);
  SetHeapCompactFailure(true);
  EXPECT_EQ(HeapCompact(heap_, 0), 0u);
  EXPECT_EQ(HeapCompactCalls(), 2u);
  // Clears the forced failure along with the count, so the last compaction succeeds.
  ResetHeapHooks();
  EXPECT_EQ(HeapCompactCalls(), 0u);
  EXPECT_NE(HeapCompact(GetProcessHeap(), 0), 0u);
}

TEST_F(HeapTest, DestroyFreesRemainingBlocks) {
  for (int i = 0; i < 10; ++i) HeapAlloc(heap_, 0, 1000);
  EXPECT_EQ(HeapBlockCount(heap_), 10u);
  // the sanitizer build reports the blocks if destroying leaks them
}

}  // namespace
}  // namespace platform
