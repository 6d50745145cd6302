// Run-length transparency: each line is pairs (transparent count, opaque
// count) of bytes, with the opaque pixels stored raw in a second stream.
// Counts above 255 are split so that no byte overflows. The drawing routines
// trust the block (RleBlockValid checks blocks from outside).
#include "runtime/raster/RunLength.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

#include "runtime/raster/RasterRoutines.h"
#include "runtime/raster/RleBlockCheck.h"

namespace {

template <int kBytes>
uint32_t LoadPixel(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, kBytes);
  return v;
}

// Walks the image as the encoding does; Out counts (runs/pixels null) or writes.
template <int kBytes>
void Encode(const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step, uint32_t transparent_native,
            uint8_t* runs, uint8_t* pixel_out, uint64_t* run_bytes, uint64_t* pixel_bytes) {
  const uint32_t key = kBytes == 4 ? transparent_native : transparent_native & ((1u << (8 * kBytes)) - 1);
  uint64_t r = 0, p = 0;
  auto put = [&](uint32_t byte) {
    if (runs) runs[r] = uint8_t(byte);
    ++r;
  };
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* line = pixels + int64_t(y) * line_step;
    int64_t x = 0;
    while (x < w) {
      int64_t t = 0;
      while (x + t < w && LoadPixel<kBytes>(line + (x + t) * kBytes) == key) ++t;
      x += t;
      for (; t >= 256; t -= 255) {
        put(0xFF);
        put(0x00);
      }
      put(uint32_t(t));
      int64_t o = 0;
      while (x + o < w && LoadPixel<kBytes>(line + (x + o) * kBytes) != key) ++o;
      if (pixel_out) std::memcpy(pixel_out + p, line + x * kBytes, size_t(o) * kBytes);
      p += uint64_t(o) * kBytes;
      x += o;
      for (; o >= 256; o -= 255) {
        put(0xFF);
        put(0x00);
      }
      put(uint32_t(o));
    }
  }
  *run_bytes = r;
  *pixel_bytes = p;
}

template <int kBytes>
void RleSize(uint32_t* header_out, const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step,
             uint32_t transparent_native) {
  uint64_t r = 0, p = 0;
  Encode<kBytes>(pixels, w, h, line_step, transparent_native, nullptr, nullptr, &r, &p);
  const uint64_t total = 4 + 8 * uint64_t(h) + r + p;
  // A block past 32-bit offsets is not made: the caller keeps the pixels plain.
  if (total > UINT32_MAX) {
    header_out[0] = header_out[1] = header_out[2] = 0;
    return;
  }
  header_out[0] = uint32_t(total);
  header_out[1] = uint32_t(8 * uint64_t(h));
  header_out[2] = uint32_t(8 * uint64_t(h) + r);
}

template <int kBytes>
void RleCompress(uint8_t* block, const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step,
                 uint32_t transparent_native) {
  uint32_t run_start, pixel_start;
  std::memcpy(&run_start, block + 4, 4);
  std::memcpy(&pixel_start, block + 8, 4);
  uint8_t* const base = block + 4;
  uint32_t run_at = run_start, pixel_at = pixel_start;
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(base + 8 * int64_t(y), &run_at, 4);
    std::memcpy(base + 8 * int64_t(y) + 4, &pixel_at, 4);
    uint64_t r = 0, p = 0;
    Encode<kBytes>(pixels + int64_t(y) * line_step, w, 1, line_step, transparent_native, base + run_at,
                   base + pixel_at, &r, &p);
    run_at += uint32_t(r);
    pixel_at += uint32_t(p);
  }
}

enum Mode { kTransparent, kTransparentFx, kOpaque, kOpaqueFx };

// Copies n bytes, 16 <= n <= 16 * kMoves, in kMoves 16-byte moves whose
// offsets are clamped to n - 16: no branch on the length.
template <int kMoves>
inline void CopyMoves(uint8_t* d, const uint8_t* s, size_t n) {
  __m128i v[kMoves];
  size_t at[kMoves];
  for (int k = 0; k < kMoves; ++k) {
    at[k] = std::min<size_t>(16 * k, n - 16);
    v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at[k]));
  }
  for (int k = 0; k < kMoves; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at[k]), v[k]);
}

