// Stretch: nearest-pixel scaling through the stretch line routines, separable
// resampling on 24-bit pixels, and the final blit that applies modes, effects
// and depth changes from an intermediate surface.
#include "runtime/surface/SurfaceStretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>
#include <new>
#include <vector>

#include "runtime/surface/AlphaBufferSurface.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/SurfaceBlits.h"
#include "runtime/surface/SurfaceImplementation.h"

namespace {

constexpr uint32_t kResample = 1;
constexpr uint32_t kResampleTransparent = 2;
constexpr uint32_t kStretchAlpha = 4;
constexpr uint32_t kBlitCopyAlpha = 2;
constexpr uint32_t kOne = 0x10000;  // 1.0 in 16.16

struct SurfaceDeleter {
  void operator()(cSurfaceImplementation* s) const { s->Delete(); }
};
using SurfacePtr = std::unique_ptr<cSurfaceImplementation, SurfaceDeleter>;

bool InsideSource(const SurfaceState& s, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  return sx >= 0 && sw >= 1 && int64_t(sx) + sw <= s.width && sy >= 0 && sh >= 1 && int64_t(sy) + sh <= s.height;
}

// A 24-bit memory surface, made as the library's memory prototype makes them.
SurfacePtr Make24(int32_t width, int32_t height) {
  cBufferSurface prototype;
  prototype.SetDepth(24);
  return SurfacePtr(prototype.Create(width, height));
}

template <int kBytes>
void Gather(const uint8_t* line, uint8_t* out, const std::vector<uint32_t>& picks) {
  for (const uint32_t column : picks) {
    std::memcpy(out, line + size_t(column) * kBytes, kBytes);
    out += kBytes;
  }
}

template <bool kClipped>
void StretchRows(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                 int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  const StretchLineRoutines& lines = StretchLineRoutinesOf(src->depthClass);
  const uint64_t xstep = StretchStep(dw, sw), ystep = StretchStep(dh, sh);
  // Columns a repeated row copies: the clipped form keeps inside the clip rectangle.
  int64_t copy_left = dx, copy_right = int64_t(dx) + dw;
  if (kClipped) {
    copy_left = std::max<int64_t>(copy_left, dst->clipLeft);
    copy_right = std::min<int64_t>(copy_right, dst->clipRight);
  }
  const size_t copy_bytes = copy_right > copy_left ? size_t(copy_right - copy_left) * size_t(dst->bytesPerPixel) : 0;

  // Unclipped rows pick the same source columns every time: the line
  // routine is run once over column numbers, then each row is a gather.
  std::vector<uint32_t> columns, picks;
  if (!kClipped) {
    columns.resize(size_t(sw));
    picks.resize(size_t(dw));
    for (int32_t i = 0; i < sw; ++i) columns[size_t(i)] = uint32_t(i);
    StretchLineRoutinesOf(4).StretchLine(dw, xstep, sw, reinterpret_cast<const uint8_t*>(columns.data()),
                                         reinterpret_cast<uint8_t*>(picks.data()));
  }
  const size_t pixel_bytes = size_t(src->bytesPerPixel);
  auto gather = [&](const uint8_t* line, uint8_t* out) {
    switch (pixel_bytes) {
      case 1: Gather<1>(line, out, picks); break;
      case 2: Gather<2>(line, out, picks); break;
      case 3: Gather<3>(line, out, picks); break;
      default: Gather<4>(line, out, picks); break;
    }
  };

  int64_t written = 0;      // destination rows counted, stored or stepped over
  int64_t stored_row = -1;  // a stored row holding the current source row, or -1
  const uint8_t* current = nullptr;
  auto visible = [&](int64_t y) { return !kClipped || (y >= dst->clipTop && y < dst->clipBottom); };
  auto scale_into = [&](int64_t y) {
    uint8_t* out = dst->PixelAt(dx, int32_t(y));
    if (kClipped)
      lines.StretchLineClipped(dw, sw, xstep, dx, dst->clipLeft, dst->clipRight, current, out);
    else
      gather(current, out);
  };
  auto scale = [&](const uint8_t* line) {
    const int64_t y = dy + written++;
    current = line;
    stored_row = -1;
    if (!visible(y)) return;
    scale_into(y);
    stored_row = y;
  };
  auto repeat = [&]() {
    const int64_t y = dy + written++;
    if (!visible(y)) return;
    if (stored_row < 0) {
      // The row above was stepped over: scale again rather than copy.
      scale_into(y);
    } else if (copy_bytes) {
      std::memcpy(dst->PixelAt(int32_t(copy_left), int32_t(y)), dst->PixelAt(int32_t(copy_left), int32_t(stored_row)),
                  copy_bytes);
    }
    stored_row = y;
  };

  uint64_t acc = ystep;
  for (int32_t r = 0; r < sh && written < dh; ++r) {
    if (acc >= kOne) {
      scale(src->PixelAt(sx, sy + r));
      acc -= kOne;
      for (; acc >= kOne && written < dh; acc -= kOne) repeat();
    }
    acc += ystep;
  }
  if (written < dh) {
    if (written == 0)
      scale(src->PixelAt(sx, sy + sh - 1));
    else
      repeat();
  }
}

// Pixels of 3 or 4 bytes (blue, green, red first) with the transparency of
// each: an alpha byte of 0 or, without an alpha plane, the key's bytes.
struct PixelView {
  const uint8_t* row0;
  int64_t row_step;
  int32_t bytes;
  const uint8_t* alpha_row0;  // null: compare with the key
  int64_t alpha_step;
  uint8_t key[3];             // blue, green, red

