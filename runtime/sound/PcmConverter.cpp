/*
 * Converts interleaved PCM frames with one templated frame routine, instantiated for each pair of
 * layouts in a rate form and a same-rate form. PcmConverterRow reduces two formats to a table row
 * or a negative code, and PcmConverterSelect turns that row into a function pointer for the caller
 * to run on its frames. Nothing is kept between calls. The row arithmetic and the order of the
 * table depend on each other, so a change to one needs the same change in the other.
 */
#include "runtime/sound/PcmConverter.h"

#include <cassert>
#include <cstring>
#include <type_traits>

namespace korvex {
namespace {

// Routines are named by their template arguments: <source bits, source
// channels, output bits, output channels>, in a rate form and a same-rate form.
template <int Bits>
using Sample = std::conditional_t<Bits == 8, uint8_t, int16_t>;

// Builds a 16-bit sample from its bytes, low byte first, so neither the alignment of the frame nor
// the host's byte order matters: bytes 00 80 give -32768.
template <int Bits>
Sample<Bits> Load(const uint8_t* frame, int channel) {
  if constexpr (Bits == 8) {
    return frame[channel];
  } else {
    const uint8_t* p = frame + 2 * channel;
    return int16_t(uint16_t(p[0] | p[1] << 8));
  }
}

template <int Bits>
void Store(uint8_t* frame, int channel, Sample<Bits> value) {
  if constexpr (Bits == 8) {
    frame[channel] = value;
  } else {
    uint8_t* p = frame + 2 * channel;
    p[0] = uint8_t(uint16_t(value));
    p[1] = uint8_t(uint16_t(value) >> 8);
  }
}

// 8 -> 16: the unsigned byte centred and widened; 16 -> 8: the high byte
// minus 128, modulo 256.
template <int To, int From>
Sample<To> Resize(Sample<From> s) {
  // Silence maps to silence: 128 widens to 0 and 0 narrows to 128. At the ends, 255 widens to
  // 32512, and 32767 narrows to 127 - 128, which wraps to 255.
  if constexpr (To == From) {
    return s;
  } else if constexpr (To == 16) {
    return int16_t(s * 256 - 0x8000);
  } else {
    return uint8_t((uint16_t(s) >> 8) - 128);
  }
}

// The mean of two channels on the source's own values (unsigned for 8 bits,
// signed for 16, shifted arithmetically).
template <int Bits>
Sample<Bits> Mean(Sample<Bits> l, Sample<Bits> r) {
  // The sum is formed in int, so two loud samples cannot overflow; the shift rounds down, so -3
  // and 0 give -2.
  return Sample<Bits>((int(l) + int(r)) >> 1);
}

template <int SB, int SC, int DB, int DC>
inline void ConvertFrame(const uint8_t* source, uint8_t* destination) {
  Sample<SB> left = Load<SB>(source, 0);
  Sample<SB> right = SC == 2 ? Load<SB>(source, 1) : left;
  // Mixing comes before resizing, so the mean is taken at the source's full precision.
  if constexpr (SC == 2 && DC == 1) left = Mean<SB>(left, right);
  Store<DB>(destination, 0, Resize<DB, SB>(left));
  if constexpr (DC == 2) Store<DB>(destination, 1, Resize<DB, SB>(right));
}

template <int SB, int SC, int DB, int DC>
size_t ConvertRate(const uint8_t* source, uint8_t* destination, uint32_t source_frames,
                   uint32_t skip, uint32_t repeat) {
  assert(skip >= 1 && repeat >= 1);
  constexpr size_t kSourceFrame = SB / 8 * SC;
  constexpr size_t kOutputFrame = DB / 8 * DC;
  uint8_t* out = destination;
  // The 64-bit index cannot wrap when skip is added near the top of the 32-bit range. With 7
  // frames, skip 3 and repeat 2, frames 0, 3 and 6 are written twice each: 6 output frames.
  for (uint64_t i = 0; i < source_frames; i += skip) {
    ConvertFrame<SB, SC, DB, DC>(source + i * kSourceFrame, out);
    for (uint32_t r = 1; r < repeat; ++r) std::memcpy(out + r * kOutputFrame, out, kOutputFrame);
    out += size_t(repeat) * kOutputFrame;
  }
  return size_t(out - destination);
}

// The two unnamed parameters keep the signature equal to ConvertRate's, so both forms fit one
// table.
template <int SB, int SC, int DB, int DC>
size_t ConvertSame(const uint8_t* source, uint8_t* destination, uint32_t source_frames,
                   uint32_t, uint32_t) {
  constexpr size_t kSourceFrame = SB / 8 * SC;
  constexpr size_t kOutputFrame = DB / 8 * DC;
  for (uint32_t i = 0; i < source_frames; ++i) {
    ConvertFrame<SB, SC, DB, DC>(source + i * kSourceFrame, destination + i * kOutputFrame);
  }
  return size_t(source_frames) * kOutputFrame;
}

// Any size but 8 counts as 16 bits and any channel count but 2 as mono, so Supported has to pass
// first.
int SourceClass(const platform::WAVEFORMATEX& f) {
  return (f.wBitsPerSample == 8 ? 0 : 2) + (f.nChannels == 2 ? 1 : 0);
}

bool Supported(const platform::WAVEFORMATEX& f) {
  return (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
         (f.nChannels == 1 || f.nChannels == 2) && f.nSamplesPerSec != 0;
}

}  // namespace

// Within each source class the entries run channels only, mono output, stereo output; the second
// dozen repeats the first at equal rates.
const PcmConverter PcmConverterTable[kPcmConverterRows] = {
    ConvertRate<8, 1, 8, 2>,   ConvertRate<8, 1, 16, 1>,  ConvertRate<8, 1, 16, 2>,
    ConvertRate<8, 2, 8, 1>,   ConvertRate<8, 2, 16, 1>,  ConvertRate<8, 2, 16, 2>,
    ConvertRate<16, 1, 16, 2>, ConvertRate<16, 1, 8, 1>,  ConvertRate<16, 1, 8, 2>,
    ConvertRate<16, 2, 16, 1>, ConvertRate<16, 2, 8, 1>,  ConvertRate<16, 2, 8, 2>,
    ConvertSame<8, 1, 8, 2>,   ConvertSame<8, 1, 16, 1>,  ConvertSame<8, 1, 16, 2>,
    ConvertSame<8, 2, 8, 1>,   ConvertSame<8, 2, 16, 1>,  ConvertSame<8, 2, 16, 2>,
    ConvertSame<16, 1, 16, 2>, ConvertSame<16, 1, 8, 1>,  ConvertSame<16, 1, 8, 2>,
    ConvertSame<16, 2, 16, 1>, ConvertSame<16, 2, 8, 1>,  ConvertSame<16, 2, 8, 2>,
    ConvertRate<8, 1, 8, 1>,   ConvertRate<8, 2, 8, 2>,   ConvertRate<16, 1, 16, 1>,
    ConvertRate<16, 2, 16, 2>,
};

int PcmConverterRow(const platform::WAVEFORMATEX& source, const platform::WAVEFORMATEX& output) {
  const bool same_bits = source.wBitsPerSample == output.wBitsPerSample;
  const bool same_channels = source.nChannels == output.nChannels;
  const bool same_rate = source.nSamplesPerSec == output.nSamplesPerSec;
  // Tested before Supported, so two equal formats need no conversion even at a sample size the
  // table lacks.
  if (same_bits && same_channels && same_rate) return kPcmNoConversion;
  if (!Supported(source) || !Supported(output)) return kPcmUnsupported;
  const int c = SourceClass(source);
  // Only the rate can differ here, as full equality has already returned.
  if (same_bits && same_channels) return 24 + c;
  // With equal sizes the channels must differ, which is offset 0. Example: 16-bit stereo to 8-bit
  // mono has c = 3, so row 9 + 1 = 10, or 22 at equal rates.
  int row = 3 * c;
  if (!same_bits) row += output.nChannels == 1 ? 1 : 2;
  return same_rate ? row + 12 : row;
}

PcmConverter PcmConverterSelect(const platform::WAVEFORMATEX& source,
                                const platform::WAVEFORMATEX& output) {
  const int row = PcmConverterRow(source, output);
  // Both negative codes become null; a caller that must tell them apart asks PcmConverterRow.
  return row >= 0 ? PcmConverterTable[row] : nullptr;
}

}  // namespace korvex