// Copies n bytes, sizeof(T) <= n <= 2 * sizeof(T), in two moves that may overlap.
template <typename T>
inline void CopyTwoMoves(uint8_t* d, const uint8_t* s, size_t n) {
  T a, b;
  std::memcpy(&a, s, sizeof(T));
  std::memcpy(&b, s + n - sizeof(T), sizeof(T));
  std::memcpy(d, &a, sizeof(T));
  std::memcpy(d + n - sizeof(T), &b, sizeof(T));
}

// Copies the 64 bytes at offset at: four loads, then four stores.
inline void Copy64(uint8_t* d, const uint8_t* s, size_t at) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at + 16));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at + 32));
  const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at + 48));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at + 16), b);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at + 32), c);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at + 48), e);
}

// Copies n >= 16 bytes in 16-byte moves, the last one ending at n; with
// kWide four at a time while 64 bytes are left (a branch that short runs of
// random lengths cannot afford).
template <bool kWide>
inline void CopyLoop(uint8_t* d, const uint8_t* s, size_t n) {
  auto move = [&](size_t at) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)));
  };
  size_t i = 0;
  if (kWide)
    for (; i + 64 <= n; i += 64) Copy64(d, s, i);
  for (; i + 16 < n; i += 16) move(i);
  move(n - 16);
}

// Copies 64 <= n <= 128 bytes in two blocks of 64, the second ending at n.
inline void CopyTwoBlocks(uint8_t* d, const uint8_t* s, size_t n) {
  Copy64(d, s, 0);
  Copy64(d, s, n - 64);
}

// Long runs out of line: the loops that inline CopyRun stay small.
[[gnu::noinline]] void CopyLong(uint8_t* d, const uint8_t* s, size_t n) { CopyLoop<true>(d, s, n); }

// Copies n >= 1 bytes (whole pixels) between two buffers. Runs are mostly
// short, of every length: up to 64 bytes the copy takes no call and few
// branches, and at 4 bytes per pixel up to 128 two blocks of moves (blocks
// for longer runs, which overlap more, measured slower where the
// destination is far larger than the caches). Longer runs take a loop of
// moves, measured quicker than a memcpy call on sprite runs (runs of 255
// pixels or more in blits of whole lines go through JoinedCopies).
template <int kBytes>
inline void CopyRun(uint8_t* d, const uint8_t* s, size_t n) {
  if (n >= 16) {
    if (n <= 64)
      CopyMoves<4>(d, s, n);
    else if (kBytes == 4 && n <= 128)
      CopyTwoBlocks(d, s, n);
    else if (n <= 256)
      CopyLoop<false>(d, s, n);
    else
      CopyLong(d, s, n);
  } else if (n >= 8) {
    CopyTwoMoves<uint64_t>(d, s, n);
  } else if (n >= 4) {
    CopyTwoMoves<uint32_t>(d, s, n);
  } else {
    const uint8_t a = s[0], b = s[n / 2], c = s[n - 1];
    d[0] = a;
    d[n / 2] = b;
    d[n - 1] = c;
  }
}

// Writes the key into count pixels: at 1, 2 and 4 bytes sixteen bytes of it
// at a time, the last move ending at the run's end.
template <int kBytes>
void FillKey(uint8_t* d, int64_t count, uint32_t key) {
  const size_t n = size_t(count) * kBytes;
  if (kBytes == 3 || n < 16) {
    for (int64_t i = 0; i < count; ++i, d += kBytes) std::memcpy(d, &key, kBytes);
    return;
  }
  const __m128i v = kBytes == 1 ? _mm_set1_epi8(char(key)) : kBytes == 2 ? _mm_set1_epi16(short(key))
                                                                          : _mm_set1_epi32(int(key));
  for (size_t i = 0; i + 16 < n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), v);
}

// Long copies that go on where the last one ended, in both the pixels and
// the destination (a line's last run and the next line's first, with no gap
// between destination lines), are made as one: fewer, longer copies keep
// the memory streams going. Capped, so a copy stays far below the sizes
// that change how the processor's copy routines write.
class JoinedCopies {
 public:
  static constexpr size_t kMost = 64 * 1024;

  ~JoinedCopies() { Flush(); }