  const uint8_t* Row(int64_t y) const { return row0 + y * row_step; }
  const uint8_t* AlphaRow(int64_t y) const { return alpha_row0 ? alpha_row0 + y * alpha_step : nullptr; }
  bool Transparent(const uint8_t* p, const uint8_t* alpha, int64_t i) const {
    if (alpha) return alpha[i] == 0;
    return p[0] == key[0] && p[1] == key[1] && p[2] == key[2];
  }
};

struct OutputView {
  uint8_t* row0;
  int64_t row_step;
  int32_t bytes;  // 4: the fourth byte is written 0, as the depth converters do
};

// Channels summed from 0.5 in 16.16; with transparent taps, the key wins when
// they weigh more than the opaque ones, else the opaque taps are averaged.
inline void Finish(uint8_t* out, int32_t out_bytes, const uint32_t* sum, uint32_t transparent, uint32_t opaque,
                   const uint8_t* key) {
  if (transparent == 0) {
    for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::min<uint32_t>(sum[c], 255u * kOne) >> 16);
  } else if (opaque < transparent) {
    std::memcpy(out, key, 3);
  } else {
    for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::min<uint32_t>(sum[c] / opaque, 255));
  }
  if (out_bytes == 4) out[3] = 0;
}

// Opaque taps in floats: weights are whole numbers summing to at most 1.0
// in 16.16 and channels at most 255, so every product and partial sum stays
// below 2^24 and the float sums equal the integer ones exactly.
inline __m128 ChannelsOf(uint32_t pixel) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(pixel)), zero), zero));
}

// Sums from 0.5 to bytes: the top 16 bits, held to 255 (which the weights
// never exceed).
inline __m128i BytesOf(__m128 a, __m128 b, __m128 c, __m128 d) {
  const __m128i ab = _mm_packs_epi32(_mm_srli_epi32(_mm_cvttps_epi32(a), 16), _mm_srli_epi32(_mm_cvttps_epi32(b), 16));
  const __m128i cd = _mm_packs_epi32(_mm_srli_epi32(_mm_cvttps_epi32(c), 16), _mm_srli_epi32(_mm_cvttps_epi32(d), 16));
  return _mm_packus_epi16(ab, cd);
}

template <int kIn, int kOut>
void PassRowsOpaqueAs(const PixelView& in, int32_t lines, const OutputView& out_view, const WeightTable& table) {
  const __m128 half = _mm_set1_ps(float(kOne / 2));
  for (int32_t y = 0; y < lines; ++y) {
    const uint8_t* src = in.Row(y);
    uint8_t* out = out_view.row0 + y * out_view.row_step;
    for (int32_t x = 0; x < table.count; ++x, out += kOut) {
      const ResampleWeight& e = table.entries[x];
      const uint8_t* p = src + int64_t(e.first) * kIn;
      auto load = [](const uint8_t* q) {
        uint32_t pixel;
        if constexpr (kIn == 4)
          std::memcpy(&pixel, q, 4);  // the fourth channel is summed but never stored
        else
          pixel = q[0] | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
        return pixel;
      };
      uint32_t bytes;
      if (e.last == e.first && e.weights[0] == int32_t(kOne)) {
        bytes = load(p);  // a whole tap: the sum's top bits are the pixel
      } else if (kIn == 4 && e.last == e.first + 1) {
        // Two neighbours from one load.
        const __m128i zero = _mm_setzero_si128();
        const __m128i pair = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
        __m128 sum = _mm_add_ps(half, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(pair, zero)),
                                                 _mm_set1_ps(float(e.weights[0]))));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(pair, zero)),
                                         _mm_set1_ps(float(e.weights[1]))));
        bytes = uint32_t(_mm_cvtsi128_si32(BytesOf(sum, sum, sum, sum)));
      } else {
        __m128 sum = half;
        for (int32_t k = 0; k <= e.last - e.first; ++k, p += kIn)
          sum = _mm_add_ps(sum, _mm_mul_ps(ChannelsOf(load(p)), _mm_set1_ps(float(e.weights[k]))));
        bytes = uint32_t(_mm_cvtsi128_si32(BytesOf(sum, sum, sum, sum)));
      }
      bytes &= 0xFFFFFF;
      std::memcpy(out, &bytes, kOut);  // a fourth byte 0
    }
  }
}

