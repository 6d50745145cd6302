// Stretch line routines of every pixel size on exact-size buffers: worked
// examples, counts and order on random lengths, the clipped form against the
// plain one, lines longer than 65535 pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/raster/RasterRow.h"

namespace {

// Stretches lines whose pixels each carry their own number, so that the result can be read back as
// a list of source indexes. SourceLine numbers the pixels from 1, Stretch runs the routine into a
// zeroed buffer, and Indexes subtracts 1, which turns an unwritten pixel into -1. The table gives
// the pixel size in bytes for each depth class; classes 1 and 2 share one size.
constexpr int32_t kBytes[kDepthClassCount] = {1, 2, 2, 3, 4};

// Source pixel i holds i + 1 in its bytes (distinct while that fits them).
std::vector<uint8_t> SourceLine(int32_t count, int32_t bytes) {
  std::vector<uint8_t> line(size_t(count) * bytes);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t v = uint32_t(i + 1);
    std::memcpy(line.data() + size_t(i) * bytes, &v, size_t(bytes));
  }
  return line;
}

// Source indexes of a destination line; -1 where nothing was written.
std::vector<int32_t> Indexes(const std::vector<uint8_t>& line, int32_t bytes) {
  std::vector<int32_t> out;
  for (size_t at = 0; at < line.size(); at += size_t(bytes)) {
    // Cleared first, because smaller pixels fill only the low bytes.
    uint32_t v = 0;
    std::memcpy(&v, line.data() + at, size_t(bytes));
    out.push_back(int32_t(v) - 1);
  }
  return out;
}

std::vector<int32_t> Stretch(int32_t depth_class, int32_t src_count, int32_t dst_count) {
  const int32_t bytes = kBytes[depth_class];
  const std::vector<uint8_t> src = SourceLine(src_count, bytes);
  std::vector<uint8_t> dst(size_t(dst_count) * bytes, 0);  // exact size: a write past it is caught
  StretchLineRoutinesOf(depth_class)
      .StretchLine(dst_count, StretchStep(dst_count, src_count), src_count, src.data(), dst.data());
  return Indexes(dst, bytes);
}

// The choice is not simply i * s / d rounded down: 4 to 3 would then give 0, 1, 2 instead of 0, 2,
// 3. The indexes must be the same for each depth class.
TEST(StretchLinesTest, WorkedExamples) {
  struct Case {
    int32_t s, d;
    std::vector<int32_t> want;
  } cases[] = {
      {4, 2, {0, 2}},          {4, 3, {0, 2, 3}},    {2, 3, {0, 1, 1}},
      {2, 5, {0, 0, 1, 1, 1}}, {5, 5, {0, 1, 2, 3, 4}}, {3, 7, {0, 0, 1, 1, 2, 2, 2}},
      {1, 1, {0}},             {7, 1, {0}},
  };
  for (int32_t depth_class = 0; depth_class < kDepthClassCount; ++depth_class)
    for (const Case& c : cases) {
      SCOPED_TRACE("class " + std::to_string(depth_class) + ", " + std::to_string(c.s) + " to " +
                   std::to_string(c.d));
      EXPECT_EQ(Stretch(depth_class, c.s, c.d), c.want);
    }
}

// Plain rounding down would end on 271 * 273 / 272 = 271 and lose the last source pixel. Class 4
// is used because numbers up to 273 do not fit one byte.
TEST(StretchLinesTest, ShrinkingByOneEndsOnTheLastSourcePixel) {
  const std::vector<int32_t> got = Stretch(4, 273, 272);
  ASSERT_EQ(got.size(), 272u);
  EXPECT_EQ(got.back(), 272);
}

// Every destination pixel written, each a source pixel, in source order,
// starting at the first; nothing read past the source (exact-size buffers).
void ExpectNearestLine(const std::vector<int32_t>& got, int32_t s, int32_t d) {
  ASSERT_EQ(int32_t(got.size()), d);
  EXPECT_EQ(got.front(), 0);
  for (int32_t i = 0; i < d; ++i) {
    ASSERT_GE(got[i], 0) << "pixel " << i << " not written";
    ASSERT_LT(got[i], s);
    // Repeats are fine, as enlarging needs them, but a step backwards is not.
    if (i > 0) {
      ASSERT_GE(got[i], got[i - 1]);
    }
  }
  // A shrunk line may stop earlier: 7 to 1 ends on index 0.
  if (d >= s) {  // enlarging shows every source pixel
    EXPECT_EQ(got.back(), s - 1);
  }
}

