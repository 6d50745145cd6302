// Both rectangles of every sprite of a pool, kept in a compact array beside
// the pool (one entry per block position) so that the overlap scan made on
// every move reads no sprite records. Every write to a sprite's rectangles
// goes through Store; a pool's index is built on first use and dropped with
// the pool.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/services/Sprites.h"

namespace korvex {

class SpriteRectIndex {
 public:
  // The pool's index (built from its sprite list when new); null pool: null.
  static SpriteRectIndex* Of(SpritePool* pool);
  static void Drop(SpritePool* pool);

  void Store(const Sprite* sprite);
  void Remove(const Sprite* sprite);
  // Calls hit(sprite) for every other sprite either of whose rectangles
  // meets `area`, in block order.
  template <typename Hit>
  void ForEachMeeting(const Sprite* self, const SpriteRect& area, Hit hit) const;

 private:
  // Edges column by column (shown left, top, right, bottom, then current),
  // padded to whole groups of four so that four sprites are tested at once.
  enum { kShownLeft, kShownTop, kShownRight, kShownBottom, kLeft, kTop, kRight, kBottom, kColumns };

  explicit SpriteRectIndex(SpritePool* pool) : base_(reinterpret_cast<const uint8_t*>(pool + 1)) {}
  size_t Slot(const Sprite* sprite) const;
  void Put(size_t slot, const SpriteRect& shown, const SpriteRect& current);
  // Bit i set when slot first + i meets the area.
  uint32_t MeetingGroup(size_t first, const SpriteRect& area) const;

  const uint8_t* base_;
  std::vector<int32_t> columns_[kColumns];
  std::vector<Sprite*> sprites_;
};

template <typename Hit>
void SpriteRectIndex::ForEachMeeting(const Sprite* self, const SpriteRect& area, Hit hit) const {
  const size_t n = sprites_.size();
  for (size_t first = 0; first < n; first += 4) {
    for (uint32_t bits = MeetingGroup(first, area); bits; bits &= bits - 1) {
      Sprite* q = sprites_[first + size_t(__builtin_ctz(bits))];
      if (q != self) hit(q);
    }
  }
}

}  // namespace korvex