void PassRowsOpaque(const PixelView& in, int32_t lines, const OutputView& out_view, const WeightTable& table) {
  if (in.bytes == 4)
    out_view.bytes == 4 ? PassRowsOpaqueAs<4, 4>(in, lines, out_view, table)
                        : PassRowsOpaqueAs<4, 3>(in, lines, out_view, table);
  else
    out_view.bytes == 4 ? PassRowsOpaqueAs<3, 4>(in, lines, out_view, table)
                        : PassRowsOpaqueAs<3, 3>(in, lines, out_view, table);
}

// Sums of two taps in integer lanes, exactly: a weight (at most 1.0 =
// 65536) is taken as high * 256 + low, both parts small enough for the
// 16-bit multiply-add, which gives w0 * p0 + w1 * p1 of neighbouring lanes.
struct TwoTapWeights {
  __m128i low;   // w0 & 255 and w1 & 255 in each pair of 16-bit lanes
  __m128i high;  // w0 >> 8 and w1 >> 8
};

TwoTapWeights SplitWeights(int32_t w0, int32_t w1) {
  return {_mm_set1_epi32(int32_t((w0 & 255) | (w1 & 255) << 16)), _mm_set1_epi32(int32_t(w0 >> 8 | (w1 >> 8) << 16))};
}

// Pairs (p0, p1) of 16-bit lanes to the four sums from 0.5, shifted down.
inline __m128i TwoTapSums(__m128i pairs, const TwoTapWeights& w) {
  const __m128i high = _mm_slli_epi32(_mm_madd_epi16(pairs, w.high), 8);
  const __m128i sum = _mm_add_epi32(_mm_add_epi32(high, _mm_madd_epi16(pairs, w.low)), _mm_set1_epi32(kOne / 2));
  return _mm_srli_epi32(sum, 16);
}

// The row pass as pairs of neighbouring source pixels: entry x weighs
// pixels start[x] and start[x] + 1. Only for tables of at most two taps an
// entry over at least two source pixels (else, or without memory, empty); a
// single tap on the last pixel takes its left neighbour with weight 0.
struct TwoTapRow {
  std::vector<int32_t> start;
  std::vector<TwoTapWeights> weights;
};

TwoTapRow TwoTapRowOf(const WeightTable& table, int32_t samples) {
  TwoTapRow row;
  if (samples < 2) return row;
  for (int32_t x = 0; x < table.count; ++x)
    if (table.entries[x].last - table.entries[x].first > 1) return row;
  try {
    row.start.resize(size_t(table.count));
    row.weights.resize(size_t(table.count));
  } catch (const std::bad_alloc&) {
    return TwoTapRow{};
  }
  for (int32_t x = 0; x < table.count; ++x) {
    const ResampleWeight& e = table.entries[x];
    int32_t w[2] = {0, 0};
    for (int32_t k = 0; k <= e.last - e.first; ++k) w[k] = e.weights[k];
    int32_t start = std::clamp(e.first, 0, samples - 2);
    if (start != e.first) std::swap(w[0], w[1]);  // a single tap on the last pixel
    row.start[size_t(x)] = start;
    row.weights[size_t(x)] = SplitWeights(w[0], w[1]);
  }
  return row;
}

// One row of 3- or 4-byte pixels through the pairs, four outputs a store.
template <int kBytes>
void TwoTapRowPass(const uint8_t* src, uint8_t* out, const TwoTapRow& row) {
  const __m128i zero = _mm_setzero_si128(), colour = _mm_set1_epi32(0x00FFFFFF);
  auto sums = [&](size_t x) {
    const uint8_t* p = src + int64_t(row.start[x]) * kBytes;
    // The two pixels, at 3 bytes with a fourth byte of no meaning; no byte
    // past the second pixel is read.
    uint32_t first, second;
    std::memcpy(&first, p, 4);
    std::memcpy(&second, p + (kBytes == 4 ? 4 : 2), 4);
    if (kBytes == 3) second >>= 8;
    const __m128i pairs = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(first)),
                                                              _mm_cvtsi32_si128(int32_t(second))),
                                            zero);
    return TwoTapSums(pairs, row.weights[x]);
  };
  const size_t n = row.start.size();
  size_t x = 0;
  for (; x + 4 <= n; x += 4, out += 4 * kBytes) {
    const __m128i ab = _mm_packs_epi32(sums(x), sums(x + 1)), cd = _mm_packs_epi32(sums(x + 2), sums(x + 3));
    const __m128i pixels = _mm_and_si128(_mm_packus_epi16(ab, cd), colour);
    if (kBytes == 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels);
    } else {
      alignas(16) uint32_t four[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(four), pixels);
      for (int i = 0; i < 4; ++i) std::memcpy(out + 3 * i, &four[i], 3);
    }
  }
  for (; x < n; ++x, out += kBytes) {
    const uint32_t pixel = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sums(x), zero), zero)));
    const uint32_t bytes = pixel & 0x00FFFFFF;
    std::memcpy(out, &bytes, kBytes);
  }
}

