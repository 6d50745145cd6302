// Rotation by any angle (nearest pixel or bilinear), quarter turns, mirrors in
// place, and the bounding box of a rotated rectangle. The alpha plane turns
// and flips with the pixels.
#include "runtime/surface/SurfaceRotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "runtime/raster/FloatToInt.h"
#include "runtime/surface/AlphaBufferSurface.h"
#include "runtime/surface/WideLanes.h"

namespace {

constexpr double kPi = 3.141592653589;
constexpr uint32_t kBlitCopyAlpha = 2;

// A colour value in the surface's pixel form; 32 bits get 0 in the fourth byte.
uint32_t NativeOf(cSurfaceImplementation& s, uint32_t colour) {
  const uint32_t r = colour & 0xFF, g = colour >> 8 & 0xFF, b = colour >> 16 & 0xFF;
  switch (s.depthClass) {
    case 0: return uint32_t(s.GetNearestIndex(colour)) & 0xFF;
    case 1: return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case 2: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    default: return r << 16 | g << 8 | b;
  }
}

uint32_t LoadNative(const SurfaceState& s, int32_t x, int32_t y) {
  uint32_t v = 0;
  std::memcpy(&v, s.PixelAt(x, y), size_t(s.bytesPerPixel));
  return v;
}

void StoreNative(SurfaceState& s, int32_t x, int32_t y, uint32_t v) {
  std::memcpy(s.PixelAt(x, y), &v, size_t(s.bytesPerPixel));
}

// A colour value into a pixel; at 32 bits the fourth byte keeps its value.
void StoreColour(cSurfaceImplementation& s, int32_t x, int32_t y, uint32_t colour) {
  if (s.depthClass == 4) {
    uint8_t* p = s.PixelAt(x, y);
    p[0] = uint8_t(colour >> 16);
    p[1] = uint8_t(colour >> 8);
    p[2] = uint8_t(colour);
    return;
  }
  StoreNative(s, x, y, NativeOf(s, colour));
}

// The view of a surface's alpha plane as an 8-bit surface.
cAlphaBufferSurface AlphaView(cSurfaceImplementation& s) {
  return cAlphaBufferSurface(s.alphaRow0, s.width, s.height, s.alphaRowStep);
}

// True when the destination has an alpha plane afterwards (made when missing).
bool EnsureAlphaPlane(cSurfaceImplementation& s) { return s.alphaRow0 || s.CreateAlphaBuffer(); }

bool LockBoth(cSurfaceImplementation* src, cSurfaceImplementation* dst) {
  if (!src->Lock()) return false;
  if (dst->Lock()) return true;
  src->Unlock();
  return false;
}

// Round to nearest, ties to even, for values far inside any surface; the
// rest (and NaN) through the library call.
inline float RoundEven(float v) {
  constexpr float kMagic = 12582912.0f;  // 1.5 * 2^23
  if (v > -4194304.0f && v < 4194304.0f) return (v + kMagic) - kMagic;
  return std::nearbyint(v);
}

struct RotationFrame {
  float c, s, xs0, ys0;
};

RotationFrame FrameOf(const SurfaceState& src, const SurfaceState& dst, float c, float s) {
  return {c, s, float(src.width) / 2 - float(dst.width) / 2 * c + float(dst.height) / 2 * s,
          float(src.height) / 2 - float(dst.width) / 2 * s - float(dst.height) / 2 * c};
}

// Destination rows go in strips walked column by column, so that
// neighbouring rows read the source while its lines are still cached: four
// rows with four lanes (eight measured slower on a 4 KB pitch), eight with
// eight lanes. Row starts advance by (-s, c), points by (c, s) along a row;
// every row adds its steps in the same order whatever the walk. A surface
// turned onto itself goes row by row.
constexpr int32_t kStrip = 4;      // NearestFullStrip takes four rows
constexpr int32_t kWideStrip = 8;  // NearestWideStrip takes eight

struct Strip {
  int32_t y0, rows;  // first row, rows in the strip (1 to kWideStrip)
  alignas(32) float px[kWideStrip], py[kWideStrip];  // the points of column 0; unused lanes 0
  uint8_t* out[kWideStrip];
};

// Calls walk(strip) for every strip of the destination, strips of `height`
// rows (one for a surface turned onto itself).
template <typename Walk>
void ForEachStrip(const SurfaceState& src, SurfaceState& dst, const RotationFrame& f, int32_t height, Walk walk) {
  if (src.row0 == dst.row0) height = 1;
  float row_x = f.xs0, row_y = f.ys0;
  Strip strip{};
  for (strip.y0 = 0; strip.y0 < dst.height; strip.y0 += height) {
    strip.rows = std::min(height, dst.height - strip.y0);
    for (int32_t r = 0; r < kWideStrip; ++r) {
      strip.px[r] = strip.py[r] = 0;
      strip.out[r] = nullptr;
    }
    for (int32_t r = 0; r < strip.rows; ++r, row_x -= f.s, row_y += f.c) {
      strip.px[r] = row_x;
      strip.py[r] = row_y;
      strip.out[r] = dst.PixelAt(0, strip.y0 + r);
    }
    walk(strip);
  }
}

// Calls visit(row, x, y, sx, sy) for every destination pixel with its source point.
template <typename Visit>
void ForEachPoint(const SurfaceState& src, SurfaceState& dst, const RotationFrame& f, Visit visit) {
  ForEachStrip(src, dst, f, kStrip, [&](Strip& strip) {
    for (int32_t x = 0; x < dst.width; ++x)
      for (int32_t r = 0; r < strip.rows; ++r) {
        visit(strip.out[r], x, strip.y0 + r, strip.px[r], strip.py[r]);
        strip.px[r] += f.c;
        strip.py[r] += f.s;
      }
  });
}

// Points in the fast range: both coordinates below 2^22 in size (also no NaN).
inline bool AllFast(__m128 vx, __m128 vy) {
  const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), limit = _mm_set1_ps(4194304.0f);
  const __m128 fast =
      _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(vx, abs_mask), limit), _mm_cmplt_ps(_mm_and_ps(vy, abs_mask), limit));
  return _mm_movemask_ps(fast) == 0xF;
}