  void Add(uint8_t* d, const uint8_t* s, size_t n) {
    if (n_ && d == d_ + n_ && s == s_ + n_ && n_ + n <= kMost) {
      n_ += n;
      return;
    }
    Flush();
    d_ = d, s_ = s, n_ = n;
  }

  void Flush() {
    if (n_) std::memcpy(d_, s_, n_);
    n_ = 0;
  }

 private:
  uint8_t* d_ = nullptr;
  const uint8_t* s_ = nullptr;
  size_t n_ = 0;
};

// The plain blits of whole lines (the rectangle spans the image's width):
// no clipping of runs, each line's runs found through the line table.
template <int kBytes, bool kFillKey>
void RleBlitWholeLines(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sy, int32_t w,
                       int32_t h) {
  const uint8_t* const base = src->row0 + 4;
  const uint32_t key = src->transparentNative;
  uint8_t* dst_line = dst->PixelAt(dx, dy);
  JoinedCopies joined;
  for (int32_t j = 0; j < h; ++j, dst_line += dst->rowStep) {
    uint32_t run_offset, pixel_offset;
    std::memcpy(&run_offset, base + 8 * (int64_t(sy) + j), 4);
    std::memcpy(&pixel_offset, base + 8 * (int64_t(sy) + j) + 4, 4);
    const uint8_t* runs = base + run_offset;
    const uint8_t* pixels = base + pixel_offset;
    uint8_t* d = dst_line;
    int64_t left = w;  // pixels of the line not yet passed
    while (left > 0) {
      const int64_t t = runs[0];
      int64_t o = runs[1];
      runs += 2;
      if (kFillKey) FillKey<kBytes>(d, t, key);
      d += t * kBytes;
      left -= t;
      // A run split at 255 goes on in the pairs (0, n) that follow: one copy
      // for all of it, at 32 bits perhaps joined to the next (at 8 and 16
      // bits, whose pictures stay in the nearer caches, measured slower).
      // Other runs pay one comparison.
      if (o == 255) {
        while (o < left && runs[0] == 0) {
          o += runs[1];
          runs += 2;
        }
        if constexpr (kBytes == 4) {
          joined.Add(d, pixels, size_t(o) * kBytes);
          d += o * kBytes;
          pixels += o * kBytes;
          left -= o;
          continue;
        }
      }
      if (o) {
        CopyRun<kBytes>(d, pixels, size_t(o) * kBytes);
        d += o * kBytes;
        pixels += o * kBytes;
      }
      left -= o;
    }
  }
}

template <int kBytes, int kMode>
void RleBlit(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy, int32_t w,
             int32_t h, int32_t effect, uint32_t parameter) {
  constexpr bool kFx = kMode == kTransparentFx || kMode == kOpaqueFx;
  constexpr bool kFillKey = kMode == kOpaque || kMode == kOpaqueFx;
  const bool plain = !kFx || effect < 1 || effect > kEffectCount || effect == 7;  // 7 draws as a plain blit
  if (plain && sx == 0 && w == src->width) {
    RleBlitWholeLines<kBytes, kFillKey>(dst, dx, dy, src, sy, w, h);
    return;
  }
  const uint8_t* const base = src->row0 + 4;
  uint32_t run_offset, pixel_offset;
  std::memcpy(&run_offset, base + 8 * int64_t(sy), 4);
  std::memcpy(&pixel_offset, base + 8 * int64_t(sy) + 4, 4);
  const uint8_t* runs = base + run_offset;
  const uint8_t* pixels = base + pixel_offset;

  EffectContext context{};
  EffectRunFn run = nullptr;
  EffectConstRunFn const_run = nullptr;
  if (!plain) {
    const EffectTables& tables = EffectTablesFor(src->depthClass, (dst->flags & kFlagMmx) != 0, src->depth);
    context.parameter = parameter;
    context.srcTransparentColor = src->transparentColor;
    context.srcTransparentNative = src->transparentNative;
    tables.Setup[effect - 1](&context);
    run = tables.Run[effect - 1];
    const_run = tables.ConstRun[effect - 1];
  }
  const uint32_t key = src->transparentNative;
  const int64_t left = sx, right = int64_t(sx) + w, image_width = src->width;
  for (int32_t j = 0; j < h; ++j) {
    uint8_t* const line = dst->PixelAt(dx, dy + j);
    int64_t x = 0;
    while (x < image_width) {
      const int64_t t = runs[0], o = runs[1];
      runs += 2;
      if (kFillKey) {
        const int64_t a = std::max(x, left), b = std::min(x + t, right);
        if (a < b) {
          uint8_t* d = line + (a - left) * kBytes;
          if (plain) {
            FillKey<kBytes>(d, b - a, key);
          } else {
            const_run(&context, d, int32_t(b - a));
          }
        }
      }
      x += t;
      const int64_t a = std::max(x, left), b = std::min(x + o, right);
      if (a < b) {
        uint8_t* d = line + (a - left) * kBytes;
        const uint8_t* s = pixels + (a - x) * kBytes;
        if (plain)
          CopyRun<kBytes>(d, s, size_t(b - a) * kBytes);
        else
          run(&context, s, d, int32_t(b - a));
      }
      pixels += o * kBytes;
      x += o;
    }
  }
}

