/*
 * Finds the format and data chunks of a PCM WAV file and serves the data as raw source bytes. Open
 * walks the chunks, checks them and records where the samples lie; Read then delivers them from
 * at_, the position it shares with Seek. GetLength and Seek work in output bytes and convert
 * through the repeat and skip ratios, whereas Read counts source bytes. Open has to succeed first,
 * since Seek and Read refuse while no file is set.
 */
#include "tests/runtime/sound/plugins/WavReader.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/KorvexFiles.h"

namespace {

constexpr int32_t kRefused = -1;

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A short read counts as failure, so callers never look at a partly filled buffer.
bool ReadAt(CInputFile* file, uint32_t offset, void* out, uint32_t bytes) {
  if (file->Seek(int32_t(offset), 0) != offset) return false;
  uint32_t got = 0;
  return file->Read(out, bytes, &got) == 0 && got == bytes;
}

}  // namespace

int32_t WavReader::CanRead(CInputFile* file) {
  uint8_t head[12];
  if (!file || !ReadAt(file, 0, head, sizeof head)) return 0;
  return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

int32_t WavReader::Open(CInputFile* file) {
  if (!CanRead(file)) return kRefused;
  const uint64_t file_size = file->GetSize();
  uint8_t head[12];
  if (!ReadAt(file, 0, head, sizeof head)) return kRefused;
  // The size field leaves out its own 8 header bytes. The sum is taken in 64 bits, as a size near
  // the 32-bit limit would otherwise wrap to a small one.
  const uint64_t riff_end = 8 + uint64_t(Le32(head + 4));
  if (riff_end > file_size || riff_end < 12) return kRefused;

  bool have_format = false, have_data = false;
  platform::WAVEFORMATEX format{};
  uint64_t at = 12;
  // Stops as soon as both chunks are known, in either order; chunks after that are not looked at.
  while (at + 8 <= riff_end && !(have_format && have_data)) {
    uint8_t chunk[8];
    if (!ReadAt(file, uint32_t(at), chunk, 8)) return kRefused;
    const uint64_t size = Le32(chunk + 4);
    const uint64_t body = at + 8;
    if (body + size > riff_end) return kRefused;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t f[16];
      if (size < 16 || !ReadAt(file, uint32_t(body), f, 16)) return kRefused;
      format = {Le16(f), Le16(f + 2), Le32(f + 4), Le32(f + 8), Le16(f + 12), Le16(f + 14), 0};
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data_start_ = uint32_t(body);
      data_bytes_ = uint32_t(size);
      have_data = true;
    }
    at = body + size + (size & 1);  // chunks keep even offsets
  }
  if (!have_format || !have_data) return kRefused;
  const uint32_t frame = uint32_t(format.nChannels) * (format.wBitsPerSample / 8);
  if (format.wFormatTag != platform::WAVE_FORMAT_PCM || (format.nChannels != 1 && format.nChannels != 2) ||
      (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) || format.nSamplesPerSec == 0 ||
      format.nBlockAlign != frame || format.nAvgBytesPerSec != uint64_t(format.nSamplesPerSec) * frame)
    return kRefused;
  // Drops an incomplete last frame: 10 bytes of 16-bit stereo become 8. The checks above ensure
  // that frame is not zero.
  data_bytes_ -= data_bytes_ % frame;
  source_format = output_format = format;
  // Set only once everything is accepted, so a new reader whose Open was refused still has no
  // file.
  file_ = file;
  at_ = 0;
  return 0;
}

uint32_t WavReader::GetLength() {
  const uint32_t source_frame = korvex::PcmFrameBytes(source_format);
  if (!source_frame) return 0;
  const uint64_t frames = data_bytes_ / source_frame;
  // Skipping rounds up, because the first frame of each group is the one kept: 1001 frames at a
  // skip of 2 give 501.
  const uint64_t out = repeat_ratio > 1 ? frames * repeat_ratio : (frames + skip_ratio - 1) / skip_ratio;
  return uint32_t(std::min<uint64_t>(out * korvex::PcmFrameBytes(output_format), UINT32_MAX));
}

int32_t WavReader::Seek(uint32_t position) {
  const uint32_t source_frame = korvex::PcmFrameBytes(source_format);
  const uint32_t output_frame = korvex::PcmFrameBytes(output_format);
  if (!file_ || !source_frame || !output_frame) return kRefused;
  const uint64_t index = position / output_frame;
  // The inverse of GetLength's scaling: with a repeat of 2, output frames 6 and 7 both lead to
  // source frame 3.
  const uint64_t frame = repeat_ratio > 1 ? index / repeat_ratio : index * skip_ratio;
  // Clamped to the end of the data, so the subtraction in Read cannot wrap after a seek too far.
  at_ = uint32_t(std::min<uint64_t>(frame * source_frame, data_bytes_));
  return 0;
}

int32_t WavReader::Read(void* buffer, uint32_t bytes, uint32_t* bytes_read) {
  uint32_t ignored = 0;
  if (!bytes_read) bytes_read = &ignored;
  *bytes_read = 0;
  if (!file_ || !buffer) return kRefused;
  const uint32_t n = std::min(bytes, data_bytes_ - at_);
  if (n == 0) return 0;
  if (file_->Seek(int32_t(data_start_ + at_), 0) != data_start_ + at_) return kRefused;
  uint32_t got = 0;
  const uint32_t status = file_->Read(buffer, n, &got);
  // Advances by what arrived even when the status reports an error, so the position matches the
  // bytes handed out.
  at_ += got;
  *bytes_read = got;
  return int32_t(status);
}
