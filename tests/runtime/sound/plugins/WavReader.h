// A sound reader for PCM WAV files (8 or 16 bits, mono or stereo): the reader
// of the wav.sft test plug-in. Every chunk must lie inside the file and
// inside the RIFF chunk; the format chunk must describe its own frames.
#pragma once

#include <cstdint>

#include "runtime/sound/CSoundFilter.h"

class WavReader : public CSoundFilter {
 public:
  // Nonzero when the file starts as a WAV file does.
  static int32_t CanRead(CInputFile* file);

  void Release() override { delete this; }
  int32_t Open(CInputFile* file) override;
  void Close() override { file_ = nullptr; }
  uint32_t GetLength() override;
  int32_t Unused() override { return 0; }
  int32_t Seek(uint32_t position) override;
  int32_t Read(void* buffer, uint32_t bytes, uint32_t* bytes_read) override;

 private:
  CInputFile* file_ = nullptr;
  uint32_t data_start_ = 0;
  uint32_t data_bytes_ = 0;  // whole source frames
  uint32_t at_ = 0;          // bytes of the data already read
};
