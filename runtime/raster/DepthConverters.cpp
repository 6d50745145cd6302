// Line converters between the five pixel forms, and the ConvertTo slot that
// runs them line by line. Packed 15/16-bit results keep black apart from
// near-black: only a zero source gives 0, any other source that packs to 0
// gives 1.
#include "runtime/raster/DepthConverters.h"

#include <cstring>

#include <emmintrin.h>

#include "runtime/raster/PackedPixels.h"
#include "runtime/raster/PaletteAccess.h"
#include "runtime/raster/RasterRoutines.h"

namespace {

enum Form { k8, k15, k16, k24, k32, kFormCount };
constexpr int32_t kBytesOf[kFormCount] = {1, 2, 2, 3, 4};


uint32_t EntryColour(const platform::PALETTEENTRY* entries, uint32_t index) {
  if (!entries) return index | index << 8 | index << 16;  // no palette at all: grey
  const platform::PALETTEENTRY& e = entries[index];
  return e.peRed | uint32_t(e.peGreen) << 8 | uint32_t(e.peBlue) << 16;
}

struct LineContext {
  korvex::SharedPalette* palette;
  const platform::PALETTEENTRY* entries;
};

template <int kFrom, int kTo>
uint32_t ConvertPixel(uint32_t v, const LineContext& context) {
  uint32_t c;  // the source's colour, 0x00BBGGRR
  switch (kFrom) {
    case k8: c = EntryColour(context.entries, v); break;
    case k15: c = Unpack15(v); break;
    case k16: c = Unpack16(v); break;
    default: c = SwapRedBlue(v); break;
  }
  // A black source: the colour for palette and 24-bit sources, the word otherwise.
  const bool zero = kFrom == k8 || kFrom == k24 ? c == 0 : v == 0;
  switch (kTo) {
    case k8:
      if ((kFrom == k15 || kFrom == k16) && v == 0) return 0;
      return uint32_t(palette_access::NearestIndex(context.palette, c, 0));
    case k15: {
      const uint32_t p = Pack15(c);
      return zero ? 0 : p ? p : 1;
    }
    case k16: {
      if (kFrom == k15) return (v << 1 & 0xFFC0) | (v & 0x1F);
      const uint32_t p = Pack16(c);
      return zero ? 0 : p ? p : 1;
    }
    default: return SwapRedBlue(c);
  }
}

template <int kFrom, int kTo>
void ConvertLine(const uint8_t* src, uint8_t* dst, int32_t n, const korvex::SharedPalette* palette) {
  LineContext context{const_cast<korvex::SharedPalette*>(palette), nullptr};
  if (!context.palette) context.palette = palette_access::Grey();
  context.entries = palette_access::Entries(context.palette);
  for (int32_t i = 0; i < n; ++i, src += kBytesOf[kFrom], dst += kBytesOf[kTo]) {
    uint32_t v = 0;
    std::memcpy(&v, src, kBytesOf[kFrom]);
    const uint32_t out = ConvertPixel<kFrom, kTo>(v, context);
    std::memcpy(dst, &out, kBytesOf[kTo]);
  }
}

// 32 bits into 15 or 16, eight pixels a step: each word packed from its
// colour bytes, 1 where that packs to 0 unless the whole word is 0.
template <int kTo>
void Convert32ToPacked(const uint8_t* src, uint8_t* dst, int32_t n, const korvex::SharedPalette* palette) {
  constexpr bool k565 = kTo == k16;
  const __m128i blue = _mm_set1_epi32(0x1F), green = _mm_set1_epi32(k565 ? 0x7E0 : 0x3E0);
  const __m128i red = _mm_set1_epi32(k565 ? 0xF800 : 0x7C00), one = _mm_set1_epi32(1), zero = _mm_setzero_si128();
  auto pack = [&](__m128i v) {
    __m128i p = _mm_and_si128(_mm_srli_epi32(v, 3), blue);
    p = _mm_or_si128(p, _mm_and_si128(_mm_srli_epi32(v, k565 ? 5 : 6), green));
    p = _mm_or_si128(p, _mm_and_si128(_mm_srli_epi32(v, k565 ? 8 : 9), red));
    const __m128i near_black = _mm_andnot_si128(_mm_cmpeq_epi32(v, zero), _mm_cmpeq_epi32(p, zero));
    p = _mm_or_si128(p, _mm_and_si128(near_black, one));
    return _mm_srai_epi32(_mm_slli_epi32(p, 16), 16);  // signed, so the pack below keeps all 16 bits
  };
  int32_t i = 0;
  for (; i + 8 <= n; i += 8, src += 32, dst += 16) {
    const __m128i lo = pack(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
    const __m128i hi = pack(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packs_epi32(lo, hi));
  }
  if (i < n) ConvertLine<k32, kTo>(src, dst, n - i, palette);
}

void ConvertNothing(const uint8_t*, uint8_t*, int32_t, const korvex::SharedPalette*) {}

template <int kFrom, int kTo>
constexpr LineConverterFn Converter() {
  if constexpr (kFrom == kTo) return ConvertNothing;
  else if constexpr (kFrom == k32 && (kTo == k15 || kTo == k16)) return Convert32ToPacked<kTo>;
  else return ConvertLine<kFrom, kTo>;
}

template <int kFrom>
constexpr LineConverterFn kRow[kFormCount] = {Converter<kFrom, k8>(), Converter<kFrom, k15>(), Converter<kFrom, k16>(),
                                              Converter<kFrom, k24>(), Converter<kFrom, k32>()};

constexpr const LineConverterFn* kTable[kFormCount] = {kRow<k8>, kRow<k15>, kRow<k16>, kRow<k24>, kRow<k32>};

}  // namespace

LineConverterFn DepthConverterFor(int32_t src_class, int32_t src_depth, int32_t dst_class) {
  if (src_class < 0 || src_class >= kFormCount || dst_class < 0 || dst_class >= kFormCount) return ConvertNothing;
  // Classes 1 and 2 share their tables: depth 15 reads 5:5:5, any other 5:6:5.
  int32_t form = src_class;
  if (src_class == 1 || src_class == 2) form = src_depth == 15 ? k15 : k16;
  return kTable[form][dst_class];
}

void ConvertTo(SurfaceState* dst, int32_t dx, int32_t dy, int32_t, const SurfaceState* src, int32_t sx, int32_t sy,
               int32_t w, int32_t h) {
  const LineConverterFn convert = DepthConverterFor(src->depthClass, src->depth, dst->depthClass);
  // An 8-bit source converts through its own palette, anything else into the
  // destination's (converters read the grey palette when there is none).
  const korvex::SharedPalette* palette = src->depthClass == 0 ? src->palette : dst->palette;
  const uint8_t* src_line = src->PixelAt(sx, sy);
  uint8_t* dst_line = dst->PixelAt(dx, dy);
  while (h--) {
    convert(src_line, dst_line, w, palette);
    src_line += src->rowStep;
    dst_line += dst->rowStep;
  }
}
