// The wave format record that sound readers, the sound classes and the sound
// output exchange. Serialised field by field where it crosses a file.
#pragma once

#include <cstddef>

#include "platform/base/Types.h"

namespace platform {

constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
  WORD wFormatTag;        // 1 = PCM
  WORD nChannels;         // 1 mono, 2 stereo (interleaved left, right)
  DWORD nSamplesPerSec;   // frames per second
  DWORD nAvgBytesPerSec;  // nSamplesPerSec * nBlockAlign for PCM
  WORD nBlockAlign;       // bytes per frame
  WORD wBitsPerSample;    // 8: unsigned samples, 16: signed
  WORD cbSize;            // bytes of extra format data after the record
};

static_assert(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4);
static_assert(offsetof(WAVEFORMATEX, nAvgBytesPerSec) == 8);
static_assert(offsetof(WAVEFORMATEX, nBlockAlign) == 12);
static_assert(offsetof(WAVEFORMATEX, wBitsPerSample) == 14);
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16);

}  // namespace platform
