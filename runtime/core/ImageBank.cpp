/*
 * Computes the storage sizes of bank images and packs or expands their pixels as byte runs. Sizes
 * start from a display mode, turned into a depth and then into padded row bytes. Packing and
 * measuring share one routine, so a buffer of the measured size fits the packed stream exactly,
 * provided both calls get the same input and depth flags.
 */
#include "runtime/core/ImageBank.h"

#include <cstring>

namespace korvex {

int32_t ModeDepth(int32_t mode) {
  constexpr int32_t kDepth[9] = {0, 1, 4, 8, 24, 4, 15, 16, 32};
  return mode >= 0 && mode <= 8 ? kDepth[mode] : 0;
}

bool IsBankMode(int32_t mode) { return mode == 3 || mode == 4 || mode == 6 || mode == 7 || mode == 8; }

// For a width of 5 the rows take 6 bytes at 8 bits, 10 at 15 or 16 bits, 18 at 24 bits (6 pixels)
// and 20 at 32 bits.
int64_t ImageRowBytes(int64_t width, int32_t depth) {
  switch (depth) {
    case 8: return (width + 1) & ~int64_t(1);
    case 15:
    case 16: return width * 2;
    case 24: return (width + 1) / 2 * 6;
    case 32: return width * 4;
    default: return 0;
  }
}

int64_t ImagePixelBytes(int64_t width, int64_t height, int32_t depth) {
  const int64_t row = ImageRowBytes(width, depth);
  return row ? row * height : height * depth;
}

// A width of 5 is stored as 8 alpha bytes per row.
int64_t ImageAlphaBytes(int64_t width, int64_t height) { return ((width + 3) & ~int64_t(3)) * height; }

uint32_t GetImageDataSize(int32_t width, int32_t height, uint32_t flags) {
  // Only the low 16 bits count, so -1 is taken as 65535.
  const int64_t w = uint16_t(width), h = uint16_t(height);
  int64_t bytes = ImagePixelBytes(w, h, ModeDepth(int32_t(flags & 0x0F)));
  if (flags & 0x1000) bytes += ImageAlphaBytes(w, h);
  return uint32_t(bytes);  // at most 65535 * 65536 * 5: within 32 bits
}

int32_t RunPixelBytes(uint32_t depth_flags) {
  if (depth_flags & 4) return 3;
  if (depth_flags & 2) return 2;
  if (depth_flags & 1) return 1;
  return 0;
}

namespace {

// The largest count that fits beside the 0x80 marker bit; 200 equal pixels become packets of 127
// and 73.
constexpr uint32_t kMaxPacket = 127;

// One walk serves packing and measuring: with out null only counts.
uint32_t Pack(uint8_t* out, const uint8_t* in, uint32_t byte_count, uint32_t depth_flags) {
  const uint32_t s = uint32_t(RunPixelBytes(depth_flags));
  uint32_t written = 0;
  auto put = [&](const uint8_t* bytes, uint32_t n) {
    if (out) std::memcpy(out + written, bytes, n);
    written += n;
  };
  auto put_byte = [&](uint8_t b) { put(&b, 1); };
  if (s == 0) {
    put_byte(0);
    return written;
  }
  // Bytes that do not fill a whole pixel are dropped: 10 bytes of 3-byte pixels give 3 pixels.
  const uint32_t n = byte_count / s;
  auto same = [&](uint32_t a, uint32_t b) { return std::memcmp(in + size_t(a) * s, in + size_t(b) * s, s) == 0; };
  // Whether pixel i starts a repeat: for 1-byte pixels it equals the next two.
  auto starts_repeat = [&](uint32_t i) {
    if (i + 1 >= n || !same(i, i + 1)) return false;
    // A pair of 1-byte pixels does not interrupt a copy packet, since that costs more: 7 9 9 8
    // takes 6 bytes as one copy packet with terminator, but 7 if split around the pair.
    return s != 1 || (i + 2 < n && same(i, i + 2));
  };
  uint32_t i = 0;
  while (i < n) {
    uint32_t run = 1;
    while (i + run < n && run < kMaxPacket && same(i, i + run)) ++run;
    // Pixels 5 5 5 7 8 of one byte each become 03 05, then 82 07 08, then the terminator 00.
    if (run >= 2) {
      put_byte(uint8_t(run));
      put(in + size_t(i) * s, s);
      i += run;
      continue;
    }
    // The number of copied pixels is not known yet, so a zero holds the place and is overwritten
    // once the packet ends.
    const uint32_t control = written;
    put_byte(0);
    put(in + size_t(i) * s, s);
    uint32_t count = 1;
    ++i;
    while (count < kMaxPacket && i < n && !starts_repeat(i)) {
      put(in + size_t(i) * s, s);
      ++count;
      ++i;
    }
    if (out) out[control] = uint8_t(0x80 + count);
  }
  put_byte(0);
  return written;
}

}  // namespace

uint32_t PackRuns(uint8_t* out, const uint8_t* in, uint32_t byte_count, uint32_t depth_flags) {
  if (!out) return 0;
  return Pack(out, in, byte_count, depth_flags);
}

uint32_t PackedRunsSize(const uint8_t* in, uint32_t byte_count, uint32_t depth_flags) {
  return Pack(nullptr, in, byte_count, depth_flags);
}

// Each packet is checked against both buffers before it is copied. On -1 the packets expanded so
// far remain in out.
int64_t UnpackRuns(uint8_t* out, size_t out_capacity, const uint8_t* in, size_t in_size, uint32_t depth_flags) {
  const size_t s = size_t(RunPixelBytes(depth_flags));
  if (!in) return -1;
  size_t at = 0, written = 0;
  for (;;) {
    if (at >= in_size) return -1;
    const uint8_t control = in[at++];
    if (control == 0) return int64_t(written);
    if (control < 0x80) {
      // Neither at nor written ever passes its limit, so these subtractions cannot wrap; comparing
      // sums instead could overflow.
      if (in_size - at < s || out_capacity - written < control * s) return -1;
      for (uint32_t k = 0; k < control; ++k) std::memcpy(out + written + k * s, in + at, s);
      at += s;
      written += control * s;
    } else {
      const size_t bytes = size_t(control - 0x80) * s;
      if (in_size - at < bytes || out_capacity - written < bytes) return -1;
      if (bytes) std::memcpy(out + written, in + at, bytes);
      at += bytes;
      written += bytes;
    }
  }
}

}  // namespace korvex
