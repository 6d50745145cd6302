// Shared helpers of the PCM tests: a plain reference conversion, seeded
// frames, a reader over bytes in memory, and sox for independent answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/sound/CSoundFilter.h"

namespace korvex::test {

struct PcmShape {
  int bits;
  int channels;
};

// Frame by frame from the stated formulas: (s - 128) * 256 widens,
// (v + 32768) / 256 narrows, channel means floor. With a rate change every
// skip-th frame is written repeat times.
std::vector<uint8_t> ReferenceConvert(const std::vector<uint8_t>& source, PcmShape from, PcmShape to,
                                      uint32_t skip, uint32_t repeat);

std::vector<uint8_t> SeededBytes(size_t count, uint32_t seed);

platform::WAVEFORMATEX MakeFormat(int bits, int channels, uint32_t rate);

// A reader over a byte block in its source format. Reads deliver at most
// max_read bytes per call (0: no limit) and fewer only at the end.
class MemoryReader : public CSoundFilter {
 public:
  MemoryReader(std::vector<uint8_t> data, const platform::WAVEFORMATEX& format, uint32_t max_read = 0);

  void Release() override {}
  int32_t Open(CInputFile*) override { return 0; }
  void Close() override {}
  uint32_t GetLength() override { return uint32_t(data_.size()); }
  int32_t Unused() override { return 0; }
  int32_t Seek(uint32_t position) override;
  int32_t Read(void* buffer, uint32_t bytes, uint32_t* bytes_read) override;

  int reads = 0;                  // calls of Read
  uint32_t largest_read = 0;      // bytes asked by the largest Read
  int32_t status_at_end = 0;      // status of a Read that reaches the end

 private:
  std::vector<uint8_t> data_;
  size_t position_ = 0;
  uint32_t max_read_;
};

// Runs sox with the arguments; the input file holds the given bytes. Returns
// false when sox is not installed or fails.
bool RunSox(const std::vector<uint8_t>& input, const std::string& input_options,
            const std::string& output_options, const std::string& effects,
            std::vector<uint8_t>* output);

}  // namespace korvex::test
