#include "archive/deflate/DeflateEngine.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Serves `input` in reads of at most `max_read` bytes and collects the output.
class MemoryIo : public DeflateIo {
 public:
  explicit MemoryIo(const Bytes& input, uint32_t max_read = UINT32_MAX) : input_(input), max_read_(max_read) {}

  int32_t ReadInput(uint8_t* dst, uint32_t size_bytes) override {
    EXPECT_GE(size_bytes, 2u);
    size_t n = std::min<size_t>({size_bytes, max_read_, input_.size() - position_});
    if (n > 0) std::memcpy(dst, input_.data() + position_, n);
    position_ += n;
    return static_cast<int32_t>(n);
  }
  void WriteOutput(const uint8_t* src, uint32_t size_bytes) override {
    output.insert(output.end(), src, src + size_bytes);
  }

  Bytes output;

 private:
  const Bytes& input_;
  uint32_t max_read_;
  size_t position_ = 0;
};

struct Compressed {
  Bytes data;
  uint64_t length = 0;
  std::string error;
};

Compressed Compress(DeflateEngine& engine, const Bytes& input, int level, uint32_t max_read = UINT32_MAX) {
  MemoryIo io(input, max_read);
  std::array<uint8_t, kDeflateOutputBufferBytes> buffer;
  Compressed result;
  result.length = engine.DeflateEntry(io, buffer, level);
  result.data = io.output;
  if (engine.ErrorMessage() != nullptr) result.error = engine.ErrorMessage();
  return result;
}

Compressed Compress(const Bytes& input, int level, uint32_t max_read = UINT32_MAX) {
  DeflateEngine engine;
  return Compress(engine, input, level, max_read);
}

// Inflates raw deflate data with the system zlib; fails the test on any error.
Bytes Inflate(const Bytes& compressed, size_t expected_size) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  Bytes out(expected_size + 1);
  z.next_in = const_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  EXPECT_EQ(rc, Z_STREAM_END) << (z.msg != nullptr ? z.msg : "");
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the last block";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

Bytes Random(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (auto& c : b) c = static_cast<uint8_t>(rng());
  return b;
}

// Words drawn from a small vocabulary: compresses like source text.
Bytes Text(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"deflate", "window", "the ", "of ", "chain", "match", "\n", "block",
                                       "literal", "  ", "return ", "hash", ";", "{", "}", "length"};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < size) {
    const char* w = kWords[rng() % 16];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(size);
  return b;
}

// Mostly three letters with a random byte now and then: its skewed code
// lengths overflow the 7-bit limit of the bit-length code at level 1.
Bytes FewLettersAndNoise(size_t size) {
  std::mt19937 rng(1);
  Bytes b(size);
  for (auto& c : b) c = static_cast<uint8_t>(rng() % 7 == 0 ? rng() : 'a' + rng() % 3);
  return b;
}

// A random run of 300 bytes, a run of zeros and the same 300 bytes again,
// `distance` bytes after the first copy, behind `prefix` random bytes.
Bytes RepeatAtDistance(size_t prefix, size_t distance) {
  Bytes b = Random(prefix, 7);
  Bytes run = Random(300, 8);
  for (auto& c : run) c |= 1;  // never zero: the zeros stay apart from the run
  b.insert(b.end(), run.begin(), run.end());
  b.resize(b.size() + distance - run.size(), 0);
  b.insert(b.end(), run.begin(), run.end());
  return b;
}

struct InputCase {
  const char* name;
  Bytes data;
};