TEST(StretchLinesTest, RandomLengthsWriteExactlyTheDestinationInOrder) {
  std::mt19937 rng(21);
  for (int32_t round = 0; round < 400; ++round) {
    const int32_t depth_class = int32_t(rng() % kDepthClassCount);
    // With one-byte pixels, source pixel 255 would hold 256, be stored as 0 and look unwritten, so
    // the source stops at 255 pixels.
    const int32_t s = 1 + int32_t(rng() % (depth_class == 0 ? 255 : 300)), d = 1 + int32_t(rng() % 300);
    SCOPED_TRACE("class " + std::to_string(depth_class) + ", " + std::to_string(s) + " to " + std::to_string(d));
    ExpectNearestLine(Stretch(depth_class, s, d), s, d);
  }
}

// Three-byte pixels can hold the numbers up to 70001, which two bytes cannot. Index 0 is expected
// for 70000 / 3 pixels, rounded down to 23333.
TEST(StretchLinesTest, LinesLongerThan65535Pixels) {
  const std::vector<int32_t> got = Stretch(3, 3, 70000);
  ExpectNearestLine(got, 3, 70000);
  EXPECT_EQ(std::count(got.begin(), got.end(), 0), 23333);
  ExpectNearestLine(Stretch(3, 70001, 3), 70001, 3);
}

TEST(StretchLinesTest, ClippedLineWritesOnlyInsideTheClipAndMatchesThePlainLine) {
  std::mt19937 rng(22);
  // The worked case first: columns 2 and 3 of a line starting at column 0.
  struct Case {
    int32_t depth_class, s, d, dst_x, left, right;
  };
  std::vector<Case> cases = {{4, 4, 8, 0, 2, 4}};
  for (int32_t i = 0; i < 300; ++i) {
    const int32_t d = 1 + int32_t(rng() % 80);
    const int32_t dst_x = int32_t(rng() % 40) - 20;
    // The clip may start up to 5 columns before the line or beyond its end, and may be empty when
    // right equals left.
    const int32_t left = dst_x + int32_t(rng() % (d + 10)) - 5;
    cases.push_back({int32_t(rng() % kDepthClassCount), 1 + int32_t(rng() % 80), d, dst_x, left,
                     left + int32_t(rng() % (d + 5))});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("class " + std::to_string(c.depth_class) + ", " + std::to_string(c.s) + " to " +
                 std::to_string(c.d) + " at " + std::to_string(c.dst_x) + ", clip " + std::to_string(c.left) + "-" +
                 std::to_string(c.right));
    const int32_t bytes = kBytes[c.depth_class];
    const std::vector<uint8_t> src = SourceLine(c.s, bytes);
    std::vector<uint8_t> dst(size_t(c.d) * bytes, 0);
    // The destination pointer stands for column dst_x, the start of the unclipped line, even when
    // the clip begins further right. The source count comes before the step here, the reverse of
    // StretchLine.
    StretchLineRoutinesOf(c.depth_class)
        .StretchLineClipped(c.d, c.s, StretchStep(c.d, c.s), c.dst_x, c.left, c.right, src.data(), dst.data());
    const std::vector<int32_t> got = Indexes(dst, bytes);
    const std::vector<int32_t> full = Stretch(c.depth_class, c.s, c.d);
    for (int32_t i = 0; i < c.d; ++i) {
      const int32_t column = c.dst_x + i;
      // The right edge is exclusive. Inside the clip a pixel must equal the one in the full line,
      // so clipping may not restart the source position at the left edge.
      ASSERT_EQ(got[i], column >= c.left && column < c.right ? full[i] : -1) << "column " << column;
    }
  }
}

// The bytes form a little-endian number with the unused upper bytes zero, so a two-byte class
// reads 0x2211. The caller's pointer moves on by exactly one pixel.
TEST(StretchLinesTest, NextPixelReadsOnePixelAndAdvances) {
  const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55};
  const uint32_t want[kDepthClassCount] = {0x11, 0x2211, 0x2211, 0x332211, 0x44332211};
  for (int32_t depth_class = 0; depth_class < kDepthClassCount; ++depth_class) {
    const uint8_t* position = bytes;
    EXPECT_EQ(StretchLineRoutinesOf(depth_class).NextPixel(&position), want[depth_class]);
    EXPECT_EQ(position, bytes + kBytes[depth_class]);
  }
}

}  // namespace