// Whether every point of a row from p by width - 1 steps lies in the fast
// range: its line from the first to the last point stays inside it by more
// than a quarter per step (the most the additions can stray while it does).
inline bool RowFast(float p, float step, int32_t width) {
  const double steps = double(width) - 1, margin = 0.25 * double(width) + 2;
  const double first = std::abs(double(p)), last = std::abs(double(p) + steps * double(step));
  return std::max(first, last) + margin < 4194304.0;
}

inline bool StripFast(const Strip& strip, const RotationFrame& f, int32_t width) {
  for (int32_t r = 0; r < strip.rows; ++r)
    if (!RowFast(strip.px[r], f.c, width) || !RowFast(strip.py[r], f.s, width)) return false;
  return true;
}

// A strip of up to four rows as four lanes: the same additions as the scalar
// walk in every lane. Runs of columns whose points all lie in the fast range
// go to columns(strip, x0, x1, vx, vy) with the points of column x0; the
// other points through visit(row, x, y, sx, sy) point by point.
template <typename Columns, typename Visit>
void StripColumns(const Strip& strip, const RotationFrame& f, int32_t width, Columns& columns, Visit& visit) {
  const __m128 c = _mm_set1_ps(f.c), s = _mm_set1_ps(f.s);
  __m128 vx = _mm_load_ps(strip.px), vy = _mm_load_ps(strip.py);
  if (StripFast(strip, f, width)) return columns(strip, 0, width, vx, vy);
  for (int32_t x = 0; x < width; ++x, vx = _mm_add_ps(vx, c), vy = _mm_add_ps(vy, s)) {
    if (AllFast(vx, vy)) {
      columns(strip, x, x + 1, vx, vy);
      continue;
    }
    alignas(16) float lx[4], ly[4];
    _mm_store_ps(lx, vx);
    _mm_store_ps(ly, vy);
    for (int32_t r = 0; r < strip.rows; ++r) visit(strip.out[r], x, strip.y0 + r, lx[r], ly[r]);
  }
}

// Every strip of four rows through StripColumns; a surface turned onto
// itself point by point.
template <typename Columns, typename Visit>
void ForEachColumn(const SurfaceState& src, SurfaceState& dst, const RotationFrame& f, Columns columns, Visit visit) {
  if (src.row0 == dst.row0) return ForEachPoint(src, dst, f, visit);
  ForEachStrip(src, dst, f, kStrip, [&](Strip& strip) { StripColumns(strip, f, dst.width, columns, visit); });
}

// Calls column(x, vx, vy) for the columns x0 to x1, stepping the points.
template <typename Column>
inline void StepColumns(const RotationFrame& f, int32_t x0, int32_t x1, __m128 vx, __m128 vy, Column column) {
  const __m128 c = _mm_set1_ps(f.c), s = _mm_set1_ps(f.s);
  for (int32_t x = x0; x < x1; ++x, vx = _mm_add_ps(vx, c), vy = _mm_add_ps(vy, s)) column(x, vx, vy);
}

// The columns [first, last) of x0 to x1 outside which no lane of a strip can
// round into the source (w x h), from the lanes' points at x0: each addition
// strays from the exact line by at most half a unit in the last place of the
// largest value on the way.
void PossibleColumns(__m128 vx, __m128 vy, const RotationFrame& f, double w, double h, int32_t x0, int32_t x1,
                     int32_t& first, int32_t& last) {
  alignas(16) float px[4], py[4];
  _mm_store_ps(px, vx);
  _mm_store_ps(py, vy);
  const double steps = double(x1 - x0);
  // Steps k (from x0) where p + k * step can round to 0 .. limit - 1; false when none.
  auto range = [&](double p, double step, double limit, double& a, double& b) {
    const double far = std::max(std::abs(p), std::abs(p + steps * step)) + 1;
    const double margin = 1 + steps * std::ldexp(1.0, std::ilogb(far) - 23);
    const double low = -0.5 - margin, high = limit - 0.5 + margin;
    if (step == 0) {
      a = -steps, b = 2 * steps;
      return p >= low && p <= high;
    }
    a = (low - p) / step, b = (high - p) / step;
    if (a > b) std::swap(a, b);
    return true;
  };
  double lo = INFINITY, hi = -INFINITY;
  for (int32_t r = 0; r < kStrip; ++r) {
    double ax, bx, ay, by;
    if (!range(px[r], f.c, w, ax, bx) || !range(py[r], f.s, h, ay, by)) continue;
    const double a = std::max(ax, ay), b = std::min(bx, by);
    if (a > b) continue;
    lo = std::min(lo, a), hi = std::max(hi, b);
  }
  if (lo > hi) {
    first = last = x0;
    return;
  }
  first = int32_t(std::clamp(double(x0) + std::floor(lo) - 1, double(x0), double(x1)));
  last = int32_t(std::clamp(double(x0) + std::ceil(hi) + 2, double(first), double(x1)));
}

