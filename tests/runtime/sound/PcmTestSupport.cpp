/*
 * Builds test input and expected PCM results. ReferenceConvert loads a frame as plain ints, takes
 * the mean at the source size when stereo becomes mono, then resizes and stores the samples.
 * MemoryReader serves a byte block from a position that Seek and Read share, and records how it
 * was read. RunSox passes raw files to and from sox through a temporary folder.
 */
#include "PcmTestSupport.h"

#include "InTempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

namespace korvex::test {
namespace {

int LoadSample(const uint8_t* p, int bits) {
  // Low byte first; the cast to int16_t brings the sign back, so 00 80 loads as -32768 and FF 7F
  // as 32767.
  return bits == 8 ? p[0] : int16_t(uint16_t(p[0] + 256 * p[1]));
}

void StoreSample(std::vector<uint8_t>& out, int bits, int value) {
  if (bits == 8) {
    out.push_back(uint8_t(value));
  } else {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t((value >> 8) & 0xFF));
  }
}

int Resize(int value, int from, int to) {
  if (from == to) return value;
  if (to == 16) return (value - 128) * 256;
  // Adding 32768 first keeps the dividend at 0 or above, so the division floors: -32768 gives 0,
  // -1 gives 127 and 32767 gives 255.
  return (value + 32768) / 256;
}

}  // namespace

std::vector<uint8_t> ReferenceConvert(const std::vector<uint8_t>& source, PcmShape from, PcmShape to,
                                      uint32_t skip, uint32_t repeat) {
  const size_t frame = size_t(from.bits / 8 * from.channels);
  std::vector<uint8_t> out;
  // The division drops a trailing partial frame. skip must not be 0, or i would stand still.
  for (size_t i = 0; i < source.size() / frame; i += skip) {
    const uint8_t* p = source.data() + i * frame;
    int left = LoadSample(p, from.bits);
    int right = from.channels == 2 ? LoadSample(p + from.bits / 8, from.bits) : left;
    if (from.channels == 2 && to.channels == 1) {
      int sum = left + right;
      // Integer division rounds toward zero, so a negative sum is negated first: -3 gives -((3 +
      // 1) / 2) = -2.
      left = sum >= 0 ? sum / 2 : -((-sum + 1) / 2);  // floor
    }
    for (uint32_t r = 0; r < repeat; ++r) {
      StoreSample(out, to.bits, Resize(left, from.bits, to.bits));
      if (to.channels == 2) StoreSample(out, to.bits, Resize(right, from.bits, to.bits));
    }
  }
  return out;
}

std::vector<uint8_t> SeededBytes(size_t count, uint32_t seed) {
  // The standard fixes the output of mt19937, so a seed gives the same bytes with any library.
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (auto& b : bytes) b = uint8_t(random());
  // The extremes of both sample sizes appear in every block.
  const uint8_t edges[] = {0x00, 0x00, 0xFF, 0xFF, 0x80, 0x00, 0x7F, 0xFF, 0x80, 0x80, 0x01, 0x80};
  std::copy_n(edges, std::min(count, sizeof edges), bytes.begin());
  return bytes;
}

platform::WAVEFORMATEX MakeFormat(int bits, int channels, uint32_t rate) {
  platform::WAVEFORMATEX f{};
  f.wFormatTag = platform::WAVE_FORMAT_PCM;
  f.nChannels = platform::WORD(channels);
  f.nSamplesPerSec = rate;
  f.nBlockAlign = platform::WORD(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  f.wBitsPerSample = platform::WORD(bits);
  return f;
}

MemoryReader::MemoryReader(std::vector<uint8_t> data, const platform::WAVEFORMATEX& format,
                           uint32_t max_read)
    : data_(std::move(data)), max_read_(max_read) {
  source_format = format;
  SetOutputFormat(&format);
}

int32_t MemoryReader::Seek(uint32_t position) {
  // The clamp keeps position_ within the data, so the subtraction in Read cannot wrap.
  position_ = std::min<size_t>(position, data_.size());
  return 0;
}

int32_t MemoryReader::Read(void* buffer, uint32_t bytes, uint32_t* bytes_read) {
  ++reads;
  largest_read = std::max(largest_read, bytes);
  uint32_t n = uint32_t(std::min<size_t>(bytes, data_.size() - position_));
  if (max_read_) n = std::min(n, max_read_);
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  *bytes_read = n;
  // The status comes with the last bytes too, not just with an empty read after them.
  return position_ == data_.size() ? status_at_end : 0;
}

bool RunSox(const std::vector<uint8_t>& input, const std::string& input_options,
            const std::string& output_options, const std::string& effects,
            std::vector<uint8_t>* output) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) return false;
  namespace fs = std::filesystem;
  const TempFolder folder;
  const fs::path& dir = folder.path();
  const fs::path in = dir / "in.raw", out = dir / "out.raw";
  // The stream is a temporary, closed at the end of this statement, so the bytes are written out
  // before sox starts.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(input.data()),
                                            std::streamsize(input.size()));
  const std::string command = "sox -V1 -t raw " + input_options + " " + in.string() + " -t raw " +
                              output_options + " " + out.string() + " " + effects;
  const bool ok = std::system(command.c_str()) == 0;
  if (ok) {
    std::ifstream file(out, std::ios::binary);
    output->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return ok;
}

}  // namespace korvex::test
