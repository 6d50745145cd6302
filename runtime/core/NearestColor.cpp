#include "NearestColor.h"

#include <emmintrin.h>

namespace korvex {
namespace {
// Where the walk starts and whether it is already decided (black over 256).
bool start_of_walk(int32_t count, uint32_t colour, int32_t& first) {
  first = 0;
  if (count == 256) {
    if ((colour & 0xFFFFFF) == 0) return true;
    first = 1;
  }
  return false;
}
}  // namespace

int32_t NearestColorIndexPlain(const platform::PALETTEENTRY* entries, int32_t count, uint32_t colour) {
  int32_t first;
  if (!entries || count <= 0 || start_of_walk(count, colour, first)) return 0;
  const int r = colour & 0xFF, g = colour >> 8 & 0xFF, b = colour >> 16 & 0xFF;
  int32_t best = first;
  int best_distance = 1 << 30;
  for (int32_t i = first; i < count; ++i) {
    const int dr = entries[i].peRed - r;
    int distance = dr * dr;
    if (distance > best_distance) continue;  // partial sum already too far
    const int dg = entries[i].peGreen - g;
    distance += dg * dg;
    if (distance > best_distance) continue;
    const int db = entries[i].peBlue - b;
    distance += db * db;
    if (distance == 0) return i;
    if (distance <= best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

int32_t NearestColorIndex(const platform::PALETTEENTRY* entries, int32_t count, uint32_t colour) {
  int32_t first;
  if (!entries || count <= 0 || start_of_walk(count, colour, first)) return 0;
  // Four entries per step: widen bytes to 16 bits, subtract the colour,
  // square and add pairs with madd, then add the blue term.
  const __m128i zero = _mm_setzero_si128();
  const __m128i target = _mm_set1_epi32(int(colour & 0xFFFFFF));
  const __m128i target16 = _mm_unpacklo_epi8(target, zero);  // r g b 0 r g b 0
  const __m128i rgb_mask = _mm_set1_epi32(0x00FFFFFF);
  int32_t best = first;
  uint32_t best_distance = 0xFFFFFFFFu;
  int32_t i = first;
  for (; i + 4 <= count; i += 4) {
    __m128i px = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + i)), rgb_mask);
    const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(px, zero), target16);
    const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(px, zero), target16);
    // madd gives r²+g² and b²+0² per entry.
    const __m128i sq_lo = _mm_madd_epi16(lo, lo);
    const __m128i sq_hi = _mm_madd_epi16(hi, hi);
    // sq_lo: e0(rg) e0(b) e1(rg) e1(b); add neighbouring pairs.
    const __m128i a = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(sq_lo), _mm_castsi128_ps(sq_hi),
                                                      _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i c = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(sq_lo), _mm_castsi128_ps(sq_hi),
                                                      _MM_SHUFFLE(3, 1, 3, 1)));
    alignas(16) uint32_t d[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(d), _mm_add_epi32(a, c));
    for (int k = 0; k < 4; ++k) {
      if (d[k] == 0) return i + k;
      if (d[k] <= best_distance) {
        best_distance = d[k];
        best = i + k;
      }
    }
  }
  for (; i < count; ++i) {
    const int dr = entries[i].peRed - int(colour & 0xFF);
    const int dg = entries[i].peGreen - int(colour >> 8 & 0xFF);
    const int db = entries[i].peBlue - int(colour >> 16 & 0xFF);
    const uint32_t distance = uint32_t(dr * dr + dg * dg + db * db);
    if (distance == 0) return i;
    if (distance <= best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

}  // namespace korvex