// Columns between a fetch of a source line and its use (measured: 32 and 64
// were slower at 1024 x 1024).
constexpr int32_t kAhead = 48;

// Four destination rows of fast columns with the pixel offsets through
// 16-bit products (src_pitch in pixels): everything the loop reads stays in
// registers (a store through a byte pointer would make the compiler reload
// whatever it can reach in memory).
template <int kBytes>
void NearestFullStrip(const uint8_t* src_row0, int32_t src_pitch, float src_width, float src_height,
                      uint32_t fill_native, uint8_t* o0, uint8_t* o1, uint8_t* o2, uint8_t* o3,
                      const RotationFrame& f, int32_t x0, int32_t x1, __m128 vx, __m128 vy) {
  const __m128 magic = _mm_set1_ps(12582912.0f), zero = _mm_setzero_ps();
  const __m128 width = _mm_set1_ps(src_width), height = _mm_set1_ps(src_height);
  const __m128i pitch_pairs = _mm_set1_epi32(int32_t(uint32_t(uint16_t(src_pitch)) << 16 | 1));
  auto load = [](const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, kBytes);
    return v;
  };
  auto store = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, kBytes); };
  // Columns no lane can reach get the fill without a look; their points
  // are still stepped one by one to reach the others.
  int32_t first = x0, last = x1;
  if (x1 - x0 >= 16) {
    PossibleColumns(vx, vy, f, double(src_width), double(src_height), x0, x1, first, last);
    for (uint8_t* o : {o0, o1, o2, o3}) {
      for (int32_t x = x0; x < first; ++x) store(o + size_t(x) * kBytes, fill_native);
      for (int32_t x = last; x < x1; ++x) store(o + size_t(x) * kBytes, fill_native);
    }
    const __m128 c = _mm_set1_ps(f.c), s = _mm_set1_ps(f.s);
    for (int32_t x = x0; x < first; ++x) vx = _mm_add_ps(vx, c), vy = _mm_add_ps(vy, s);
  }
  // The last row of a strip meets the source lines first: the pixel about
  // kAhead columns on from its point is fetched while the columns before it
  // are copied.
  const int64_t ahead = std::lrint(f.s * kAhead) * int64_t(src_pitch) + std::lrint(f.c * kAhead);
  StepColumns(f, first, last, vx, vy, [&](int32_t x, __m128 px, __m128 py) __attribute__((always_inline)) {
    const __m128 rx = _mm_sub_ps(_mm_add_ps(px, magic), magic), ry = _mm_sub_ps(_mm_add_ps(py, magic), magic);
    const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(rx, zero), _mm_cmpge_ps(ry, zero)),
                                     _mm_and_ps(_mm_cmplt_ps(rx, width), _mm_cmplt_ps(ry, height)));
    const int mask = _mm_movemask_ps(inside);
    const size_t at = size_t(x) * kBytes;
    if (mask == 0) {  // all four outside: no source to read
      store(o0 + at, fill_native), store(o1 + at, fill_native);
      store(o2 + at, fill_native), store(o3 + at, fill_native);
      return;
    }
    // Column and row as one pair of 16-bit numbers per lane, weighed (1, pitch).
    const __m128i ix = _mm_cvttps_epi32(rx), iy = _mm_cvttps_epi32(ry);
    const __m128i pairs = _mm_or_si128(_mm_and_si128(ix, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(iy, 16));
    const __m128i pixels = _mm_madd_epi16(pairs, pitch_pairs);
    const int64_t low = _mm_cvtsi128_si64(pixels), high = _mm_cvtsi128_si64(_mm_unpackhi_epi64(pixels, pixels));
    // Past the source the address is of no use but harmless: a prefetch never faults.
    _mm_prefetch(reinterpret_cast<const char*>(uintptr_t(src_row0) + uintptr_t(((high >> 32) + ahead) * kBytes)),
                 _MM_HINT_T0);
    auto source = [&](int64_t pixel, int r) {
      return mask >> r & 1 ? load(src_row0 + int64_t(int32_t(pixel)) * kBytes) : fill_native;
    };
    if (mask == 0xF) {
      store(o0 + at, load(src_row0 + int64_t(int32_t(low)) * kBytes));
      store(o1 + at, load(src_row0 + (low >> 32) * kBytes));
      store(o2 + at, load(src_row0 + int64_t(int32_t(high)) * kBytes));
      store(o3 + at, load(src_row0 + (high >> 32) * kBytes));
      return;
    }
    store(o0 + at, source(low, 0)), store(o1 + at, source(low >> 32, 1));
    store(o2 + at, source(high, 2)), store(o3 + at, source(high >> 32, 3));
  });
}

