// ALGORITHM: LZ77 over a 32 KB window (in a 64 KB buffer) with hash chains,
// then Huffman coding.
//
// Every position whose next three bytes are available is inserted into the
// chain of its three-byte hash; a search walks that chain from the newest
// position back, no farther than kMaxDistance, comparing candidates and
// keeping the longest match. Levels 1-3 take a match as soon as it is found
// (fast mode). Levels 4-8 defer the decision by one position (lazy mode):
// a match is emitted only when the match at the next position is no longer.
// Each emitted literal or match is tallied into the current block; the block
// ends when its buffers fill or, from level 3 on, when it already compresses
// well, and is then coded stored, with the fixed codes or with its own codes,
// whichever is shortest (DeflateBlock).
//
// The window slides by 32 KB when the current position nears its end; chain
// positions are rebased so that nothing is reallocated.

#include "archive/deflate/DeflateEngine.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "archive/deflate/DeflateState.h"

using namespace deflate;

namespace {

// Levels 0-9; levels 1 to 8 are accepted.
constexpr LevelParams kLevels[10] = {
    {0, 0, 0, 0},        {4, 4, 8, 4},        {4, 5, 16, 8},      {4, 6, 32, 32},
    {4, 4, 16, 16},      {8, 16, 32, 32},     {8, 16, 128, 128},  {8, 32, 128, 256},
    {32, 128, 258, 1024}, {32, 258, 258, 4096},
};
constexpr int32_t kMinLevel = 1;
constexpr int32_t kMaxLevel = 8;
constexpr int32_t kLastFastLevel = 3;

// Inserts the string at `pos` into its hash chain, `hash` being the hash
// of the string before it; returns the chain's previous head (kNil when the
// chain was empty).
inline uint32_t InsertString(DeflateState& s, uint32_t& hash, uint32_t pos) {
  hash = ((hash << kHashShift) ^ s.window[pos + kMinMatch - 1]) & kHashMask;
  uint32_t previous_head = s.head[hash];
  s.link[pos & kWindowMask] = static_cast<uint16_t>(previous_head);
  s.head[hash] = static_cast<uint16_t>(pos);
  return previous_head;
}

// Starts loading the chain head of the string at `pos`, given the hash of
// the string before it, while the current position is still being searched.
inline void PrefetchHead(const DeflateState& s, uint32_t hash, uint32_t pos) {
  __builtin_prefetch(&s.head[((hash << kHashShift) ^ s.window[pos + kMinMatch - 1]) & kHashMask]);
}

// The hash of the string before `pos`, as far as InsertString(pos) needs it.
inline uint32_t StartHash(const DeflateState& s, uint32_t pos) {
  return ((uint32_t{s.window[pos]} << kHashShift) ^ s.window[pos + 1]) & kHashMask;
}

// Moves the upper window down and rebases every chain position.
void SlideWindow(DeflateState& s) {
  std::memcpy(s.window, s.window + kWindowSize, kWindowSize);
  s.match_start -= kWindowSize;
  s.strstart -= kWindowSize;
  s.block_start -= kWindowSize;
  for (uint16_t& p : s.head) p = static_cast<uint16_t>(p >= kWindowSize ? p - kWindowSize : kNil);
  for (uint16_t& p : s.link) p = static_cast<uint16_t>(p >= kWindowSize ? p - kWindowSize : kNil);
}

// Reads input behind the lookahead until there are kMinLookahead bytes or the
// input ends. Slides first when the position nears the window's end, also
// after the input's end, so that a search never reads past the window.
void FillWindow(DeflateState& s) {
  do {
    uint32_t more = kWindowBufferBytes - s.lookahead - s.strstart;
    if (s.strstart >= kWindowSize + kMaxDistance) {
      SlideWindow(s);
      more += kWindowSize;
    }
    if (s.end_of_input) return;
    s.errors.Expect(more >= 2, DeflateCheck::kMoreTooSmall);
    int32_t n = s.io->ReadInput(s.window + s.strstart + s.lookahead, more);
    if (n <= 0) {
      s.end_of_input = true;
    } else {
      assert(static_cast<uint32_t>(n) <= more);
      s.lookahead += static_cast<uint32_t>(n);
    }
  } while (s.lookahead < kMinLookahead && !s.end_of_input);
}

// Length of the common prefix of `scan` and `match`, at most kMaxMatch,
// given that their first three bytes agree. Compares eight bytes at a time
// from byte 2 to byte 257; a full run is kMaxMatch long.
inline uint32_t CommonLength(const uint8_t* scan, const uint8_t* match) {
  static_assert((kMaxMatch - 2) % 8 == 0);
  for (uint32_t i = 2; i < kMaxMatch; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, scan + i, 8);
    std::memcpy(&b, match + i, 8);
    if (uint64_t diff = a ^ b) {
      int equal_bits = std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
      return i + static_cast<uint32_t>(equal_bits >> 3);
    }
  }
  return kMaxMatch;
}

inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Walks the chain from `candidate` for a match longer than prev_length; sets
// match_start to the best one found and returns its length (prev_length when
// none is longer). The callers clamp the result to the lookahead.
uint32_t LongestMatch(DeflateState& s, uint32_t strstart, uint32_t candidate) {
  const uint8_t* window = s.window;
  const uint16_t* link = s.link;
  const uint8_t* scan = window + strstart;
  const uint32_t limit = strstart > kMaxDistance ? strstart - kMaxDistance : kNil;
  const uint32_t nice = s.nice_match;
  uint32_t chain = s.params.max_chain;
  uint32_t best_length = s.prev_length;
  uint32_t match_start = s.match_start;
  uint32_t longest_compared = 0;
  bool future = false;

  if (s.prev_length >= s.params.good_length) chain >>= 2;
  s.errors.Expect(strstart <= kWindowBufferBytes - kMinLookahead, DeflateCheck::kInsufficientLookahead);

  // Only a candidate that agrees with the two bytes ending the best match so
  // far and in its first two bytes can beat it; equal hashes then imply the
  // third byte.
  const uint16_t scan_start = Load16(scan);
  uint16_t scan_end = Load16(scan + best_length - 1);
  uint32_t next;
  do {
    const uint8_t* match = window + candidate;
    // The next link is read before this candidate's bytes: both loads are
    // then in flight at once.
    next = link[candidate & kWindowMask];
    if (Load16(match + best_length - 1) != scan_end || Load16(match) != scan_start) continue;
    // Only a candidate compared could do harm if it lay ahead.
    future |= candidate >= strstart;
    uint32_t length = CommonLength(scan, match);
    longest_compared = std::max(longest_compared, length);
    if (length > best_length) {
      match_start = candidate;
      best_length = length;
      if (length >= nice) break;
      scan_end = Load16(scan + best_length - 1);
    }
  } while ((candidate = next) > limit && --chain != 0);

  s.errors.Expect(!future, DeflateCheck::kNoFuture);
  s.errors.Expect(strstart + longest_compared <= kWindowBufferBytes - 1, DeflateCheck::kWildScan);
  s.match_start = match_start;
  return best_length;
}

// Searches from `head` for the string at `strstart` when `head` is near
// enough; returns the match length, clamped to the lookahead, or `no_match`
// when there is no search.
inline uint32_t FindMatch(DeflateState& s, uint32_t strstart, uint32_t lookahead, uint32_t head, uint32_t no_match) {
  if (head == kNil || strstart - head > kMaxDistance) return no_match;
  if (s.nice_match > lookahead) s.nice_match = lookahead;
  uint32_t length = LongestMatch(s, strstart, head);
  return length > lookahead ? lookahead : length;
}

// The matcher's current position, lookahead and rolling hash, kept in
// registers by the loops and stored into the state only around the calls
// that read or move them.
struct Cursor {
  uint32_t strstart;
  uint32_t lookahead;
  uint32_t hash;

  explicit Cursor(const DeflateState& s) : strstart(s.strstart), lookahead(s.lookahead), hash(s.hash) {}
  void Store(DeflateState& s) const {
    s.strstart = strstart;
    s.lookahead = lookahead;
    s.hash = hash;
  }
  void Load(const DeflateState& s) { *this = Cursor(s); }
  uint64_t BlockInput(const DeflateState& s) const {
    return static_cast<uint64_t>(static_cast<int64_t>(strstart) - s.block_start);
  }
  void EndBlock(DeflateState& s, bool last_block) const;
  void FillIfShort(DeflateState& s);
};

uint64_t EndBlock(DeflateState& s, bool last) {
  const uint8_t* data = s.block_start >= 0 ? s.window + s.block_start : nullptr;
  return s.block.EndBlock(data, static_cast<uint64_t>(static_cast<int64_t>(s.strstart) - s.block_start), last);
}

// Ends the block at the cursor; the next one starts there.
void Cursor::EndBlock(DeflateState& s, bool last_block) const {
  s.strstart = strstart;
  ::EndBlock(s, last_block);
  s.block_start = strstart;
}

inline void Cursor::FillIfShort(DeflateState& s) {
  if (lookahead >= kMinLookahead) return;
  Store(s);
  FillWindow(s);
  Load(s);
}

// Sets up the matcher for an entry and reads the first input. Returns false
// for a level outside 1 .. 8, which is not compressed at all.
bool StartMatcher(DeflateState& s) {
  if (s.level < kMinLevel || s.level > kMaxLevel) {
    s.errors.Expect(false, DeflateCheck::kBadPackLevel);
    return false;
  }
  // The input streams through the window, whatever the entry before left.
  std::memset(s.head, 0, sizeof(s.head));
  s.block_start = 0;

  s.params = kLevels[s.level];
  s.nice_match = s.params.nice_length;

  s.strstart = 0;
  s.match_start = 0;
  s.hash = 0;
  s.lookahead = 0;
  s.end_of_input = false;
  int32_t n = s.io->ReadInput(s.window, kWindowBufferBytes);
  if (n <= 0) {
    s.end_of_input = true;
    return true;
  }
  s.lookahead = static_cast<uint32_t>(n);
  if (s.lookahead < kMinLookahead) FillWindow(s);
  s.hash = StartHash(s, 0);
  return true;
}

