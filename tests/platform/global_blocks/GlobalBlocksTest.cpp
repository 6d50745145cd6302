/*
 * Follows a movable block from allocation through nested locks to its release, then checks that a
 * failed heap allocation gives a null handle.
 */
#include "platform/global_blocks/GlobalBlocks.h"

#include <gtest/gtest.h>

#include "platform/base/Heap.h"

namespace platform {
namespace {

TEST(GlobalBlocksTest, LockUnlockAndFree) {
  const int before = GlobalBlockCount();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 100u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[99], 0);
  // The locked pointer leads back to its handle.
  EXPECT_EQ(GlobalHandle(bytes), block);
  EXPECT_EQ(GlobalLock(block), bytes);
  EXPECT_TRUE(GlobalUnlock(block));   // still locked once
  EXPECT_FALSE(GlobalUnlock(block));  // now unlocked
  EXPECT_FALSE(GlobalUnlock(block));  // and stays so
  EXPECT_EQ(GlobalLock(block), bytes);
  EXPECT_FALSE(GlobalUnlock(block));  // one lock, one unlock
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalBlockCount(), before);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);

  // The hooks are reset before and after, so that the forced failure meets only this allocation
  // and does not reach later tests.
  ResetHeapHooks();
  SetHeapFailure(1);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), nullptr);
  ResetHeapHooks();
}

}  // namespace
}  // namespace platform