constexpr int32_t kWideAhead = 96;  // columns between a prefetch and its use

// Eight destination rows of 32-bit pixels in eight lanes of 256 bits: each
// column's eight source pixels in one gather, eight columns at a time turned
// into eight row stores. Lanes are rounded by the conversion (to nearest,
// ties to even, as RoundEven in the fast range) and weighed (1, pitch) as
// in NearestFullStrip. Every row of the strip lies in the fast range.
__attribute__((target("avx2"))) void NearestWideStrip(const uint8_t* src_row0, int32_t src_pitch, int32_t src_width,
                                                      int32_t src_height, uint32_t fill_native, const Strip& strip,
                                                      const RotationFrame& f, int32_t width) {
  uint32_t* out[kWideStrip];
  for (int32_t r = 0; r < kWideStrip; ++r) out[r] = reinterpret_cast<uint32_t*>(strip.out[r]);
  // Columns no lane can reach get the fill without a look.
  int32_t first = 0, last = width;
  if (width >= 16) {
    int32_t first_low, last_low, first_high, last_high;
    PossibleColumns(_mm_load_ps(strip.px), _mm_load_ps(strip.py), f, double(src_width), double(src_height), 0,
                    width, first_low, last_low);
    PossibleColumns(_mm_load_ps(strip.px + 4), _mm_load_ps(strip.py + 4), f, double(src_width), double(src_height),
                    0, width, first_high, last_high);
    if (first_low == last_low) first_low = width, last_low = 0;
    if (first_high == last_high) first_high = width, last_high = 0;
    first = std::min(first_low, first_high), last = std::max(last_low, last_high);
    if (first >= last) first = last = width;
    for (uint32_t* o : out) {
      std::fill(o, o + first, fill_native);
      std::fill(o + last, o + width, fill_native);
    }
  }
  const __m256 c = _mm256_set1_ps(f.c), s = _mm256_set1_ps(f.s);
  __m256 vx = _mm256_load_ps(strip.px), vy = _mm256_load_ps(strip.py);
  for (int32_t x = 0; x < first; ++x) vx = _mm256_add_ps(vx, c), vy = _mm256_add_ps(vy, s);
  const __m256i w = _mm256_set1_epi32(src_width), h = _mm256_set1_epi32(src_height);
  const __m256i fill = _mm256_set1_epi32(int32_t(fill_native)), low_half = _mm256_set1_epi32(0xFFFF);
  const __m256i pitch_pairs = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(src_pitch)) << 16 | 1));
  const int32_t* const base = reinterpret_cast<const int32_t*>(src_row0);
  // The last row's pixel about kWideAhead columns on is fetched ahead, as in
  // NearestFullStrip.
  const int64_t ahead = std::lrint(f.s * kWideAhead) * int64_t(src_pitch) + std::lrint(f.c * kWideAhead);
  // The eight source pixels of the next column, its points stepped on.
  auto column = [&](bool fetch) __attribute__((target("avx2"), always_inline)) {
    const __m256i ix = _mm256_cvtps_epi32(vx), iy = _mm256_cvtps_epi32(vy);
    const __m256i inside = _mm256_andnot_si256(_mm256_srai_epi32(_mm256_or_si256(ix, iy), 31),
                                               _mm256_and_si256(_mm256_cmpgt_epi32(w, ix), _mm256_cmpgt_epi32(h, iy)));
    const __m256i pixels = _mm256_madd_epi16(
        _mm256_or_si256(_mm256_and_si256(ix, low_half), _mm256_slli_epi32(iy, 16)), pitch_pairs);
    vx = _mm256_add_ps(vx, c), vy = _mm256_add_ps(vy, s);
    // Past the source the address is of no use but harmless: a prefetch never faults.
    if (fetch)
      _mm_prefetch(reinterpret_cast<const char*>(
                       uintptr_t(src_row0) + uintptr_t((int64_t(_mm256_extract_epi32(pixels, 7)) + ahead) * 4)),
                   _MM_HINT_T0);
    if (_mm256_testz_si256(inside, inside)) return fill;
    return _mm256_mask_i32gather_epi32(fill, base, pixels, inside, 4);
  };
  int32_t x = first;
  for (; x + 8 <= last; x += 8) {
    __m256i g[8];
    for (int32_t j = 0; j < 8; ++j) g[j] = column(j % 2 == 0);
    // Eight columns of eight rows into eight rows of eight columns.
    const __m256i t0 = _mm256_unpacklo_epi32(g[0], g[1]), t1 = _mm256_unpackhi_epi32(g[0], g[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(g[2], g[3]), t3 = _mm256_unpackhi_epi32(g[2], g[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(g[4], g[5]), t5 = _mm256_unpackhi_epi32(g[4], g[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(g[6], g[7]), t7 = _mm256_unpackhi_epi32(g[6], g[7]);
    const __m256i u[8] = {_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2),
                          _mm256_unpacklo_epi64(t1, t3), _mm256_unpackhi_epi64(t1, t3),
                          _mm256_unpacklo_epi64(t4, t6), _mm256_unpackhi_epi64(t4, t6),
                          _mm256_unpacklo_epi64(t5, t7), _mm256_unpackhi_epi64(t5, t7)};
    for (int32_t r = 0; r < 4; ++r) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[r] + x), _mm256_permute2x128_si256(u[r], u[r + 4], 0x20));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[r + 4] + x),
                          _mm256_permute2x128_si256(u[r], u[r + 4], 0x31));
    }
  }
  for (; x < last; ++x) {
    alignas(32) uint32_t lanes[kWideStrip];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), column(false));
    for (int32_t r = 0; r < kWideStrip; ++r) out[r][x] = lanes[r];
  }
}

