/*
 * Sprite blocks lie end to end in one pool, each header giving its own size and the size of the
 * block before it, so neighbours are found by address arithmetic. A zero size ends the walk
 * forward and a zero prev_size ends it backward. The same prev and next links serve two lists: a
 * block is in the free list or the sprite list according to its state. Allocation moves a block
 * from the first to the second, and freeing moves it back.
 */
#include "runtime/services/SpriteBlocks.h"

#include <cstring>

namespace korvex {
namespace {

constexpr uint32_t kStateSprite = 2;
constexpr uint32_t kHeader = sizeof(SpriteBlockHeader);

SpriteBlockHeader* After(SpriteBlockHeader* b) {
  return reinterpret_cast<SpriteBlockHeader*>(reinterpret_cast<uint8_t*>(b) + b->size);
}
SpriteBlockHeader* Before(SpriteBlockHeader* b) {
  return b->prev_size ? reinterpret_cast<SpriteBlockHeader*>(reinterpret_cast<uint8_t*>(b) - b->prev_size) : nullptr;
}

void Unlink(SpriteBlockHeader*& first, SpriteBlockHeader*& last, SpriteBlockHeader* b) {
  (b->prev ? b->prev->next : first) = b->next;
  (b->next ? b->next->prev : last) = b->prev;
  b->prev = b->next = nullptr;
}

// Puts `b` into a list after `at` (null: at the head).
void LinkAfter(SpriteBlockHeader*& first, SpriteBlockHeader*& last, SpriteBlockHeader* at, SpriteBlockHeader* b) {
  b->prev = at;
  b->next = at ? at->next : first;
  (b->next ? b->next->prev : last) = b;
  (at ? at->next : first) = b;
}

// `fresh` takes `old`'s place in the free list.
void Replace(SpritePool* pool, SpriteBlockHeader* old, SpriteBlockHeader* fresh) {
  fresh->prev = old->prev, fresh->next = old->next;
  (old->prev ? old->prev->next : pool->first_free) = fresh;
  (old->next ? old->next->prev : pool->last_free) = fresh;
}

}  // namespace

SpriteBlockHeader* AllocSpriteBlock(SpritePool* pool) {
  if (!pool) return nullptr;
  SpriteBlockHeader* b = pool->first_free;
  while (b && b->size < kSpriteBlockBytes) b = b->next;
  if (!b) return nullptr;
  // A remainder that could hold no more than a header is not split off; the whole block is handed
  // out and keeps its larger size, so freeing later returns every byte.
  if (b->size - kSpriteBlockBytes <= kHeader) {
    Unlink(pool->first_free, pool->last_free, b);
  } else {
    auto* rest = reinterpret_cast<SpriteBlockHeader*>(reinterpret_cast<uint8_t*>(b) + kSpriteBlockBytes);
    rest->size = b->size - kSpriteBlockBytes;
    rest->prev_size = kSpriteBlockBytes;
    rest->state = kSpriteBlockStateFree;
    Replace(pool, b, rest);
    // The block after the remainder must learn its new distance back, or Before would land inside
    // the wrong block.
    if (SpriteBlockHeader* next = After(rest); next->size) next->prev_size = rest->size;
    b->size = kSpriteBlockBytes;
  }
  b->state = kStateSprite;
  std::memset(reinterpret_cast<uint8_t*>(b) + kHeader, 0, b->size - kHeader);
  LinkAfter(pool->first_sprite, pool->last_sprite, pool->last_sprite, b);
  return b;
}

void FreeSpriteBlock(SpritePool* pool, SpriteBlockHeader* b) {
  if (!pool || !b || b->state != kStateSprite) return;
  Unlink(pool->first_sprite, pool->last_sprite, b);
  b->state = kSpriteBlockStateFree;
  SpriteBlockHeader* before = Before(b);
  SpriteBlockHeader* after = After(b);
  const bool after_free = after->size && after->state == kSpriteBlockStateFree;
  // Growing the free block in front leaves its address and its list links valid, so only a
  // swallowed successor has to be unlinked.
  if (before && before->state == kSpriteBlockStateFree) {
    before->size += b->size;
    if (after_free) {
      Unlink(pool->first_free, pool->last_free, after);
      before->size += after->size;
    }
    if (SpriteBlockHeader* next = After(before); next->size) next->prev_size = before->size;
    return;
  }
  if (after_free) {
    Replace(pool, after, b);
    b->size += after->size;
    if (SpriteBlockHeader* next = After(b); next->size) next->prev_size = b->size;
    return;
  }
  // With no free neighbour, the nearest free block at a lower address gives the place in the list;
  // null puts the block at the head.
  SpriteBlockHeader* free_before = before;
  while (free_before && free_before->state != kSpriteBlockStateFree) free_before = Before(free_before);
  LinkAfter(pool->first_free, pool->last_free, free_before, b);
}

}  // namespace korvex
