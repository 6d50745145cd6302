/*
 * Checks the table of PCM sample converters and the functions that pick a row from two wave
 * formats. The parameterized test takes each row of kRows through selection and then through
 * conversion of seeded frames, comparing the bytes with ReferenceConvert. The other tests pin down
 * exact sample values, frame repeating and skipping, the choice of row with its refusals, and
 * agreement with the sox tool. A converter takes source, destination, source frame count, skip and
 * repeat, and returns the number of bytes written, which the tests compare before the contents.
 */
#include "runtime/sound/PcmConverter.h"

#include <gtest/gtest.h>

#include "PcmTestSupport.h"

namespace korvex {
namespace {

using test::MakeFormat;
using test::PcmShape;
using test::ReferenceConvert;
using test::SeededBytes;

// One table row with the shapes it converts. rate_changes is needed because the same pair of
// shapes has two rows, one for differing rates and one for equal rates.
struct RowCase {
  int row;
  PcmShape from;
  PcmShape to;
  bool rate_changes;
};

// Order matters, since the first number is an index into PcmConverterTable. Rows 0 to 11 change
// shape and rate, rows 12 to 23 repeat the same shape pairs at equal rates (row r + 12 matches row
// r), and rows 24 to 27 change the rate alone.
const RowCase kRows[] = {
    {0, {8, 1}, {8, 2}, true},    {1, {8, 1}, {16, 1}, true},   {2, {8, 1}, {16, 2}, true},
    {3, {8, 2}, {8, 1}, true},    {4, {8, 2}, {16, 1}, true},   {5, {8, 2}, {16, 2}, true},
    {6, {16, 1}, {16, 2}, true},  {7, {16, 1}, {8, 1}, true},   {8, {16, 1}, {8, 2}, true},
    {9, {16, 2}, {16, 1}, true},  {10, {16, 2}, {8, 1}, true},  {11, {16, 2}, {8, 2}, true},
    {12, {8, 1}, {8, 2}, false},  {13, {8, 1}, {16, 1}, false}, {14, {8, 1}, {16, 2}, false},
    {15, {8, 2}, {8, 1}, false},  {16, {8, 2}, {16, 1}, false}, {17, {8, 2}, {16, 2}, false},
    {18, {16, 1}, {16, 2}, false}, {19, {16, 1}, {8, 1}, false}, {20, {16, 1}, {8, 2}, false},
    {21, {16, 2}, {16, 1}, false}, {22, {16, 2}, {8, 1}, false}, {23, {16, 2}, {8, 2}, false},
    {24, {8, 1}, {8, 1}, true},   {25, {8, 2}, {8, 2}, true},   {26, {16, 1}, {16, 1}, true},
    {27, {16, 2}, {16, 2}, true},
};

// The row number keeps the names unique, as gtest requires: rows 0 and 12 would otherwise both be
// 8x1_to_8x2. Only letters, digits and underscores are used, for the same reason.
std::string RowName(const testing::TestParamInfo<RowCase>& info) {
  const RowCase& c = info.param;
  return "row" + std::to_string(c.row) + "_" + std::to_string(c.from.bits) + "x" +
         std::to_string(c.from.channels) + "_to_" + std::to_string(c.to.bits) + "x" +
         std::to_string(c.to.channels);
}

class PcmRowTest : public testing::TestWithParam<RowCase> {};

// Each row is the one chosen for its formats, and converts seeded frames as
// the plain reference does, for several ratios.
TEST_P(PcmRowTest, MatchesReference) {
  const RowCase& c = GetParam();
  const uint32_t rate = 22050;
  // The rates only steer the row selection; the converter never sees them and gets its skip and
  // repeat from the loop below.
  const uint32_t out_rate = c.rate_changes ? 11025 : rate;
  EXPECT_EQ(PcmConverterRow(MakeFormat(c.from.bits, c.from.channels, rate),
                            MakeFormat(c.to.bits, c.to.channels, out_rate)),
            c.row);

  // An odd prime count leaves a remainder for the skips: skip 3 keeps frames 0, 3, ... 36, which
  // is 13 frames, and skip 2 keeps 19.
  const uint32_t frames = 37;
  const auto source = SeededBytes(frames * c.from.bits / 8 * c.from.channels, 1000 + c.row);
  struct Ratio {
    uint32_t skip, repeat;
  };
  for (Ratio ratio : {Ratio{1, 1}, Ratio{3, 1}, Ratio{2, 1}, Ratio{1, 4}, Ratio{1, 2}}) {
    SCOPED_TRACE("skip " + std::to_string(ratio.skip) + " repeat " + std::to_string(ratio.repeat));
    // Rows of equal rates write every frame once, whatever the ratios.
    const auto expected = c.rate_changes ? ReferenceConvert(source, c.from, c.to, ratio.skip, ratio.repeat)
                                         : ReferenceConvert(source, c.from, c.to, 1, 1);
    // Sixteen spare bytes hold a marker value, so a converter that runs on shows up in the byte
    // just after its output.
    std::vector<uint8_t> out(expected.size() + 16, 0xA5);
    const size_t written = PcmConverterTable[c.row](source.data(), out.data(), frames, ratio.skip,
                                                    ratio.repeat);
    // Must stop the test on a mismatch, because the next lines use written as an offset into out.
    ASSERT_EQ(written, expected.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + long(written)), expected);
    EXPECT_EQ(out[written], 0xA5) << "wrote past its frames";
  }
}

INSTANTIATE_TEST_SUITE_P(AllRows, PcmRowTest, testing::ValuesIn(kRows), RowName);

// A single source frame and the exact bytes expected from it, low byte first for 16-bit samples.
struct SampleCase {
  const char* name;
  int row;
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
};

// The sample arithmetic on single frames (16-bit values little-endian).
TEST(PcmConverterTest, SampleArithmetic) {
  // Widening is (x - 128) * 256, and narrowing is the high byte plus 128, so -1 gives 127. Means
  // round down, not toward zero: (-1, -2) sums to -3 and gives -2. The mean comes before the
  // widening: (0, 255) averages to 127, then (127 - 128) * 256 = -256, stored as 00 FF; widening
  // first would give -128.
  const SampleCase cases[] = {
      {"8 bit silence widens to 0", 13, {128}, {0x00, 0x00}},
      {"8 bit 0 widens to -32768", 13, {0}, {0x00, 0x80}},
      {"8 bit 255 widens to 32512", 13, {255}, {0x00, 0x7F}},
      {"16 bit -32768 narrows to 0", 19, {0x00, 0x80}, {0}},
      {"16 bit 0 narrows to 128", 19, {0x00, 0x00}, {128}},
      {"16 bit 32767 narrows to 255", 19, {0xFF, 0x7F}, {255}},
      {"16 bit -1 narrows to 127", 19, {0xFF, 0xFF}, {127}},
      {"16 bit stereo (-1, 1) means 0", 21, {0xFF, 0xFF, 0x01, 0x00}, {0x00, 0x00}},
      {"16 bit stereo (-1, -2) means -2", 21, {0xFF, 0xFF, 0xFE, 0xFF}, {0xFE, 0xFF}},
      {"16 bit stereo extremes mean -1", 21, {0x00, 0x80, 0xFF, 0x7F}, {0xFF, 0xFF}},
      {"8 bit stereo (255, 254) means 254", 15, {255, 254}, {254}},
      {"8 bit mono 128 copies to both channels", 12, {128}, {128, 128}},
      {"8 bit stereo means, then widens", 16, {0, 255}, {0x00, 0xFF}},
      {"16 bit stereo means, then narrows", 22, {0x00, 0x80, 0x00, 0x80}, {0}},
      {"16 bit mono to 8 bit stereo", 20, {0x00, 0x01}, {129, 129}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(c.out.size());
    EXPECT_EQ(PcmConverterTable[c.row](c.in.data(), out.data(), 1, 1, 1), c.out.size()) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
  }
}

// The integer ratios of rate changes: frames repeated or skipped whole.
TEST(PcmConverterTest, RateRatiosRepeatOrSkipWholeFrames) {
  const std::vector<uint8_t> frames = {10, 20, 30, 40, 50};
  std::vector<uint8_t> out(20);
  EXPECT_EQ(PcmConverterTable[24](frames.data(), out.data(), 5, 1, 4), 20u);  // 11025 -> 44100
  EXPECT_EQ(out, (std::vector<uint8_t>{10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30, 40, 40, 40,
                                       40, 50, 50, 50, 50}));
  // Writes over the start of the previous result, so only the first three bytes are compared. Five
  // frames at skip 2 give three, as the count rounds up.
  EXPECT_EQ(PcmConverterTable[24](frames.data(), out.data(), 5, 2, 1), 3u);  // 44100 -> 22050
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 3), (std::vector<uint8_t>{10, 30, 50}));
}