std::vector<InputCase> RoundTripInputs() {
  Bytes runs(70000, 'x');
  std::fill(runs.begin() + 30000, runs.begin() + 31000, 'y');
  Bytes mixed = Text(150000, 3);
  Bytes noise = Random(20000, 4);
  std::copy(noise.begin(), noise.end(), mixed.begin() + 60000);
  return {
      {"empty", {}},
      {"one_byte", {'q'}},
      {"abc", {'a', 'b', 'c'}},
      {"runs", runs},
      {"text", Text(100000, 1)},
      {"random", Random(100000, 2)},
      {"text_32767", Text(32767, 5)},
      {"text_32768", Text(32768, 5)},
      {"text_32769", Text(32769, 5)},
      {"text_65535", Text(65535, 6)},
      {"text_65536", Text(65536, 6)},
      {"text_65537", Text(65537, 6)},
      {"text_and_noise_slides", mixed},
      {"few_letters_and_noise", FewLettersAndNoise(100000)},
      {"all_byte_values", [] {
         Bytes b;
         for (int r = 0; r < 300; r++)
           for (int v = 0; v < 256; v++) b.push_back(static_cast<uint8_t>(v * r));
         return b;
       }()},
      {"repeat_at_32506", RepeatAtDistance(0, 32506)},
      {"repeat_at_32507", RepeatAtDistance(0, 32507)},
      {"repeat_at_32768_after_slide", RepeatAtDistance(40000, 32768)},
  };
}

class DeflateRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(DeflateRoundTrip, InflatesBackToTheInput) {
  int level = GetParam();
  for (const InputCase& c : RoundTripInputs()) {
    SCOPED_TRACE(c.name);
    Compressed z = Compress(c.data, level);
    EXPECT_EQ(z.error, "");
    EXPECT_EQ(z.length, z.data.size());
    EXPECT_EQ(Inflate(z.data, c.data.size()), c.data);
  }
}

TEST_P(DeflateRoundTrip, ShortReadsStillInflateBackToTheInput) {
  Bytes text = Text(140000, 9);
  for (uint32_t max_read : {2u, 261u, 4000u}) {
    Compressed z = Compress(text, GetParam(), max_read);
    EXPECT_EQ(z.error, "");
    EXPECT_EQ(Inflate(z.data, text.size()), text) << "reads of " << max_read;
  }
}

TEST_P(DeflateRoundTrip, MatchesReachExactlyTheFarthestDistance) {
  int level = GetParam();
  for (size_t prefix : {size_t{0}, size_t{40000}}) {
    Compressed at_limit = Compress(RepeatAtDistance(prefix, 32506), level);
    Compressed beyond = Compress(RepeatAtDistance(prefix, 32507), level);
    // The second copy of the run is a match only within the limit.
    EXPECT_LT(at_limit.data.size() + 200, beyond.data.size()) << "prefix " << prefix;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, DeflateRoundTrip, ::testing::Range(1, 9),
                         [](const ::testing::TestParamInfo<int>& info) { return "level" + std::to_string(info.param); });

struct PinnedCase {
  const char* name;
  std::string input;
  Bytes output;
};

// Each is a single last block with the fixed codes. Position 0 is never a
// match candidate, so a run starts with two literals.
const PinnedCase kPinned[] = {
    {"empty", "", {0x03, 0x00}},
    {"one_byte", "a", {0x4B, 0x04, 0x00}},
    {"abc", "abc", {0x4B, 0x4C, 0x4A, 0x06, 0x00}},
    {"ten_a", "aaaaaaaaaa", {0x4B, 0x4C, 0x84, 0x01, 0x00}},  // a, a, length 8 at distance 1
};

TEST(DeflateEngine, SmallInputsGiveTheFixedCodeBlocksWorkedOutByHand) {
  for (const PinnedCase& c : kPinned) {
    for (int level = 1; level <= 8; level++) {
      Compressed z = Compress(Bytes(c.input.begin(), c.input.end()), level);
      EXPECT_EQ(z.data, c.output) << c.name << " at level " << level;
      EXPECT_EQ(z.length, c.output.size());
    }
  }
}

// About 100 KB of prose: sentences of words drawn from a vocabulary of some
// hundred, so that matches of every length and distance occur.
Bytes Prose() {
  static const char* const kWords[] = {
      "archive", "entry",  "folder",  "window",   "the",     "a",        "of",      "and",     "to",     "in",
      "is",      "that",   "for",     "it",       "with",    "as",       "was",     "on",      "be",     "by",
      "this",    "from",   "or",      "which",    "an",      "are",      "not",     "but",     "at",     "have",
      "data",    "block",  "stream",  "length",   "match",   "literal",  "chain",   "hash",    "bits",   "byte",
      "output",  "input",  "reader",  "writer",   "header",  "record",   "table",   "tree",    "code",   "level",
      "quickly", "slowly", "however", "therefore", "because", "although", "between", "within",  "each",   "every",
      "river",   "mountain", "city",  "garden",   "morning", "evening",  "winter",  "summer",  "bright", "quiet",
      "walked",  "found",  "opened",  "closed",   "written", "read",     "moved",   "stayed",  "turned", "kept"};
  constexpr size_t kCount = sizeof kWords / sizeof kWords[0];
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::string text;
  while (text.size() < 100000) {
    const uint32_t words = 4 + next() % 14;
    for (uint32_t w = 0; w < words; ++w) {
      std::string word = kWords[next() % kCount];
      if (w == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      text += word;
      text += w + 1 < words ? (next() % 9 == 0 ? ", " : " ") : ". ";
    }
    if (next() % 6 == 0) text += "\n";
  }
  return Bytes(text.begin(), text.end());
}

// About 100 KB of records as a program writes them: counters, small values,
// text fields and some noise.
Bytes Records() {
  uint32_t seed = 777;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  Bytes b;
  for (uint32_t i = 0; b.size() < 100000; ++i) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(i >> (8 * k)));
    const uint32_t value = next() % 1000;
    b.push_back(static_cast<uint8_t>(value));
    b.push_back(static_cast<uint8_t>(value >> 8));
    const char* tags[] = {"NODE", "EDGE", "FACE", "VERT"};
    const char* tag = tags[next() % 4];
    b.insert(b.end(), tag, tag + 4);
    const uint32_t noise = next() % 5;
    for (uint32_t k = 0; k < noise; ++k) b.push_back(static_cast<uint8_t>(next()));
    b.push_back(0);
  }
  b.resize(100000);
  return b;
}