// The column pass of two taps: bytes of the two rows side by side.
void ColumnTwoRows(const uint8_t* r0, const uint8_t* r1, int32_t w0, int32_t w1, size_t row_bytes, int32_t bytes,
                   uint8_t* out) {
  const TwoTapWeights w = SplitWeights(w0, w1);
  const __m128i keep = bytes == 4 ? _mm_set1_epi32(0x00FFFFFF) : _mm_set1_epi32(-1);
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= row_bytes; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i));
    const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
    const __m128i s0 = TwoTapSums(_mm_unpacklo_epi8(lo, zero), w), s1 = TwoTapSums(_mm_unpackhi_epi8(lo, zero), w);
    const __m128i s2 = TwoTapSums(_mm_unpacklo_epi8(hi, zero), w), s3 = TwoTapSums(_mm_unpackhi_epi8(hi, zero), w);
    const __m128i bytes16 = _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(bytes16, keep));
  }
  for (; i < row_bytes; ++i)
    out[i] = bytes == 4 && i % 4 == 3 ? 0 : uint8_t((uint32_t(w0) * r0[i] + uint32_t(w1) * r1[i] + kOne / 2) >> 16);
}

// One output row from input rows of equal pixel size: every byte is a
// channel, sixteen at a time; at 4 bytes the fourth of each pixel is 0.
// rows[k] is the input row weighed by e.weights[k].
void ColumnOpaqueRow(const uint8_t* const* rows, const ResampleWeight& e, size_t row_bytes, int32_t bytes,
                     uint8_t* out) {
  const int32_t taps = e.last - e.first + 1;
  if (taps == 2) return ColumnTwoRows(rows[0], rows[1], e.weights[0], e.weights[1], row_bytes, bytes, out);
  const __m128 half = _mm_set1_ps(float(kOne / 2));
  const __m128i keep = bytes == 4 ? _mm_set1_epi32(0x00FFFFFF) : _mm_set1_epi32(-1);
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  if (taps == 1 && e.weights[0] == int32_t(kOne)) {
    // A whole tap: the sums' top bits are the bytes themselves.
    for (; i + 16 <= row_bytes; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0] + i)), keep));
  }
  for (; i + 16 <= row_bytes; i += 16) {
    __m128 sums[4] = {half, half, half, half};
    for (int32_t k = 0; k < taps; ++k) {
      const __m128 w = _mm_set1_ps(float(e.weights[k]));
      const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
      const __m128i lo = _mm_unpacklo_epi8(in, zero), hi = _mm_unpackhi_epi8(in, zero);
      sums[0] = _mm_add_ps(sums[0], _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), w));
      sums[1] = _mm_add_ps(sums[1], _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), w));
      sums[2] = _mm_add_ps(sums[2], _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), w));
      sums[3] = _mm_add_ps(sums[3], _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), w));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_and_si128(BytesOf(sums[0], sums[1], sums[2], sums[3]), keep));
  }
  for (; i < row_bytes; ++i) {
    uint32_t sum = kOne / 2;
    if (bytes == 4 && i % 4 == 3) {
      out[i] = 0;
      continue;
    }
    for (int32_t k = 0; k < taps; ++k) sum += uint32_t(e.weights[k]) * rows[k][i];
    out[i] = uint8_t(std::min<uint32_t>(sum, 255u * kOne) >> 16);
  }
}

void PassColumnsOpaque(const PixelView& in, int32_t columns, const OutputView& out_view, const WeightTable& table) {
  std::vector<const uint8_t*> rows(size_t(table.taps));
  for (int32_t y = 0; y < table.count; ++y) {
    const ResampleWeight& e = table.entries[y];
    for (int32_t k = e.first; k <= e.last; ++k) rows[size_t(k - e.first)] = in.Row(k);
    ColumnOpaqueRow(rows.data(), e, size_t(columns) * size_t(in.bytes), in.bytes, out_view.row0 + y * out_view.row_step);
  }
}