bool WideLanes() {
  static const bool available = WideLanesActive() != 0;
  return available;
}

template <int kBytes>
void RotateNearest(const SurfaceState& src, SurfaceState& dst, const RotationFrame& f, uint32_t fill_native) {
  const float width = float(src.width), height = float(src.height);
  const uint8_t* const src_row0 = src.row0;
  const int64_t src_step = src.rowStep;
  const uint8_t* const fill = reinterpret_cast<const uint8_t*>(&fill_native);
  auto nearest = [&](uint8_t* row, int32_t x, int32_t, float px, float py) {
    uint8_t* out = row + size_t(x) * kBytes;
    const float rx = RoundEven(px), ry = RoundEven(py);
    if (rx >= 0 && ry >= 0 && rx < width && ry < height)
      std::memcpy(out, src_row0 + int64_t(ry) * src_step + int64_t(rx) * kBytes, kBytes);
    else
      std::memcpy(out, &fill_native, kBytes);
  };
  // Offsets through 16-bit products when every inside point and the pitch
  // in pixels fit them.
  const bool small_pitch = src.width <= 32768 && src.height <= 32768 && src_step % kBytes == 0 &&
                           src_step / kBytes >= -32768 && src_step / kBytes <= 32767;
  // RoundEven's magic-number rounding in four lanes.
  const __m128 magic = _mm_set1_ps(12582912.0f), zero = _mm_setzero_ps();
  const __m128 w = _mm_set1_ps(width), h = _mm_set1_ps(height);
  // Any strip, point by point from the rounded lanes.
  auto column = [&](const Strip& strip, int32_t x, __m128 vx, __m128 vy) {
    const __m128 rx = _mm_sub_ps(_mm_add_ps(vx, magic), magic), ry = _mm_sub_ps(_mm_add_ps(vy, magic), magic);
    const int mask = _mm_movemask_ps(_mm_and_ps(_mm_and_ps(_mm_cmpge_ps(rx, zero), _mm_cmpge_ps(ry, zero)),
                                                _mm_and_ps(_mm_cmplt_ps(rx, w), _mm_cmplt_ps(ry, h))));
    alignas(16) int32_t lx[4], ly[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lx), _mm_cvttps_epi32(rx));
    _mm_store_si128(reinterpret_cast<__m128i*>(ly), _mm_cvttps_epi32(ry));
    for (int32_t r = 0; r < strip.rows; ++r)
      std::memcpy(strip.out[r] + size_t(x) * kBytes,
                  mask >> r & 1 ? src_row0 + int64_t(ly[r]) * src_step + int64_t(lx[r]) * kBytes : fill, kBytes);
  };
  auto columns = [&](const Strip& strip, int32_t x0, int32_t x1, __m128 vx, __m128 vy) {
    if (small_pitch && strip.rows == kStrip)
      return NearestFullStrip<kBytes>(src_row0, int32_t(src_step / kBytes), width, height, fill_native,
                                      strip.out[0], strip.out[1], strip.out[2], strip.out[3], f, x0, x1, vx, vy);
    StepColumns(f, x0, x1, vx, vy, [&](int32_t x, __m128 px, __m128 py) { column(strip, x, px, py); });
  };
  if constexpr (kBytes == 4) {
    if (small_pitch && src.row0 != dst.row0 && WideLanes()) {
      // Full strips of eight rows in the fast range take the eight lanes;
      // the rest go as strips of four.
      return ForEachStrip(src, dst, f, kWideStrip, [&](const Strip& strip) {
        if (strip.rows == kWideStrip && StripFast(strip, f, dst.width))
          return NearestWideStrip(src_row0, int32_t(src_step / kBytes), src.width, src.height, fill_native, strip,
                                  f, dst.width);
        for (int32_t y = 0; y < strip.rows; y += kStrip) {
          Strip part{};
          part.y0 = strip.y0 + y;
          part.rows = std::min(kStrip, strip.rows - y);
          for (int32_t r = 0; r < part.rows; ++r) {
            part.px[r] = strip.px[y + r], part.py[r] = strip.py[y + r];
            part.out[r] = strip.out[y + r];
          }
          StripColumns(part, f, dst.width, columns, nearest);
        }
      });
    }
  }
  ForEachColumn(src, dst, f, columns, nearest);
}