// The exact output of every level on a fixed text and binary input: any
// change to the matching rules, the block splitting or the bit output shows.
TEST(DeflateEngine, OutputOfEveryLevelIsPinned) {
  struct Pin {
    int level;
    size_t prose_size;
    uint32_t prose_crc;
    size_t records_size;
    uint32_t records_crc;
  };
  const Pin kPins[] = {
      {1, 33800, 0x443C49C7, 57278, 0x20302792},
      {2, 32897, 0x866E6CD1, 57350, 0xB78640AB},
      {3, 31788, 0x7489FA9B, 57020, 0x32099E65},
      {4, 30459, 0xFAD17D38, 59436, 0xB830A8D5},
      {5, 29576, 0x5A858232, 59179, 0x87D9A6F5},
      {6, 28374, 0xA9AE08EE, 58524, 0x6D6E0F8E},
      {7, 28249, 0xDA581239, 58232, 0xFFC82757},
      {8, 28251, 0x677B8040, 58080, 0xE72C0ADA},
  };
  const Bytes prose = Prose();
  const Bytes records = Records();
  for (const Pin& pin : kPins) {
    const Compressed p = Compress(prose, pin.level);
    const Compressed r = Compress(records, pin.level);
    EXPECT_EQ(p.data.size(), pin.prose_size) << "level " << pin.level;
    EXPECT_EQ(crc32(0, p.data.data(), static_cast<uInt>(p.data.size())), pin.prose_crc) << "level " << pin.level;
    EXPECT_EQ(r.data.size(), pin.records_size) << "level " << pin.level;
    EXPECT_EQ(crc32(0, r.data.data(), static_cast<uInt>(r.data.size())), pin.records_crc) << "level " << pin.level;
    EXPECT_EQ(Inflate(p.data, prose.size()), prose);
    EXPECT_EQ(Inflate(r.data, records.size()), records);
  }
}

// Raw deflate output of the system zlib at `level` (its default memory level,
// whose hash has our 15 bits).
Bytes ZlibDeflate(const Bytes& input, int level) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, static_cast<uLong>(input.size())));
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The nice length of each level: a match this long ends the search.
constexpr uint32_t kNiceLength[9] = {0, 8, 16, 32, 16, 32, 128, 128, 258};

