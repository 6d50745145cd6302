// PCM conversion between 8-bit unsigned and 16-bit signed little-endian
// samples, mono or stereo (interleaved left, right), with integer rate ratios.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sound/WaveFormat.h"

namespace korvex {

// Converts source_frames frames from source into destination and returns the
// bytes written. Rate rows convert the frames 0, skip, 2 * skip, ... and write
// each repeat times: ceil(source_frames / skip) * repeat output frames. Rows of
// equal rates ignore skip and repeat. skip and repeat are at least 1; the
// destination must hold the frames written. No allocation.
using PcmConverter = size_t (*)(const uint8_t* source, uint8_t* destination,
                                uint32_t source_frames, uint32_t skip, uint32_t repeat);

// Source classes: 0 = 8-bit mono, 1 = 8-bit stereo, 2 = 16-bit mono,
// 3 = 16-bit stereo. Rows 0-11 change channels or sample size with the rate
// (row 3c + k), rows 12-23 the same at equal rates (12 + 3c + k), rows 24-27
// change the rate only (24 + c). k: 0 channels only, 1 sample size with mono
// output, 2 sample size with stereo output.
constexpr int kPcmConverterRows = 28;
extern const PcmConverter PcmConverterTable[kPcmConverterRows];

constexpr int kPcmNoConversion = -1;  // channels, rate and sample size all equal
constexpr int kPcmUnsupported = -2;   // a conversion the table lacks

// The table row converting source into output, kPcmNoConversion, or
// kPcmUnsupported when a conversion is needed and either format is not 8 or
// 16 bits, mono or stereo, or has a rate of 0.
int PcmConverterRow(const platform::WAVEFORMATEX& source, const platform::WAVEFORMATEX& output);

// The routine of PcmConverterRow, or null for no conversion and for a
// conversion the table lacks.
PcmConverter PcmConverterSelect(const platform::WAVEFORMATEX& source,
                                const platform::WAVEFORMATEX& output);

// Bytes of one frame from channels and bits (never from nBlockAlign).
inline uint32_t PcmFrameBytes(const platform::WAVEFORMATEX& format) {
  return uint32_t(format.nChannels) * (format.wBitsPerSample / 8u);
}

}  // namespace korvex