// The three colour bytes of four neighbours weighed in one register: per
// channel the sum p00 w00 + p10 w10 + p01 w01 + p11 w11 + 0.5 in that order,
// truncated and held to 0-255.
// Channels in the low lanes; the fourth lane is never stored.
inline uint32_t Bilinear(__m128 p00, __m128 p10, __m128 p01, __m128 p11, float fx, float fy) {
  const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
  __m128 v = _mm_mul_ps(p00, _mm_set1_ps(w00));
  v = _mm_add_ps(v, _mm_mul_ps(p10, _mm_set1_ps(w10)));
  v = _mm_add_ps(v, _mm_mul_ps(p01, _mm_set1_ps(w01)));
  v = _mm_add_ps(v, _mm_mul_ps(p11, _mm_set1_ps(w11)));
  const __m128i ints = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
  const __m128i words = _mm_packs_epi32(ints, ints);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) & 0xFFFFFF;
}

inline __m128 ChannelsOf(uint32_t p) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(p & 0xFFFFFF)), zero), zero));
}

inline uint32_t Bilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, float fx, float fy) {
  return Bilinear(ChannelsOf(p00), ChannelsOf(p10), ChannelsOf(p01), ChannelsOf(p11), fx, fy);
}

// Two neighbouring 32-bit pixels from one load, as channels.
inline void PairOf(const uint8_t* p, __m128& left, __m128& right) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
  left = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
  right = _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero));
}

// Bilinear at 24 and 32 bits on the stored bytes; other depths through
// colour values (kBytes 0).
template <int kBytes>
void RotateFiltered(cSurfaceImplementation& src, cSurfaceImplementation& dst, const RotationFrame& f,
                    uint32_t fill_native, bool keyed) {
  const uint32_t key_mask = src.bytesPerPixel == 4 ? 0xFFFFFFFF : (uint32_t(1) << (8 * src.bytesPerPixel)) - 1;
  const int32_t width = src.width, height = src.height;
  const uint8_t* const src_row0 = src.row0;
  const int64_t src_step = src.rowStep;
  constexpr int64_t kStored = kBytes == 0 ? 1 : kBytes;  // kBytes 0 never reads through these
  auto stored = [&](int32_t x, int32_t y) {
    uint32_t v = 0;
    std::memcpy(&v, src_row0 + int64_t(y) * src_step + int64_t(x) * kStored, size_t(kStored));
    return v;
  };
  auto colour_at = [&](int32_t x, int32_t y) -> uint32_t {
    if constexpr (kBytes == 3 || kBytes == 4) return stored(x, y) & 0xFFFFFF;
    else return src.GetPixelColorUnchecked(x, y);
  };
  auto is_key = [&](int32_t x, int32_t y) { return (LoadNative(src, x, y) & key_mask) == fill_native; };
  // One destination pixel from its source point split into whole and fraction.
  auto point = [&](uint8_t* row, int32_t x, int32_t y, int32_t ix, int32_t iy, float fx, float fy,
                   bool inside) __attribute__((always_inline)) {
    uint8_t* out = row + size_t(x) * kStored;
    if (!inside || (keyed && is_key(ix, iy))) {
      if constexpr (kBytes == 3 || kBytes == 4)
        std::memcpy(out, &fill_native, kBytes);
      else
        StoreNative(dst, x, y, fill_native);
      return;
    }
    const bool right = ix + 1 < width, below = iy + 1 < height;
    uint32_t colour;
    if (kBytes == 4 && !keyed && right && below) {
      // All four neighbours there: two rows of two pixels.
      const uint8_t* p = src_row0 + int64_t(iy) * src_step + int64_t(ix) * kStored;
      __m128 p00, p10, p01, p11;
      PairOf(p, p00, p10);
      PairOf(p + src_step, p01, p11);
      colour = Bilinear(p00, p10, p01, p11, fx, fy);
    } else {
      const uint32_t p00 = colour_at(ix, iy);
      auto neighbour = [&](bool there, int32_t nx, int32_t ny) {
        if (!there || (keyed && is_key(nx, ny))) return p00;
        return colour_at(nx, ny);
      };
      colour = Bilinear(p00, neighbour(right, ix + 1, iy), neighbour(below, ix, iy + 1),
                        neighbour(right && below, ix + 1, iy + 1), fx, fy);
    }
    if constexpr (kBytes == 4) {
      uint32_t v;  // the fourth byte stays
      std::memcpy(&v, out, 4);
      v = (v & 0xFF000000) | colour;
      std::memcpy(out, &v, 4);
    } else if constexpr (kBytes == 3) {
      const uint16_t low = uint16_t(colour);
      std::memcpy(out, &low, 2);
      out[2] = uint8_t(colour >> 16);
    } else {
      StoreColour(dst, x, y, colour);
    }
  };
  auto visit = [&](uint8_t* row, int32_t x, int32_t y, float px, float py) {
    const int32_t ix = TruncateToInt32(px), iy = TruncateToInt32(py);
    point(row, x, y, ix, iy, px - float(ix), py - float(iy), px >= 0 && py >= 0 && ix < width && iy < height);
  };
  // In the fast range the truncation is the plain one.
  const __m128 zero = _mm_setzero_ps();
  const __m128i w = _mm_set1_epi32(width), h = _mm_set1_epi32(height);
  auto column = [&](const Strip& strip, int32_t x, __m128 vx, __m128 vy) __attribute__((always_inline)) {
    const __m128i ix = _mm_cvttps_epi32(vx), iy = _mm_cvttps_epi32(vy);
    const __m128 inside = _mm_and_ps(
        _mm_and_ps(_mm_cmpge_ps(vx, zero), _mm_cmpge_ps(vy, zero)),
        _mm_castsi128_ps(_mm_and_si128(_mm_cmplt_epi32(ix, w), _mm_cmplt_epi32(iy, h))));
    const int mask = _mm_movemask_ps(inside);
    alignas(16) int32_t lx[4], ly[4];
    alignas(16) float fx[4], fy[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lx), ix);
    _mm_store_si128(reinterpret_cast<__m128i*>(ly), iy);
    _mm_store_ps(fx, _mm_sub_ps(vx, _mm_cvtepi32_ps(ix)));
    _mm_store_ps(fy, _mm_sub_ps(vy, _mm_cvtepi32_ps(iy)));
    for (int32_t r = 0; r < strip.rows; ++r)
      point(strip.out[r], x, strip.y0 + r, lx[r], ly[r], fx[r], fy[r], mask >> r & 1);
  };
  auto columns = [&](const Strip& strip, int32_t x0, int32_t x1, __m128 vx, __m128 vy) {
    StepColumns(f, x0, x1, vx, vy, [&](int32_t x, __m128 px, __m128 py) { column(strip, x, px, py); });
  };
  ForEachColumn(src, dst, f, columns, visit);
}