// Two earlier copies of a run of 300 random bytes, the later copy agreeing
// with it for `newer_length` bytes only, then the run itself, all apart by
// random gaps of their own. Searching there, the chain offers the later copy
// first and the full one after it: a nice length of at most `newer_length`
// stops at the later copy.
Bytes NewerCandidateOfLength(uint32_t newer_length) {
  const Bytes run = Random(300, 40);
  Bytes b;
  auto gap = [&b](uint32_t seed) {
    const Bytes g = Random(64, seed);
    b.insert(b.end(), g.begin(), g.end());
  };
  gap(41);
  b.insert(b.end(), run.begin(), run.end());
  gap(42);
  b.insert(b.end(), run.begin(), run.begin() + newer_length);
  b.push_back(static_cast<uint8_t>(run[newer_length] ^ 0x80));
  gap(43);
  b.insert(b.end(), run.begin(), run.end());
  gap(44);
  return b;
}

// Per level, the output where the newer candidate agrees for exactly the nice
// length and for one byte less: the first ends the search there, the second
// goes on to the full run. The zlib of Debian 12 (1.2.13) gives the same bytes
// for these single-block inputs; the pins keep them should it change.
TEST(DeflateEngine, SearchesEndAtExactlyTheNiceLength) {
  struct Pin {
    int level;
    uint32_t length;
    size_t size;
    uint32_t crc;
  };
  const Pin kPins[] = {
      {1, 7, 598, 0x788A3CF0},   {1, 8, 600, 0x4E2CEFB2},   {2, 15, 598, 0x26ACA5C4},  {2, 16, 600, 0xBB113CE8},
      {3, 31, 598, 0xF7F24EB1},  {3, 32, 600, 0x070D0C75},  {4, 15, 598, 0x26ACA5C4},  {4, 16, 600, 0xBB113CE8},
      {5, 31, 598, 0xF7F24EB1},  {5, 32, 600, 0x070D0C75},  {6, 127, 599, 0xC6D86A42}, {6, 128, 600, 0xBDCF29A7},
      {7, 127, 599, 0xC6D86A42}, {7, 128, 600, 0xBDCF29A7}, {8, 257, 599, 0xD5FDE6FB}, {8, 258, 598, 0xDF2AC188},
  };
  for (const Pin& pin : kPins) {
    SCOPED_TRACE("level " + std::to_string(pin.level) + ", newer candidate of " + std::to_string(pin.length));
    ASSERT_TRUE(pin.length == kNiceLength[pin.level] || pin.length + 1 == kNiceLength[pin.level]);
    const Bytes input = NewerCandidateOfLength(pin.length);
    const Compressed z = Compress(input, pin.level);
    EXPECT_EQ(z.data.size(), pin.size);
    EXPECT_EQ(crc32(0, z.data.data(), static_cast<uInt>(z.data.size())), pin.crc);
    EXPECT_EQ(z.data, ZlibDeflate(input, pin.level));
    EXPECT_EQ(Inflate(z.data, input.size()), input);
  }
}

// Position 0 is never a match candidate (0 ends a chain), as in zlib: a run
// at the very start is matched again only from its second byte on. Our output
// on such an input equals zlib's at every level.
TEST(DeflateEngine, PositionZeroIsNeverACandidateAsInZlib) {
  const Bytes run = Random(200, 50);
  const Bytes gap = Random(40, 51);
  Bytes input = run;
  input.insert(input.end(), gap.begin(), gap.end());
  input.insert(input.end(), run.begin(), run.end());
  for (int level = 1; level <= 8; ++level) {
    const Compressed z = Compress(input, level);
    EXPECT_EQ(z.data, ZlibDeflate(input, level)) << "level " << level;
    EXPECT_EQ(Inflate(z.data, input.size()), input);
  }
}

// Lazy levels drop a three-byte match farther than 4096 bytes; one exactly
// 4096 back is kept. Both as zlib does.
TEST(DeflateEngine, ThreeByteMatchesReachBack4096BytesInLazyLevels) {
  // Runs of one byte around a three-byte string and its copy `distance` on.
  for (size_t distance : {size_t{4096}, size_t{4097}}) {
    Bytes input(distance + 400, 'x');
    const uint8_t triple[3] = {0xA1, 0xB2, 0xC3};
    std::copy(triple, triple + 3, input.begin() + 100);
    std::copy(triple, triple + 3, input.begin() + 100 + static_cast<ptrdiff_t>(distance));
    input[103] = 'y';  // the copy's match ends after three bytes
    for (int level = 4; level <= 8; ++level) {
      const Compressed z = Compress(input, level);
      EXPECT_EQ(z.data, ZlibDeflate(input, level)) << "distance " << distance << ", level " << level;
      EXPECT_EQ(Inflate(z.data, input.size()), input);
    }
  }
}

