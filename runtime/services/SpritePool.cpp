/*
 * Sizes, builds and frees the arena of a window's sprites. A new pool is one zeroed allocation
 * whose single free block spans the whole run, and both free-list ends point at it; the sprite
 * list starts out empty.
 */
#include "runtime/services/SpritePool.h"

#include <cstring>

#include "runtime/core/Memory.h"
#include "runtime/services/AppWindow.h"
#include "runtime/services/SpriteRectIndex.h"

namespace korvex {
namespace {
constexpr uint64_t kHeaderBytes = sizeof(SpritePool);
constexpr uint64_t kBlockHeaderBytes = sizeof(SpriteBlockHeader);
static_assert(kSpriteBlockBytes >= 2 * kBlockHeaderBytes);
}  // namespace

uint32_t SpritePoolBytes(int64_t blocks) {
  if (blocks < 0) return 0;
  const uint64_t bytes = kHeaderBytes + static_cast<uint64_t>(blocks) * kSpriteBlockBytes + kBlockHeaderBytes;
  // The test on blocks comes on top of the one on bytes because a huge count could wrap the 64-bit
  // product back to a small number.
  if (blocks > int64_t{UINT32_MAX} || bytes > UINT32_MAX) return 0;
  return static_cast<uint32_t>(bytes);
}

SpritePool* MakeSpritePool(int64_t blocks) {
  const uint32_t bytes = SpritePoolBytes(blocks);
  void* memory = nullptr;
  if (bytes == 0 || !MemAllocZeroed(bytes, &memory)) return nullptr;
  auto* pool = static_cast<SpritePool*>(memory);
  auto* first = reinterpret_cast<SpriteBlockHeader*>(static_cast<uint8_t*>(memory) + kHeaderBytes);
  // With 0 blocks the first header itself ends the run. Otherwise the zeroed memory behind the
  // free block reads as a header of size 0 and ends it.
  first->size = blocks == 0 ? 0 : static_cast<uint32_t>(blocks * kSpriteBlockBytes - kBlockHeaderBytes);
  first->state = kSpriteBlockStateFree;
  pool->first_free = pool->last_free = first;
  return pool;
}

void FreeSpritePool(SpritePool* pool) {
  // The index is found by the pool's address, so it has to go first: a later pool at the same
  // address would otherwise inherit its entries.
  if (pool) SpriteRectIndex::Drop(pool);
  void* memory = pool;
  FreeAndNull(&memory);
}

// DeleteAllSprites: Sprites.cpp.

}  // namespace korvex
