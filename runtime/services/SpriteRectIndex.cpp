/*
 * Keeps one rectangle index per sprite pool, found by the pool's address, and maintains its
 * columns. The first request for a pool's index fills it from the sprites already in the list;
 * after that Store and Remove must follow the pool's changes. A sprite's slot comes from its
 * address, so storing it again overwrites its entry. The lock covers the map of indexes only, not
 * the contents of an index.
 */
#include "runtime/services/SpriteRectIndex.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace korvex {
namespace {

// Meets nothing: its left lies right of every right edge.
constexpr SpriteRect kNowhere{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

struct Indexes {
  std::mutex mutex;
  std::unordered_map<const SpritePool*, std::unique_ptr<SpriteRectIndex>> by_pool;
};

Indexes& All() {
  static Indexes* all = new Indexes;  // outlives windows freed at exit
  return *all;
}

}  // namespace

SpriteRectIndex* SpriteRectIndex::Of(SpritePool* pool) {
  if (!pool) return nullptr;
  Indexes& all = All();
  std::lock_guard lock(all.mutex);
  std::unique_ptr<SpriteRectIndex>& index = all.by_pool[pool];
  if (!index) {
    index.reset(new SpriteRectIndex(pool));
    for (SpriteBlockHeader* b = pool->first_sprite; b; b = b->next) index->Store(reinterpret_cast<Sprite*>(b));
  }
  return index.get();
}

void SpriteRectIndex::Drop(SpritePool* pool) {
  Indexes& all = All();
  std::lock_guard lock(all.mutex);
  all.by_pool.erase(pool);
}

// Sprite blocks are kSpriteBlockBytes apart from the first block on.
size_t SpriteRectIndex::Slot(const Sprite* sprite) const {
  // base_ points just behind the pool header, so a sprite 512 bytes further on has slot 2 with
  // blocks of 256 bytes.
  return size_t(reinterpret_cast<const uint8_t*>(sprite) - base_) / kSpriteBlockBytes;
}

void SpriteRectIndex::Put(size_t slot, const SpriteRect& shown, const SpriteRect& current) {
  if (slot >= sprites_.size()) {
    // Rounds up to the next multiple of four above slot: slot 3 gives 4, slot 4 gives 8. The scan
    // loads four entries at a time, and the padding is filled with kNowhere so that it meets
    // nothing.
    const size_t size = (slot + 4) & ~size_t{3};
    const int32_t nowhere[kColumns] = {kNowhere.left, kNowhere.top, kNowhere.right, kNowhere.bottom,
                                       kNowhere.left, kNowhere.top, kNowhere.right, kNowhere.bottom,
                                       kNowhere.left, kNowhere.top, kNowhere.right, kNowhere.bottom};
    for (int c = 0; c < kColumns; ++c) columns_[c].resize(size, nowhere[c]);
    sprites_.resize(size, nullptr);
  }
  // Edge by edge, so that whatever meets either rectangle meets the box,
  // empty or inverted rectangles included.
  const int32_t edges[kColumns] = {std::min(shown.left, current.left),   std::min(shown.top, current.top),
                                   std::max(shown.right, current.right), std::max(shown.bottom, current.bottom),
                                   shown.left,   shown.top,   shown.right,   shown.bottom,
                                   current.left, current.top, current.right, current.bottom};
  for (int c = 0; c < kColumns; ++c) columns_[c][slot] = edges[c];
}

void SpriteRectIndex::Store(const Sprite* sprite) {
  const size_t slot = Slot(sprite);
  Put(slot, sprite->shown_rect, sprite->current_rect);
  // Put comes first because it may have to grow sprites_ to reach this slot.
  sprites_[slot] = const_cast<Sprite*>(sprite);
}

void SpriteRectIndex::Remove(const Sprite* sprite) {
  const size_t slot = Slot(sprite);
  // A sprite beyond the end was never stored, so there is nothing to clear.
  if (slot >= sprites_.size()) return;
  // With kNowhere in its columns the slot can no longer be hit, so the scan does not hand out the
  // null pointer set below.
  Put(slot, kNowhere, kNowhere);
  sprites_[slot] = nullptr;
}

}  // namespace korvex