// A block is stored when that takes no more bytes than coding it, as zlib
// does: n literals from 144 up, 9 bits each with the fixed codes, beat the
// stored form (n + 4 bytes) at n = 14, tie with it at 20 and lose at 23.
TEST(DeflateEngine, ABlockTiedWithItsStoredFormIsStored) {
  struct Case {
    size_t high_literals;
    uint8_t block_type;  // bits 1-2 of the first byte
  };
  for (const Case& c : {Case{14, 1}, Case{20, 0}, Case{23, 0}}) {
    Bytes input;
    for (size_t i = 0; i < c.high_literals; ++i) input.push_back(static_cast<uint8_t>(200 + i));
    for (int level = 1; level <= 8; ++level) {
      const Compressed z = Compress(input, level);
      ASSERT_FALSE(z.data.empty());
      EXPECT_EQ((z.data[0] >> 1) & 3, c.block_type) << c.high_literals << " literals, level " << level;
      EXPECT_EQ(z.data, ZlibDeflate(input, level)) << c.high_literals << " literals, level " << level;
    }
  }
}

TEST(DeflateEngine, LongRunAtLevelOneTakesAHandfulOfBytes) {
  Bytes run(1000, 0x55);
  Compressed z = Compress(run, 1);
  EXPECT_LE(z.data.size(), 16u);
  EXPECT_EQ(Inflate(z.data, run.size()), run);
}

TEST(DeflateEngine, RandomDataAtLevelEightIsStoredBlocks) {
  Bytes data = Random(100 * 1024, 11);
  Compressed z = Compress(data, 8);
  ASSERT_EQ(z.error, "");
  // Stored blocks start on byte boundaries: header byte, length, its
  // complement, the bytes.
  size_t pos = 0, payload = 0;
  bool last = false;
  while (!last) {
    ASSERT_LE(pos + 5, z.data.size());
    uint8_t header = z.data[pos];
    last = header & 1;
    ASSERT_EQ((header >> 1) & 3, 0) << "block at " << pos << " is not stored";
    uint16_t len = static_cast<uint16_t>(z.data[pos + 1] | z.data[pos + 2] << 8);
    uint16_t nlen = static_cast<uint16_t>(z.data[pos + 3] | z.data[pos + 4] << 8);
    ASSERT_EQ(static_cast<uint16_t>(~len), nlen);
    pos += 5 + len;
    payload += len;
  }
  EXPECT_EQ(pos, z.data.size());
  EXPECT_EQ(payload, data.size());
}

TEST(DeflateEngine, LevelOutsideOneToEightWritesNothingAndFails) {
  for (int level : {0, 9, -1}) {
    Compressed z = Compress(Text(1000, 1), level);
    EXPECT_EQ(z.error, "bad pack level") << level;
    EXPECT_EQ(z.length, 0u);
    EXPECT_TRUE(z.data.empty());
  }
}

TEST(DeflateEngine, OutputDoesNotDependOnTheEntryBefore) {
  Bytes first = Random(90000, 21);
  Bytes second = Text(70000, 22);
  for (int level : {1, 3, 4, 8}) {
    DeflateEngine reused;
    Compress(reused, first, level);
    Compress(reused, Bytes{}, 0);  // a failed entry in between
    Compressed again = Compress(reused, second, level);
    EXPECT_EQ(again.error, "");
    EXPECT_EQ(again.data, Compress(second, level).data) << "level " << level;
  }
}

TEST(DeflateEngine, HigherLevelsCompressTextBetter) {
  Bytes text = Text(200000, 31);
  size_t level1 = Compress(text, 1).data.size();
  size_t level8 = Compress(text, 8).data.size();
  EXPECT_LT(level8, level1);
  EXPECT_LT(level1, text.size() / 2);
}

}  // namespace