void RotatePixels(cSurfaceImplementation& src, cSurfaceImplementation& dst, float c, float s, bool antialias,
                  uint32_t fill, bool key_flag) {
  const RotationFrame frame = FrameOf(src, dst, c, s);
  const uint32_t fill_native = NativeOf(dst, fill);
  const bool keyed = key_flag && !src.alphaRow0;
  if (!antialias) {
    switch (src.bytesPerPixel) {
      case 1: return RotateNearest<1>(src, dst, frame, fill_native);
      case 2: return RotateNearest<2>(src, dst, frame, fill_native);
      case 3: return RotateNearest<3>(src, dst, frame, fill_native);
      default: return RotateNearest<4>(src, dst, frame, fill_native);
    }
  }
  switch (src.bytesPerPixel) {
    case 3: return RotateFiltered<3>(src, dst, frame, fill_native, keyed);
    case 4: return RotateFiltered<4>(src, dst, frame, fill_native, keyed);
    default: return RotateFiltered<0>(src, dst, frame, fill_native, keyed);
  }
}

// The angle convention: exactly 90 and 270 are exact quarter turns.
void SineCosine(float angle, float& c, float& s) {
  if (angle == 90.0f) {
    c = 0, s = 1;
  } else if (angle == 270.0f) {
    c = 0, s = -1;
  } else {
    c = float(std::cos(double(angle) * kPi / 180));
    s = float(std::sin(double(angle) * kPi / 180));
  }
}

template <bool kClockwise>
void TurnPixels(const SurfaceState& src, SurfaceState& dst) {
  const size_t bytes = size_t(src.bytesPerPixel);
  for (int32_t y = 0; y < src.height; ++y) {
    const uint8_t* p = src.PixelAt(0, y);
    for (int32_t x = 0; x < src.width; ++x, p += bytes) {
      uint8_t* q = kClockwise ? dst.PixelAt(dst.width - 1 - y, x) : dst.PixelAt(y, dst.height - 1 - x);
      std::memcpy(q, p, bytes);
    }
  }
}

// The rectangle inside the surface and its clip rectangle; false when none.
bool MirrorRect(const cSurfaceImplementation& s, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  if (x >= s.width || int64_t(x) + w <= 0 || y >= s.height || int64_t(y) + h <= 0) return false;
  const int64_t left = std::max<int64_t>(x, s.clipLeft), top = std::max<int64_t>(y, s.clipTop);
  const int64_t right = std::min<int64_t>(int64_t(x) + w, s.clipRight);
  const int64_t bottom = std::min<int64_t>(int64_t(y) + h, s.clipBottom);
  if (right <= left || bottom <= top) return false;
  x = int32_t(left);
  y = int32_t(top);
  w = int32_t(right - left);
  h = int32_t(bottom - top);
  return true;
}

