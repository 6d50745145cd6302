#include "runtime/sound/CSoundFilter.h"

#include <gtest/gtest.h>

#include "PcmTestSupport.h"
#include "platform/base/Heap.h"

namespace korvex {
namespace {

using test::MakeFormat;
using test::MemoryReader;
using test::PcmShape;
using test::ReferenceConvert;
using test::SeededBytes;

// Reads the whole output in calls of at most piece bytes.
std::vector<uint8_t> ReadAll(CSoundFilter& reader, uint32_t piece, size_t limit) {
  std::vector<uint8_t> all;
  std::vector<uint8_t> buffer(piece);
  while (all.size() < limit) {
    uint32_t got = 0;
    EXPECT_EQ(reader.ReadOutput(buffer.data(), piece, &got), 0);
    EXPECT_LE(got, piece);
    if (got == 0) break;
    all.insert(all.end(), buffer.begin(), buffer.begin() + got);
  }
  return all;
}

struct StreamCase {
  const char* name;
  PcmShape from;
  uint32_t from_rate;
  PcmShape to;
  uint32_t to_rate;
  uint32_t skip, repeat;
  double seconds;
};

const StreamCase kStreams[] = {
    // skip 2: 44100 / 16000 truncated
    {"44100 to 16000", {16, 2}, 44100, {8, 1}, 16000, 2, 1, 3.0},
    // repeat 2: 22050 / 8000 truncated
    {"8000 to 22050", {8, 1}, 8000, {16, 2}, 22050, 1, 2, 2.5},
    {"22050 to 48000", {16, 1}, 22050, {16, 1}, 48000, 1, 2, 3.0},
};

// Reads cross work-buffer boundaries, each Read stays inside the work buffer,
// and the sound is delivered whole: in one call (a static buffer asks for the
// whole sound) and in refill-sized pieces.
TEST(CSoundFilterTest, ConvertsAcrossWorkBufferBoundaries) {
  for (const auto& c : kStreams) {
    SCOPED_TRACE(c.name);
    const auto from = MakeFormat(c.from.bits, c.from.channels, c.from_rate);
    const auto to = MakeFormat(c.to.bits, c.to.channels, c.to_rate);
    const auto source = SeededBytes(size_t(c.seconds * c.from_rate) * from.nBlockAlign, 31);
    const auto expected = ReferenceConvert(source, c.from, c.to, c.skip, c.repeat);
    const uint32_t work_bytes = uint32_t(uint64_t(from.nBlockAlign) * c.from_rate * 120 / 100);
    ASSERT_GT(source.size(), 2 * work_bytes);

    MemoryReader whole(source, from);
    ASSERT_EQ(whole.SetOutputFormat(&to), 1);
    std::vector<uint8_t> out(expected.size() + 64, 0xA5);
    uint32_t got = 0;
    ASSERT_EQ(whole.ReadOutput(out.data(), uint32_t(out.size()), &got), 0);
    ASSERT_EQ(got, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    EXPECT_EQ(out[got], 0xA5);
    EXPECT_LE(whole.largest_read, work_bytes);
    EXPECT_GE(whole.reads, 3);

    // A 50 ms refill of the output format, a whole number of repeats.
    const uint32_t piece = to.nAvgBytesPerSec / 20;
    MemoryReader pieces(source, from);
    pieces.SetOutputFormat(&to);
    EXPECT_EQ(ReadAll(pieces, piece, expected.size() + piece), expected);
  }
}

// Whole output frames only, never past the bytes asked; repeats that do not
// fit end the call.
TEST(CSoundFilterTest, NeverWritesPastTheBytesAsked) {
  const std::vector<uint8_t> source = {10, 20, 30, 40};
  MemoryReader reader(source, MakeFormat(8, 1, 11025));
  const auto to = MakeFormat(8, 2, 44100);  // repeat 4, two bytes a frame
  ASSERT_EQ(reader.SetOutputFormat(&to), 1);

  std::vector<uint8_t> out(16, 0xA5);
  uint32_t got = 0;
  EXPECT_EQ(reader.ReadOutput(out.data(), 11, &got), 0);  // five frames and a byte
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(out, (std::vector<uint8_t>{10, 10, 10, 10, 10, 10, 10, 10, 20, 20, 0xA5, 0xA5, 0xA5, 0xA5,
                                       0xA5, 0xA5}));
  out.assign(16, 0xA5);
  EXPECT_EQ(reader.ReadOutput(out.data(), 1, &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(out[0], 0xA5);
}

// A reader delivering a few frames a call is read until it delivers nothing;
// its failure status ends the call with the frames it delivered.
TEST(CSoundFilterTest, ShortReadsAndReaderFailures) {
  const auto from = MakeFormat(16, 1, 44100);
  const auto to = MakeFormat(8, 1, 22050);
  const auto source = SeededBytes(4000, 5);
  const auto expected = ReferenceConvert(source, {16, 1}, {8, 1}, 2, 1);

  MemoryReader trickle(source, from, 6);  // three frames a call
  ASSERT_EQ(trickle.SetOutputFormat(&to), 1);
  std::vector<uint8_t> out(expected.size() + 10);
  uint32_t got = 0;
  EXPECT_EQ(trickle.ReadOutput(out.data(), uint32_t(out.size()), &got), 0);
  ASSERT_EQ(got, expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));

  MemoryReader failing(source, from);
  failing.status_at_end = 0x40000002;
  failing.SetOutputFormat(&to);
  EXPECT_EQ(failing.ReadOutput(out.data(), uint32_t(out.size()), &got), 0x40000002);
  EXPECT_EQ(got, expected.size());
}

// Equal formats read straight; refused conversions leave the source format
// as the output format and read unconverted.
TEST(CSoundFilterTest, EqualAndRefusedFormatsReadStraight) {
  const auto source = SeededBytes(100, 9);
  struct Case {
    const char* name;
    platform::WAVEFORMATEX from, to;
    int32_t accepted;
  };
  const Case cases[] = {
      {"equal", MakeFormat(16, 2, 44100), MakeFormat(16, 2, 44100), 1},
      {"24-bit output", MakeFormat(16, 2, 44100), MakeFormat(24, 2, 44100), 0},
      {"24-bit source", MakeFormat(24, 1, 44100), MakeFormat(16, 1, 44100), 0},
      {"six channels", MakeFormat(16, 6, 44100), MakeFormat(16, 2, 44100), 0},
      {"zero output rate", MakeFormat(8, 1, 22050), MakeFormat(8, 1, 0), 0},
      {"zero source rate", MakeFormat(8, 1, 0), MakeFormat(8, 2, 22050), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryReader reader(source, c.from);
    EXPECT_EQ(reader.SetOutputFormat(&c.to), c.accepted);
    EXPECT_EQ(reader.GetOutputFormat()->nChannels, c.accepted ? c.to.nChannels : c.from.nChannels);
    EXPECT_EQ(reader.GetOutputFormat()->wBitsPerSample,
              c.accepted ? c.to.wBitsPerSample : c.from.wBitsPerSample);
    std::vector<uint8_t> out(source.size());
    uint32_t got = 0;
    EXPECT_EQ(reader.ReadOutput(out.data(), uint32_t(out.size()), &got), 0);
    EXPECT_EQ(got, source.size());
    EXPECT_EQ(out, source);
  }
  MemoryReader reader(source, MakeFormat(8, 1, 8000));
  EXPECT_EQ(reader.SetOutputFormat(nullptr), 0);
}

TEST(CSoundFilterTest, WorkBufferAllocationFailureRefuses) {
  MemoryReader reader(SeededBytes(10, 1), MakeFormat(8, 1, 8000));
  const auto to = MakeFormat(16, 1, 8000);
  platform::SetHeapFailure(1, 2);  // the allocation and its retry
  EXPECT_EQ(reader.SetOutputFormat(&to), 0);
  platform::ResetHeapHooks();
  EXPECT_EQ(reader.GetOutputFormat()->wBitsPerSample, 8);
  EXPECT_EQ(reader.SetOutputFormat(&to), 1);
}

// A copy converts on its own: it outlives the original's work buffer.
TEST(CSoundFilterTest, CopyOwnsItsWorkBuffer) {
  const auto source = SeededBytes(2000, 3);
  const auto to = MakeFormat(16, 2, 8000);
  auto original = std::make_unique<MemoryReader>(source, MakeFormat(8, 1, 8000));
  ASSERT_EQ(original->SetOutputFormat(&to), 1);
  MemoryReader copy(*original);
  MemoryReader assigned(SeededBytes(4, 4), MakeFormat(8, 1, 8000));
  assigned = *original;
  original.reset();
  const auto expected = ReferenceConvert(source, {8, 1}, {16, 2}, 1, 1);
  EXPECT_EQ(ReadAll(copy, 1000, expected.size() + 1000), expected);
  EXPECT_EQ(ReadAll(assigned, 1000, expected.size() + 1000), expected);
}

}  // namespace
}  // namespace korvex