void PassRows(const PixelView& in, int32_t lines, const OutputView& out_view, const WeightTable& table,
              bool transparent) {
  if (!transparent) return PassRowsOpaque(in, lines, out_view, table);
  for (int32_t y = 0; y < lines; ++y) {
    const uint8_t* src = in.Row(y);
    const uint8_t* alpha = in.AlphaRow(y);
    uint8_t* out = out_view.row0 + y * out_view.row_step;
    for (int32_t x = 0; x < table.count; ++x, out += out_view.bytes) {
      const ResampleWeight& e = table.entries[x];
      uint32_t sum[3] = {kOne / 2, kOne / 2, kOne / 2}, clear = 0, opaque = 0;
      const uint8_t* p = src + int64_t(e.first) * in.bytes;
      for (int32_t k = e.first; k <= e.last; ++k, p += in.bytes) {
        const uint32_t w = uint32_t(e.weights[k - e.first]);
        if (transparent && in.Transparent(p, alpha, k)) {
          clear += w;
          continue;
        }
        sum[0] += w * p[0];
        sum[1] += w * p[1];
        sum[2] += w * p[2];
        opaque += w;
      }
      Finish(out, out_view.bytes, sum, clear, opaque, in.key);
    }
  }
}

// Row by row over the output so that source rows are read in order.
void PassColumns(const PixelView& in, int32_t columns, const OutputView& out_view, const WeightTable& table,
                 bool transparent) {
  if (!transparent && in.bytes == out_view.bytes) return PassColumnsOpaque(in, columns, out_view, table);
  const size_t n = size_t(columns);
  std::vector<uint32_t> sum(n * 3), clear(transparent ? n : 0, 0), opaque(transparent ? n : 0, 0);
  for (int32_t y = 0; y < table.count; ++y) {
    const ResampleWeight& e = table.entries[y];
    std::fill(sum.begin(), sum.end(), kOne / 2);
    std::fill(clear.begin(), clear.end(), 0);
    std::fill(opaque.begin(), opaque.end(), 0);
    for (int32_t k = e.first; k <= e.last; ++k) {
      const uint32_t w = uint32_t(e.weights[k - e.first]);
      const uint8_t* p = in.Row(k);
      uint32_t* s = sum.data();
      if (!transparent) {
        for (size_t x = 0; x < n; ++x, p += in.bytes, s += 3) {
          s[0] += w * p[0];
          s[1] += w * p[1];
          s[2] += w * p[2];
        }
        continue;
      }
      const uint8_t* alpha = in.AlphaRow(k);
      for (size_t x = 0; x < n; ++x, p += in.bytes, s += 3) {
        if (in.Transparent(p, alpha, int64_t(x))) {
          clear[x] += w;
          continue;
        }
        s[0] += w * p[0];
        s[1] += w * p[1];
        s[2] += w * p[2];
        opaque[x] += w;
      }
    }
    uint8_t* out = out_view.row0 + y * out_view.row_step;
    for (size_t x = 0; x < n; ++x, out += out_view.bytes)
      Finish(out, out_view.bytes, &sum[x * 3], transparent ? clear[x] : 0, transparent ? opaque[x] : 0, in.key);
  }
}

bool ResamplesInPlace(const SurfaceState& s) { return s.depth == 24 || s.depth == 32; }

// One pass along x (rows) or y (columns) from the source rectangle onto the
// destination from ox, oy (not negative). 24- and 32-bit pixels are read and
// written in place; other depths go through 24-bit copies.
int32_t Resample(cSurfaceImplementation* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                 cSurfaceImplementation* dest, int32_t ox, int32_t oy, int32_t out_length, bool vertical,
                 int32_t transparent, uint32_t key) {
  if (!source || !dest || out_length < 1 || !InsideSource(*source, sx, sy, sw, sh)) return 0;
  const int32_t ow = vertical ? sw : out_length, oh = vertical ? out_length : sh;
  if (int64_t(ox) + ow > dest->width || int64_t(oy) + oh > dest->height) return 0;
  const int32_t in_length = vertical ? sh : sw;
  const WeightTable table = BuildResampleWeights(out_length, in_length, double(out_length) / in_length);
  if (!table.entries) return 0;

  SurfacePtr converted;
  cSurfaceImplementation* from = source;
  int32_t fx = sx, fy = sy;
  if (!ResamplesInPlace(*source)) {
    converted = Make24(sw, sh);
    if (!converted || !source->Blit(converted.get(), 0, 0, sx, sy, sw, sh, 0, 0, 0, 0)) return 0;
    from = converted.get();
    fx = fy = 0;
  }
  SurfacePtr result;
  cSurfaceImplementation* to = dest;
  if (!ResamplesInPlace(*dest)) {
    result = Make24(ow, oh);
    if (!result) return 0;
    to = result.get();
  }
  if (!source->Lock()) return 0;
  if (!dest->Lock()) {
    source->Unlock();
    return 0;
  }
  PixelView in{from->PixelAt(fx, fy), from->rowStep, from->bytesPerPixel, nullptr, 0,
               {uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)}};
  if (source->alphaRow0) {
    in.alpha_row0 = source->AlphaAt(sx, sy);
    in.alpha_step = source->alphaRowStep;
  }
  const OutputView out{result ? to->PixelAt(0, 0) : to->PixelAt(ox, oy), to->rowStep, to->bytesPerPixel};
  if (vertical)
    PassColumns(in, sw, out, table, transparent != 0);
  else
    PassRows(in, sh, out, table, transparent != 0);
  dest->Unlock();
  source->Unlock();
  if (result) result->Blit(dest, ox, oy, 0, 0, ow, oh, 0, 0, 0, 0);
  return 1;
}

}  // namespace