template <int kBytes, int kMode>
void RleBlitPlain(SurfaceState* dst, int32_t dx, int32_t dy, const SurfaceState* src, int32_t sx, int32_t sy,
                  int32_t w, int32_t h) {
  RleBlit<kBytes, kMode>(dst, dx, dy, src, sx, sy, w, h, 0, 0);
}

template <int kBytes>
constexpr RleRasterRow kRleRow = {
    nullptr,
    nullptr,
    nullptr,
    RleBlitPlain<kBytes, kTransparent>,
    RleBlit<kBytes, kTransparentFx>,
    RleBlitPlain<kBytes, kOpaque>,
    RleBlit<kBytes, kOpaqueFx>,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

#define KORVEX_RLE_SIZE(n)                                                                                   \
  void RleSize##n(uint32_t* header_out, const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step,         \
                  uint32_t key) {                                                                               \
    RleSize<n>(header_out, pixels, w, h, line_step, key);                                                        \
  }                                                                                                             \
  void RleCompress##n(uint8_t* block, const uint8_t* pixels, int32_t w, int32_t h, int32_t line_step,           \
                      uint32_t key) {                                                                           \
    RleCompress<n>(block, pixels, w, h, line_step, key);                                                         \
  }
KORVEX_RLE_SIZE(1)
KORVEX_RLE_SIZE(2)
KORVEX_RLE_SIZE(3)
KORVEX_RLE_SIZE(4)
#undef KORVEX_RLE_SIZE

const RleRasterRow& RleRowForSize(int32_t bytes_per_pixel) {
  switch (bytes_per_pixel) {
    case 1: return kRleRow<1>;
    case 2: return kRleRow<2>;
    case 3: return kRleRow<3>;
    default: return kRleRow<4>;
  }
}

bool RleBlockValid(const uint8_t* block, size_t size, int32_t w, int32_t h, int32_t b) {
  if (!block || w < 1 || h < 1 || b < 1 || b > 4 || size < 4) return false;
  uint32_t total;
  std::memcpy(&total, block, 4);
  if (total > size) return false;
  // Offsets count from byte 4; the line table comes first.
  const uint64_t end = uint64_t(total) - 4;
  const uint64_t table = 8 * uint64_t(h);
  if (total < 4 || table > end) return false;
  const uint8_t* const base = block + 4;
  uint32_t pixel_start;
  std::memcpy(&pixel_start, base + 4, 4);
  if (pixel_start < table || pixel_start > end) return false;
  uint64_t run_at = table, pixel_at = pixel_start;
  for (int64_t y = 0; y < h; ++y) {
    uint32_t run_offset, pixel_offset;
    std::memcpy(&run_offset, base + 8 * y, 4);
    std::memcpy(&pixel_offset, base + 8 * y + 4, 4);
    if (run_offset != run_at || pixel_offset != pixel_at) return false;
    int64_t covered = 0, opaque = 0;
    while (covered < w) {
      if (run_at + 2 > pixel_start) return false;
      covered += base[run_at] + base[run_at + 1];
      opaque += base[run_at + 1];
      run_at += 2;
    }
    if (covered != w) return false;
    pixel_at += uint64_t(opaque) * uint64_t(b);
    if (pixel_at > end) return false;
  }
  return run_at == pixel_start && pixel_at == end;
}