void SwapRows(uint8_t* a, uint8_t* b, size_t bytes) {
  uint8_t chunk[16];
  for (; bytes >= sizeof chunk; bytes -= sizeof chunk, a += sizeof chunk, b += sizeof chunk) {
    std::memcpy(chunk, a, sizeof chunk);
    std::memcpy(a, b, sizeof chunk);
    std::memcpy(b, chunk, sizeof chunk);
  }
  for (; bytes; --bytes) std::swap(*a++, *b++);
}

}  // namespace

int32_t cSurfaceImplementation::Rotate(cSurfaceImplementation* dest, float angle, int32_t antialias, uint32_t fill,
                                       int32_t key_flag) {
  if (angle == 0.0f || angle == 180.0f) {
    const int32_t copied = Blit(dest, 0, 0, 0, 0, width, height, 0, 0, 0, kBlitCopyAlpha);
    if (copied && angle == 180.0f) {
      dest->MirrorX(0, 0, width, height);
      dest->MirrorY(0, 0, width, height);
    }
    return copied;
  }
  if (!dest || dest->IsWindowDC() || depth != dest->depth || !LockBoth(this, dest)) return 0;
  float c = 0, s = 0;
  SineCosine(angle, c, s);
  RotatePixels(*this, *dest, c, s, antialias != 0, fill, key_flag != 0);
  dest->Unlock();
  Unlock();
  if (alphaRow0 && EnsureAlphaPlane(*dest)) {
    cAlphaBufferSurface from = AlphaView(*this), to = AlphaView(*dest);
    from.Rotate(&to, angle, antialias, 0, 0);
  }
  return 1;
}

int32_t cSurfaceImplementation::Rotate90(cSurfaceImplementation* dest, int32_t clockwise) {
  if (!dest || dest->IsWindowDC() || depth != dest->depth) return 0;
  // A destination too small for the turned picture would be written past its end.
  if (dest->width < height || dest->height < width) return 0;
  if (!LockBoth(this, dest)) return 0;
  if (clockwise)
    TurnPixels<true>(*this, *dest);
  else
    TurnPixels<false>(*this, *dest);
  dest->Unlock();
  Unlock();
  if (alphaRow0 && EnsureAlphaPlane(*dest)) {
    cAlphaBufferSurface from = AlphaView(*this), to = AlphaView(*dest);
    from.Rotate90(&to, clockwise);
  }
  return 1;
}

int32_t cSurfaceImplementation::MirrorX(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!MirrorRect(*this, x, y, w, h)) return 0;
  if (w <= 1) return 1;
  if (!Lock()) return 0;
  rasterRow->MirrorLines(this, x, y, rowStep, w, h);
  if (alphaRow0) {
    cAlphaBufferSurface alpha = AlphaView(*this);
    alpha.MirrorX(x, y, w, h);
  }
  Unlock();
  return 1;
}

int32_t cSurfaceImplementation::MirrorY(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!MirrorRect(*this, x, y, w, h)) return 0;
  if (h <= 1) return 1;
  if (!Lock()) return 0;
  const size_t bytes = size_t(w) * size_t(bytesPerPixel);
  for (int32_t i = 0; i < h / 2; ++i) SwapRows(PixelAt(x, y + i), PixelAt(x, y + h - 1 - i), bytes);
  if (alphaRow0) {
    cAlphaBufferSurface alpha = AlphaView(*this);
    alpha.MirrorY(x, y, w, h);
  }
  Unlock();
  return 1;
}

platform::RECT* GetRotatedRect(platform::RECT* rect, platform::POINT* hot_spot, platform::POINT* point, float angle) {
  double c, s;
  if (angle == 90.0f) {
    c = 0, s = 1;
  } else if (angle == 270.0f) {
    c = 0, s = -1;
  } else if (angle == 180.0f) {
    c = -1, s = 0;
  } else {
    c = std::cos(double(angle) * kPi / 180);
    s = std::sin(double(angle) * kPi / 180);
  }
  const double w = rect->right, h = rect->bottom;
  const double hx = hot_spot ? hot_spot->x : 0, hy = hot_spot ? hot_spot->y : 0;
  const double corners[4][2] = {{-hx, -hy}, {w - hx, -hy}, {w - hx, h - hy}, {-hx, h - hy}};
  int64_t min_x = INT64_MAX, max_x = INT64_MIN, min_y = INT64_MAX, max_y = INT64_MIN;
  for (const auto& corner : corners) {
    const int64_t tx = TruncateToInt32(corner[0] * c + corner[1] * s);
    const int64_t ty = TruncateToInt32(-corner[0] * s + corner[1] * c);
    min_x = std::min(min_x, tx);
    max_x = std::max(max_x, tx);
    min_y = std::min(min_y, ty);
    max_y = std::max(max_y, ty);
  }
  auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  rect->right = clamp32(max_x - min_x);
  rect->bottom = clamp32(max_y - min_y);
  if (point) {
    const double px = point->x - hx, py = point->y - hy;
    point->x = clamp32(int64_t(TruncateToInt32(px * c + py * s)) - min_x);
    point->y = clamp32(int64_t(TruncateToInt32(py * c - px * s)) - min_y);
  }
  if (hot_spot) {
    hot_spot->x = clamp32(-min_x);
    hot_spot->y = clamp32(-min_y);
  }
  return rect;
}