// The expected row is a table index, kPcmNoConversion or kPcmUnsupported.
struct SelectCase {
  const char* name;
  platform::WAVEFORMATEX from;
  platform::WAVEFORMATEX to;
  int row;
};

TEST(PcmConverterTest, Selection) {
  auto f = MakeFormat;
  // Equal 24-bit formats need no conversion, yet 24 bits on one side only is unsupported, so
  // equality has to be accepted ahead of the limits on sample size.
  const SelectCase cases[] = {
      {"equal formats", f(16, 2, 44100), f(16, 2, 44100), kPcmNoConversion},
      {"equal 24-bit formats pass", f(24, 2, 44100), f(24, 2, 44100), kPcmNoConversion},
      {"rate only, 8 mono", f(8, 1, 11025), f(8, 1, 44100), 24},
      {"rate only, 16 stereo", f(16, 2, 44100), f(16, 2, 22050), 27},
      {"channels with rate", f(16, 2, 44100), f(16, 1, 22050), 9},
      {"size to stereo with rate", f(8, 1, 22050), f(16, 2, 48000), 2},
      {"size to mono, same rate", f(16, 2, 44100), f(8, 1, 44100), 22},
      {"24-bit source", f(24, 1, 44100), f(16, 1, 44100), kPcmUnsupported},
      {"24-bit output", f(16, 1, 44100), f(24, 1, 22050), kPcmUnsupported},
      {"three channels", f(16, 3, 44100), f(16, 2, 44100), kPcmUnsupported},
      {"no channels", f(8, 0, 44100), f(8, 1, 44100), kPcmUnsupported},
      {"zero source rate", f(8, 1, 0), f(8, 1, 22050), kPcmUnsupported},
      {"zero output rate", f(8, 1, 22050), f(16, 1, 0), kPcmUnsupported},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PcmConverterRow(c.from, c.to), c.row) << c.name;
    // Negative rows must give a null converter; the table is indexed only from 0 up.
    EXPECT_EQ(PcmConverterSelect(c.from, c.to), c.row >= 0 ? PcmConverterTable[c.row] : nullptr)
        << c.name;
  }
}