void StretchNearest(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                    int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
  StretchRows<false>(dst, dx, dy, src, sx, sy, dw, dh, sw, sh);
}

void StretchNearestClipped(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx,
                           int32_t sy, int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
  StretchRows<true>(dst, dx, dy, src, sx, sy, dw, dh, sw, sh);
}

WeightTable AllocWeightTable(int32_t count, int32_t taps) {
  WeightTable table;
  if (count < 1 || taps < 1) return table;
  const uint64_t weights = uint64_t(count) * uint64_t(taps);
  if (weights > (uint64_t(1) << 40)) return table;
  const uint64_t bytes = uint64_t(count) * sizeof(ResampleWeight) + weights * sizeof(int32_t);
  table.block.reset(new (std::nothrow) unsigned char[bytes]);
  if (!table.block) return table;
  table.entries = reinterpret_cast<ResampleWeight*>(table.block.get());
  auto* arrays = reinterpret_cast<int32_t*>(table.block.get() + uint64_t(count) * sizeof(ResampleWeight));
  for (int32_t j = 0; j < count; ++j) new (&table.entries[j]) ResampleWeight{arrays + uint64_t(j) * taps, 0, -1};
  table.count = count;
  table.taps = taps;
  return table;
}

WeightTable BuildResampleWeights(int32_t n, int32_t m, double scale) {
  if (n < 1 || m < 1 || !(scale > 0)) return {};
  double support = 1, kernel_scale = 1;
  if (scale < 1) {
    support = 1 / scale;
    kernel_scale = scale;
  }
  const double taps = std::ceil(support) * 2 + 1;
  if (taps > INT32_MAX) return {};
  WeightTable table = AllocWeightTable(n, int32_t(taps));
  if (!table.entries) return table;
  std::vector<double> raw(size_t(table.taps));
  for (int32_t j = 0; j < n; ++j) {
    const double d = j / scale;
    int64_t first = std::max<int64_t>(int64_t(std::floor(d - support)), 0);
    int64_t last = std::min<int64_t>(int64_t(std::ceil(d + support)), m - 1);
    while (last - first + 1 > table.taps) {
      if (first >= m)
        --last;
      else
        ++first;
    }
    const int64_t base = first;
    for (int64_t k = first; k <= last; ++k) {
      const double h = std::abs((d - double(k)) * kernel_scale);
      const double near = h < 1 ? 1 - h : 0;
      raw[size_t(k - base)] = (near * near * 2 + near) / 3 * kernel_scale;
    }
    while (first <= last && raw[size_t(first - base)] == 0) ++first;
    while (last >= first && raw[size_t(last - base)] == 0) --last;
    double sum = 0;
    for (int64_t k = first; k <= last; ++k) sum += raw[size_t(k - base)];
    ResampleWeight& entry = table.entries[j];
    int32_t* out = const_cast<int32_t*>(entry.weights);
    for (int64_t k = first; k <= last; ++k) {
      const double w = sum > 0 ? raw[size_t(k - base)] / sum : raw[size_t(k - base)];
      out[k - first] = int32_t(w * kOne);
    }
    entry.first = int32_t(first);
    entry.last = int32_t(last);
  }
  return table;
}

int32_t ResampleRows(cSurfaceImplementation* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                     cSurfaceImplementation* dest, int32_t dw, int32_t transparent, uint32_t key) {
  return Resample(source, sx, sy, sw, sh, dest, 0, 0, dw, false, transparent, key);
}

