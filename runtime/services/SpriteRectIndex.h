// Both rectangles of every sprite of a pool, kept in a compact array beside
// the pool (one entry per block position) so that the overlap scan made on
// every move reads no sprite records. Every write to a sprite's rectangles
// goes through Store; a pool's index is built on first use and dropped with
// the pool.
#pragma once

#include <emmintrin.h>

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
  // Edges column by column (the box around both rectangles, then shown
  // left, top, right, bottom, then current), padded to whole groups of four
  // so that four sprites are tested at once; the box rules most out.
  enum {
    kBoxLeft, kBoxTop, kBoxRight, kBoxBottom,
    kShownLeft, kShownTop, kShownRight, kShownBottom,
    kLeft, kTop, kRight, kBottom,
    kColumns
  };

  explicit SpriteRectIndex(SpritePool* pool) : base_(reinterpret_cast<const uint8_t*>(pool + 1)) {}
  size_t Slot(const Sprite* sprite) const;
  void Put(size_t slot, const SpriteRect& shown, const SpriteRect& current);

  const uint8_t* base_;
  std::vector<int32_t> columns_[kColumns];
  std::vector<Sprite*> sprites_;
};

template <typename Hit>
void SpriteRectIndex::ForEachMeeting(const Sprite* self, const SpriteRect& u, Hit hit) const {
  const int32_t* c[kColumns];
  for (int i = 0; i < kColumns; ++i) c[i] = columns_[i].data();
  const __m128i left = _mm_set1_epi32(u.left), top = _mm_set1_epi32(u.top);
  const __m128i right = _mm_set1_epi32(u.right), bottom = _mm_set1_epi32(u.bottom);
  const size_t n = sprites_.size();
  for (size_t first = 0; first < n; first += 4) {
    const auto at = [&](int column) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(c[column] + first)); };
    // a.left < u.right, u.left < a.right, a.top < u.bottom, u.top < a.bottom
    const auto meets = [&](int l, int t, int r, int b) {
      const __m128i x = _mm_and_si128(_mm_cmplt_epi32(at(l), right), _mm_cmpgt_epi32(at(r), left));
      const __m128i y = _mm_and_si128(_mm_cmplt_epi32(at(t), bottom), _mm_cmpgt_epi32(at(b), top));
      return _mm_and_si128(x, y);
    };
    if (_mm_movemask_epi8(meets(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom)) == 0) continue;
    const __m128i any = _mm_or_si128(meets(kShownLeft, kShownTop, kShownRight, kShownBottom),
                                     meets(kLeft, kTop, kRight, kBottom));
    for (uint32_t bits = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(any))); bits; bits &= bits - 1) {
      Sprite* q = sprites_[first + size_t(__builtin_ctz(bits))];
      if (q != self) hit(q);
    }
  }
}

}  // namespace korvex
