/*
 * Checks how the allocation calls behave when the heap fails, and how leaving a memory scope
 * compacts it. The platform heap hooks make a chosen number of calls fail and count compactions.
 * They are shared by the process, so the fixture resets them before and after each test.
 */
#include "runtime/core/Memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/Heap.h"

namespace korvex {
namespace {

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetHeapHooks(); }
  void TearDown() override { platform::ResetHeapHooks(); }
};

TEST_F(MemoryTest, FailedAllocationIsRetriedOnceAfterCompaction) {
  void* block = nullptr;
  platform::SetHeapFailure(1);
  ASSERT_EQ(MemAllocZeroed(64, &block), 1);
  EXPECT_EQ(platform::HeapCompactCalls(), 1u);
  EXPECT_EQ(static_cast<unsigned char*>(block)[63], 0);
  EXPECT_EQ(MemSize(block), 64u);
  FreeAndNull(&block);
  EXPECT_EQ(block, nullptr);
  FreeAndNull(&block);  // already null: nothing

  platform::ResetHeapHooks();
  // Two failures in a row use up the first try and the retry. The pointer is then set to null,
  // replacing the 1, and there is no second compaction.
  platform::SetHeapFailure(1, 2);
  block = reinterpret_cast<void*>(1);
  EXPECT_EQ(MemAlloc(16, &block), 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(platform::HeapCompactCalls(), 1u);
}

TEST_F(MemoryTest, ReallocFailingTwiceOrToZeroKeepsTheBlock) {
  void* block = nullptr;
  ASSERT_EQ(MemAlloc(8, &block), 1);
  memcpy(block, "abcdefg", 8);
  void* const original = block;

  platform::SetHeapFailure(1, 2);
  EXPECT_EQ(MemRealloc(4096, &block), 0);
  EXPECT_EQ(block, original);
  // Size 0 is a refusal and not a way to free the block.
  EXPECT_EQ(MemRealloc(0, &block), 0);
  EXPECT_EQ(block, original);
  EXPECT_STREQ(static_cast<char*>(block), "abcdefg");

  platform::SetHeapFailure(1);  // one failure: the retry succeeds
  ASSERT_EQ(MemRealloc(4096, &block), 1);
  EXPECT_EQ(MemSize(block), 4096u);
  EXPECT_STREQ(static_cast<char*>(block), "abcdefg");
  FreeAndNull(&block);
  EXPECT_EQ(MemSize(nullptr), 0xFFFFFFFFu);
}

TEST_F(MemoryTest, ScopeCounterNeverGoesBelowZeroAndLeavingCompacts) {
  const int32_t start = GetMemoryScopeCount();
  // Measured from start, as the counter may not be 0 here. Leaving returns the compaction's result
  // and not the new count.
  EXPECT_EQ(EnterMemoryScope(), start + 1);
  EXPECT_EQ(LeaveMemoryScope(), 0);
  EXPECT_EQ(GetMemoryScopeCount(), start);
  while (GetMemoryScopeCount() > 0) LeaveMemoryScope();
  // Taken after the loop, whose calls compact too.
  const uint32_t compactions = platform::HeapCompactCalls();
  EXPECT_EQ(LeaveMemoryScope(), 0);
  EXPECT_EQ(GetMemoryScopeCount(), 0);
  EXPECT_EQ(platform::HeapCompactCalls(), compactions + 1);

  platform::SetHeapCompactFailure(true);
  EXPECT_EQ(CompactHeap(), -1);
  EXPECT_EQ(LeaveMemoryScope(), -1);
}

}  // namespace
}  // namespace korvex
