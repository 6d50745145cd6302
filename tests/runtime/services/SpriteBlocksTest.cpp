// Sprite blocks taken from and given back to a pool: capacity, merging and
// the free list's address order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "runtime/core/Memory.h"
#include "runtime/services/SpriteBlocks.h"

namespace {

using namespace korvex;

std::vector<SpriteBlockHeader*> FreeList(SpritePool* pool) {
  std::vector<SpriteBlockHeader*> list;
  for (SpriteBlockHeader* b = pool->first_free; b; b = b->next) list.push_back(b);
  return list;
}

// Walks the run: sizes chain, preceding sizes match, no two free blocks touch.
void CheckRun(SpritePool* pool) {
  auto* b = reinterpret_cast<SpriteBlockHeader*>(pool + 1);
  uint32_t prev_size = 0, prev_state = 0;
  while (b->size) {
    ASSERT_EQ(b->prev_size, prev_size);
    ASSERT_FALSE(prev_state == kSpriteBlockStateFree && b->state == kSpriteBlockStateFree);
    prev_size = b->size, prev_state = b->state;
    b = reinterpret_cast<SpriteBlockHeader*>(reinterpret_cast<uint8_t*>(b) + b->size);
  }
}

TEST(SpriteBlocks, FullPoolTakesExactlyOneMoreAfterAFree) {
  SpritePool* pool = MakeSpritePool(5);
  ASSERT_NE(pool, nullptr);
  std::vector<SpriteBlockHeader*> taken;
  while (SpriteBlockHeader* b = AllocSpriteBlock(pool)) taken.push_back(b);
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(pool->first_sprite, taken.front());
  EXPECT_EQ(pool->last_sprite, taken.back());
  FreeSpriteBlock(pool, taken[1]);
  FreeSpriteBlock(pool, taken[1]);  // a free block is not freed twice
  EXPECT_EQ(AllocSpriteBlock(pool), taken[1]);
  EXPECT_EQ(AllocSpriteBlock(pool), nullptr);
  EXPECT_EQ(pool->last_sprite, taken[1]);  // appended at the end of the sprite list
  for (auto* b : taken) FreeSpriteBlock(pool, b);
  // Everything merged back into the one block the pool started with.
  ASSERT_EQ(FreeList(pool).size(), 1u);
  EXPECT_EQ(pool->first_free->size, 5 * kSpriteBlockBytes - sizeof(SpriteBlockHeader));
  EXPECT_EQ(pool->first_sprite, nullptr);
  FreeSpritePool(pool);
  SpritePool* empty = MakeSpritePool(0);
  EXPECT_EQ(AllocSpriteBlock(empty), nullptr);
  FreeSpritePool(empty);
}

TEST(SpriteBlocks, SeededTakesAndFreesKeepTheFreeListInAddressOrder) {
  SpritePool* pool = MakeSpritePool(60);
  ASSERT_NE(pool, nullptr);
  std::mt19937 rng(8);
  std::vector<SpriteBlockHeader*> live;
  for (int step = 0; step < 2000; ++step) {
    if (live.empty() || rng() % 3) {
      if (SpriteBlockHeader* b = AllocSpriteBlock(pool)) {
        const auto* bytes = reinterpret_cast<uint8_t*>(b + 1);
        ASSERT_TRUE(std::all_of(bytes, bytes + kSpriteBlockBytes - sizeof(SpriteBlockHeader),
                                [](uint8_t v) { return v == 0; }));
        std::fill_n(reinterpret_cast<uint8_t*>(b + 1), 16, 0xAB);
        live.push_back(b);
      } else {
        ASSERT_EQ(live.size(), 59u);
      }
    } else {
      const size_t i = rng() % live.size();
      FreeSpriteBlock(pool, live[i]);
      live.erase(live.begin() + long(i));
    }
    const auto list = FreeList(pool);
    ASSERT_TRUE(std::is_sorted(list.begin(), list.end())) << step;
    ASSERT_EQ(list.empty() ? nullptr : list.back(), pool->last_free);
    CheckRun(pool);
    if (HasFatalFailure()) return;
  }
  FreeSpritePool(pool);
}

}  // namespace