int32_t ResampleColumns(cSurfaceImplementation* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                        cSurfaceImplementation* dest, int32_t dh, int32_t transparent, uint32_t key) {
  return Resample(source, sx, sy, sw, sh, dest, 0, 0, dh, true, transparent, key);
}

namespace {

// Both passes of opaque pixels of one size at once: the rows the column
// pass weighs are resampled along x into a ring as they are first needed,
// so no intermediate surface is made. The same sums as pass by pass.
int32_t ResampleBothOpaque(cSurfaceImplementation* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                           cSurfaceImplementation* dest, int32_t ox, int32_t oy, int32_t dw, int32_t dh) {
  const WeightTable across = BuildResampleWeights(dw, sw, double(dw) / sw);
  const WeightTable down = BuildResampleWeights(dh, sh, double(dh) / sh);
  if (!across.entries || !down.entries) return 0;
  const int32_t bytes = source->bytesPerPixel;
  const size_t row_bytes = size_t(dw) * size_t(bytes);
  const size_t ring_rows = size_t(down.taps);
  std::vector<uint8_t> ring;
  std::vector<int32_t> ring_source(ring_rows, -1);  // the source row each ring row holds
  std::vector<const uint8_t*> rows(ring_rows);
  try {
    ring.resize(ring_rows * row_bytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!source->Lock()) return 0;
  if (!dest->Lock()) {
    source->Unlock();
    return 0;
  }
  const PixelView in{source->PixelAt(sx, sy), source->rowStep, bytes, nullptr, 0, {}};
  const TwoTapRow pairs = TwoTapRowOf(across, sw);
  for (int32_t y = 0; y < down.count; ++y) {
    const ResampleWeight& e = down.entries[y];
    for (int32_t k = e.first; k <= e.last; ++k) {
      const size_t slot = size_t(k) % ring_rows;
      uint8_t* row = ring.data() + slot * row_bytes;
      if (ring_source[slot] != k) {
        const PixelView line{in.Row(k), 0, bytes, nullptr, 0, {}};
        if (pairs.start.empty())
          PassRowsOpaque(line, 1, OutputView{row, 0, bytes}, across);
        else if (bytes == 4)
          TwoTapRowPass<4>(line.row0, row, pairs);
        else
          TwoTapRowPass<3>(line.row0, row, pairs);
        ring_source[slot] = k;
      }
      rows[size_t(k - e.first)] = row;
    }
    ColumnOpaqueRow(rows.data(), e, row_bytes, bytes, dest->PixelAt(ox, oy + y));
  }
  dest->Unlock();
  source->Unlock();
  return 1;
}

// Both passes onto the destination from ox, oy (not negative).
int32_t StretchResampledAt(cSurfaceImplementation* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                           cSurfaceImplementation* dest, int32_t ox, int32_t oy, int32_t dw, int32_t dh,
                           int32_t transparent, uint32_t key) {
  if (!source || !dest || dw < 1 || dh < 1 || !InsideSource(*source, sx, sy, sw, sh)) return 0;
  if (int64_t(ox) + dw > dest->width || int64_t(oy) + dh > dest->height) return 0;
  if (sw == dw && sh == dh) return source->Blit(dest, ox, oy, sx, sy, sw, sh, 0, 0, 0, 0);
  if (sw == dw) return Resample(source, sx, sy, sw, sh, dest, ox, oy, dh, true, transparent, key);
  if (sh == dh) return Resample(source, sx, sy, sw, sh, dest, ox, oy, dw, false, transparent, key);
  if (!transparent && ResamplesInPlace(*source) && ResamplesInPlace(*dest) &&
      source->bytesPerPixel == dest->bytesPerPixel)
    return ResampleBothOpaque(source, sx, sy, sw, sh, dest, ox, oy, dw, dh);
  SurfacePtr rows(source->Create(dw, sh));
  if (!rows || !ResampleRows(source, sx, sy, sw, sh, rows.get(), dw, transparent, key)) return 0;
  return Resample(rows.get(), 0, 0, dw, sh, dest, ox, oy, dh, true, transparent, key);
}

}  // namespace

int32_t StretchResampled(cSurfaceImplementation* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                         cSurfaceImplementation* dest, int32_t dw, int32_t dh, int32_t transparent, uint32_t key) {
  return StretchResampledAt(source, sx, sy, sw, sh, dest, 0, 0, dw, dh, transparent, key);
}

int32_t cSurfaceImplementation::Stretch(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                                        int32_t sx, int32_t sy, int32_t sw, int32_t sh, uintptr_t mode_word,
                                        uintptr_t effect_word, uintptr_t parameter, uint32_t flags) {
  const int32_t mode = int32_t(mode_word), effect = int32_t(effect_word);
  const uint32_t blit_flags = flags & kStretchAlpha ? kBlitCopyAlpha : 0;
  if (dw == sw && dh == sh) return Blit(dest, dx, dy, sx, sy, sw, sh, mode, effect, parameter, blit_flags);
  if (mode >= 2 || (effect & 0xFFF) >= 14 || !dest || dest->IsWindowDC() || !InsideSource(*this, sx, sy, sw, sh))
    return 0;
  const int64_t left = std::max<int64_t>(dx, dest->clipLeft), top = std::max<int64_t>(dy, dest->clipTop);
  const int64_t right = std::min<int64_t>(int64_t(dx) + dw, dest->clipRight);
  const int64_t bottom = std::min<int64_t>(int64_t(dy) + dh, dest->clipBottom);
  if (right <= left || bottom <= top) return 0;
  const bool cut = left != dx || top != dy || right != int64_t(dx) + dw || bottom != int64_t(dy) + dh;
  if (dest->DriverHook91())
    return dest->StretchHook(this, dx, dy, dw, dh, sx, sy, sw, sh, mode_word, effect_word, parameter, flags);
  const DecodedEffect decoded = DecodeEffect(effect, parameter);
  if (!decoded.draws) return 1;
  const int32_t visible_w = int32_t(right - left), visible_h = int32_t(bottom - top);

  const bool resample = flags & (kResample | kResampleTransparent);
  if (!resample && (depth != dest->depth || mode != 0 || decoded.effect != 0)) {
    // Stretch the visible part at this depth, then let Blit apply the rest.
    SurfacePtr visible(Create(visible_w, visible_h));
    if (!visible) return 0;
    visible->FillRectColor(0, 0, visible_w, visible_h, transparentColor);
    Stretch(visible.get(), int32_t(dx - left), int32_t(dy - top), dw, dh, sx, sy, sw, sh, 0, 0, 0,
            mode == 1 || (flags & kStretchAlpha) ? kStretchAlpha : 0);
    visible->Blit(dest, int32_t(left), int32_t(top), 0, 0, visible_w, visible_h, mode, decoded.effect,
                  decoded.parameter, blit_flags);
    return 1;
  }

  if (!Lock()) return 0;
  if (!dest->Lock()) {
    Unlock();
    return 0;
  }
  int32_t result = 1;
  const int32_t transparent = (flags & kResampleTransparent) || alphaRow0 ? 1 : 0;
  // When the last blit would only copy, the passes write the destination itself.
  const bool resample_in_place = resample && mode == 0 && decoded.effect == 0 && !blit_flags && !cut &&
                                 dest != this && dest->depth == depth && (depth == 24 || depth == 32) &&
                                 !dest->DriverHook89() && !dest->HasCustomPixels();
  if (resample_in_place) {
    StretchResampledAt(this, sx, sy, sw, sh, dest, dx, dy, dw, dh, transparent, transparentColor);
  } else if (resample) {
    const int32_t rw = std::max(dw, 1), rh = std::max(dh, 1);
    SurfacePtr resampled(Create(rw, rh));
    if (!resampled) {
      result = 0;
    } else {
      StretchResampled(this, sx, sy, sw, sh, resampled.get(), rw, rh, transparent, transparentColor);
      if (alphaRow0 && (mode == 1 || (flags & kStretchAlpha)) && resampled->CreateAlphaBuffer()) {
        cAlphaBufferSurface from(alphaRow0, width, height, alphaRowStep);
        cAlphaBufferSurface to(resampled->alphaRow0, rw, rh, resampled->alphaRowStep);
        from.Stretch(&to, 0, 0, rw, rh, sx, sy, sw, sh, 0, 0, 0, kResample);
      }
      resampled->Blit(dest, dx, dy, 0, 0, rw, rh, mode, decoded.effect, decoded.parameter, blit_flags);
    }
  } else {
    const auto nearest = cut ? StretchNearestClipped : StretchNearest;
    nearest(dest, dx, dy, this, sx, sy, dw, dh, sw, sh);
    if ((flags & kStretchAlpha) && alphaRow0 && (dest->alphaRow0 || dest->CreateAlphaBuffer())) {
      cAlphaBufferSurface from(alphaRow0, width, height, alphaRowStep);
      cAlphaBufferSurface to(dest->alphaRow0, dest->width, dest->height, dest->alphaRowStep);
      to.clipLeft = dest->clipLeft;
      to.clipTop = dest->clipTop;
      to.clipRight = dest->clipRight;
      to.clipBottom = dest->clipBottom;
      nearest(&to, dx, dy, &from, sx, sy, dw, dh, sw, sh);
    }
  }
  dest->Unlock();
  Unlock();
  return result;
}