// Fast mode (levels 1-3): a match is taken as soon as it is found; the
// strings inside a match are inserted only for short matches.
uint64_t DeflateFast(DeflateState& s) {
  Cursor c(s);
  uint32_t head = kNil;
  uint32_t match_length = 0;
  const uint32_t max_insert_length = s.params.max_lazy;
  s.prev_length = kMinMatch - 1;

  while (c.lookahead != 0) {
    if (c.lookahead >= kMinMatch) head = InsertString(s, c.hash, c.strstart);
    if (c.lookahead > kMinMatch) PrefetchHead(s, c.hash, c.strstart + 1);
    match_length = FindMatch(s, c.strstart, c.lookahead, head, match_length);

    bool end_block;
    if (match_length >= kMinMatch) {
      end_block = s.block.TallyMatch(c.strstart - s.match_start, match_length, c.BlockInput(s));
      c.lookahead -= match_length;
      if (match_length <= max_insert_length && c.lookahead >= kMinMatch) {
        match_length--;  // the string at strstart is in already
        do {
          c.strstart++;
          InsertString(s, c.hash, c.strstart);
        } while (--match_length != 0);
        c.strstart++;
      } else {
        c.strstart += match_length;
        match_length = 0;
        c.hash = StartHash(s, c.strstart);
      }
    } else {
      end_block = s.block.TallyLiteral(s.window[c.strstart], c.BlockInput(s));
      c.lookahead--;
      c.strstart++;
    }
    if (end_block) c.EndBlock(s, false);
    c.FillIfShort(s);
  }
  c.Store(s);
  return EndBlock(s, true);
}

// Lazy mode (levels 4-8): the match found at a position is held back until
// the next position has been searched, and is emitted only when that one is
// not longer; otherwise the held position becomes a literal.
uint64_t DeflateLazy(DeflateState& s) {
  Cursor c(s);
  uint32_t head = kNil;
  uint32_t match_length = kMinMatch - 1;
  bool literal_pending = false;
  const uint32_t max_lazy = s.params.max_lazy;

  while (c.lookahead != 0) {
    if (c.lookahead >= kMinMatch) head = InsertString(s, c.hash, c.strstart);
    const uint32_t prev_length = match_length;
    s.prev_length = prev_length;
    uint32_t prev_match = s.match_start;
    match_length = kMinMatch - 1;

    if (prev_length < max_lazy) {
      match_length = FindMatch(s, c.strstart, c.lookahead, head, match_length);
      if (match_length == kMinMatch && c.strstart - s.match_start > kTooFar) match_length = kMinMatch - 1;
    }

    if (prev_length >= kMinMatch && match_length <= prev_length) {
      uint32_t max_insert = c.strstart + c.lookahead - kMinMatch;
      bool end_block = s.block.TallyMatch(c.strstart - 1 - prev_match, prev_length, c.BlockInput(s));
      // strstart - 1 and strstart are inserted already.
      c.lookahead -= prev_length - 1;
      uint32_t remaining = prev_length - 2;
      do {
        c.strstart++;
        if (c.strstart <= max_insert) InsertString(s, c.hash, c.strstart);
      } while (--remaining != 0);
      c.strstart++;
      literal_pending = false;
      match_length = kMinMatch - 1;
      if (end_block) c.EndBlock(s, false);
    } else if (literal_pending) {
      if (s.block.TallyLiteral(s.window[c.strstart - 1], c.BlockInput(s))) c.EndBlock(s, false);
      c.strstart++;
      c.lookahead--;
    } else {
      literal_pending = true;
      c.strstart++;
      c.lookahead--;
    }
    c.FillIfShort(s);
  }
  c.Store(s);
  if (literal_pending) s.block.TallyLiteral(s.window[c.strstart - 1], c.BlockInput(s));
  return EndBlock(s, true);
}

}  // namespace

DeflateEngine::DeflateEngine() : state_(std::make_unique<DeflateState>()) {}

DeflateEngine::~DeflateEngine() = default;

uint64_t DeflateEngine::DeflateEntry(DeflateIo& io, std::span<uint8_t, kDeflateOutputBufferBytes> output_buffer,
                                     int32_t level) {
  DeflateState& s = *state_;
  s.errors.Clear();
  s.io = &io;
  s.level = level;
  s.bits.Start(&io, output_buffer.data(), &s.errors);
  s.block.Start(&s.bits, &s.errors, level);
  if (!StartMatcher(s)) return 0;
  return level <= kLastFastLevel ? DeflateFast(s) : DeflateLazy(s);
}

const char* DeflateEngine::ErrorMessage() const { return state_->errors.Message(); }