struct SoxCase {
  const char* name;
  int row;
  PcmShape from;
  PcmShape to;
  uint32_t skip;
};

// The sox options for raw samples of this shape: 8-bit samples are unsigned with silence at 128,
// 16-bit ones signed.
std::string SoxEncoding(PcmShape s, uint32_t rate) {
  return "-r " + std::to_string(rate) + (s.bits == 8 ? " -e unsigned -b 8" : " -e signed -b 16") +
         " -c " + std::to_string(s.channels);
}

// sox agrees byte for byte where its arithmetic is ours: widening, copying
// mono to both channels, and keeping every N-th frame.
TEST(PcmConverterTest, AgreesWithSox) {
  // No case narrows samples or averages channels.
  const SoxCase cases[] = {
      {"widen", 13, {8, 1}, {16, 1}, 1},
      {"widen stereo", 17, {8, 2}, {16, 2}, 1},
      {"mono to stereo, 8 bit", 12, {8, 1}, {8, 2}, 1},
      {"mono to stereo, 16 bit", 18, {16, 1}, {16, 2}, 1},
      {"widen to stereo", 14, {8, 1}, {16, 2}, 1},
      {"downsample 2, 16 bit stereo", 27, {16, 2}, {16, 2}, 2},
      {"downsample 3, 8 bit mono", 24, {8, 1}, {8, 1}, 3},
      {"downsample 2 and widen", 1, {8, 1}, {16, 1}, 2},
      {"downsample 4, mono to stereo", 6, {16, 1}, {16, 2}, 4},
  };
  const uint32_t rate = 48000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 1001 is not a multiple of 2, 3 or 4, so each downsampling case also checks the rounding up:
    // skip 4 keeps 251 frames.
    const uint32_t frames = 1001;
    const auto source = SeededBytes(frames * c.from.bits / 8 * c.from.channels, 7 + c.row);
    const std::string effects = c.skip > 1 ? "downsample " + std::to_string(c.skip) : "";
    std::vector<uint8_t> expected;
    // The output rate is divided by skip to match the downsample effect, and 48000 divides evenly
    // by each skip used.
    if (!test::RunSox(source, SoxEncoding(c.from, rate), SoxEncoding(c.to, rate / c.skip), effects,
                      &expected)) {
      // Leaves the whole test, not just this case.
      GTEST_SKIP() << "sox is not available";
    }
    std::vector<uint8_t> out(expected.size() + 8);
    ASSERT_EQ(PcmConverterTable[c.row](source.data(), out.data(), frames, c.skip, 1), expected.size());
    // Drops the spare bytes so that the vectors can be compared whole.
    out.resize(expected.size());
    EXPECT_EQ(out, expected);
  }
}

}  // namespace
}  // namespace korvex
