#pragma once
// Internal to the deflate library: the engine's whole state, made once per
// engine and re-initialised for every entry.

#include <cstdint>

#include "archive/deflate/BitOutput.h"
#include "archive/deflate/DeflateBlock.h"
#include "archive/deflate/DeflateCheck.h"
#include "archive/deflate/DeflateEngine.h"

namespace deflate {

// Two windows: the lower one is the history that matches may reach back
// into, the upper one fills with new input. The window slides by a half when
// the current position enters the last kMinLookahead bytes.
inline constexpr uint32_t kWindowBufferBytes = 2 * kWindowSize;
inline constexpr uint32_t kWindowMask = kWindowSize - 1;
static_assert(kWindowBufferBytes - 1 <= UINT16_MAX, "chain positions are 16-bit");
// 15-bit hash of three bytes: each byte shifts the hash by 5 bits, so after
// three shifts the oldest byte has left the mask.
inline constexpr uint32_t kHashBits = 15;
inline constexpr uint32_t kHashSize = 1u << kHashBits;
inline constexpr uint32_t kHashMask = kHashSize - 1;
inline constexpr uint32_t kHashShift = 5;
static_assert(kHashShift * kMinMatch >= kHashBits);
// A length-3 match farther than this costs more than its three literals.
inline constexpr uint32_t kTooFar = 4096;
// Chain entry for "no earlier string": position 0 is never matched.
inline constexpr uint32_t kNil = 0;

// Matching parameters of one level.
struct LevelParams {
  uint16_t good_length;  // from this previous length on, only a quarter of the chain is walked
  uint16_t max_lazy;     // lazy mode: no search from this previous length on; fast mode: longest match whose strings are all inserted
  uint16_t nice_length;  // a match this long ends the search
  uint16_t max_chain;    // candidates tried per search
};

}  // namespace deflate

struct DeflateState {
  deflate::DeflateErrors errors;
  deflate::BitOutput bits;
  deflate::DeflateBlock block;
  DeflateIo* io = nullptr;
  int32_t level = 0;

  // Positions index `window`; strings at window[p .. p + 2] hash into `head`,
  // and `link[p & kWindowMask]` holds the previous position of p's chain.
  // Both hold positions (kNil for none), rebased when the window slides;
  // every position of the 64 KB buffer fits 16 bits, which keeps the tables
  // small enough for the caches.
  uint8_t window[deflate::kWindowBufferBytes];
  uint16_t link[deflate::kWindowSize];
  uint16_t head[deflate::kHashSize];

  uint32_t hash = 0;          // hash of the string at the next insertion
  uint32_t strstart = 0;      // current position
  uint32_t lookahead = 0;     // valid input bytes from strstart on
  uint32_t match_start = 0;   // position of the last match found
  uint32_t prev_length = 0;   // best match length found at the previous position
  int64_t block_start = 0;    // start of the current block; negative once it slid out
  bool end_of_input = false;  // the io has no more input

  deflate::LevelParams params{};
  uint32_t nice_match = 0;  // params.nice_length, lowered to the lookahead at the input's end
};
