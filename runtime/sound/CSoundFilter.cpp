#include "runtime/sound/CSoundFilter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/core/ErrorCodes.h"
#include "runtime/core/Memory.h"

using korvex::PcmConverterRow;
using korvex::PcmConverterTable;
using korvex::PcmFrameBytes;

namespace {

// The work buffer holds 1.2 seconds of the source format, but never more than
// this: ReadOutput works in chunks, so a smaller buffer only costs more reads.
constexpr uint64_t kMaxWorkBytes = uint64_t(1) << 22;

// Stands in for a reader while the base part is built through the exports.
class ReaderShell final : public CSoundFilter {
 public:
  ReaderShell() = default;
  explicit ReaderShell(const CSoundFilter& other) : CSoundFilter(other) {}
  void Release() override {}
  int32_t Open(CInputFile*) override { return -1; }
  void Close() override {}
  uint32_t GetLength() override { return 0; }
  int32_t Unused() override { return 0; }
  int32_t Seek(uint32_t) override { return -1; }
  int32_t Read(void*, uint32_t, uint32_t* bytes_read) override {
    if (bytes_read) *bytes_read = 0;
    return -1;
  }
};

}  // namespace

CSoundFilter* CSoundFilter::ConstructAt(void* where) { return new (where) ReaderShell(); }

CSoundFilter* CSoundFilter::CopyConstructAt(void* where, const CSoundFilter& other) {
  return new (where) ReaderShell(other);
}

CSoundFilter::CSoundFilter() = default;

CSoundFilter::CSoundFilter(const CSoundFilter& other) { *this = other; }

CSoundFilter& CSoundFilter::operator=(const CSoundFilter& other) {
  if (this == &other) return *this;
  FreeWorkBuffer();
  output_format = other.output_format;
  source_format = other.source_format;
  conversion = other.conversion;
  rate_factor = other.rate_factor;
  converter = other.converter;
  skip_ratio = other.skip_ratio;
  repeat_ratio = other.repeat_ratio;
  // Without memory the copy keeps the conversion but ReadOutput reports it.
  if (other.work_buffer) AllocateWorkBuffer(other.work_bytes);
  return *this;
}

CSoundFilter::~CSoundFilter() { FreeWorkBuffer(); }

void CSoundFilter::FreeWorkBuffer() {
  void* block = work_buffer;
  korvex::FreeAndNull(&block);
  work_buffer = nullptr;
  work_bytes = 0;
}

bool CSoundFilter::AllocateWorkBuffer(uint64_t bytes) {
  void* block = nullptr;
  korvex::MemAlloc(uint32_t(bytes), &block);
  work_buffer = static_cast<uint8_t*>(block);
  work_bytes = work_buffer ? uint32_t(bytes) : 0;
  return work_buffer != nullptr;
}

int32_t CSoundFilter::SetOutputFormat(const platform::WAVEFORMATEX* format) {
  if (!format) return 0;
  FreeWorkBuffer();
  output_format = *format;
  conversion = 0;
  converter = nullptr;
  rate_factor = 1.0f;
  skip_ratio = repeat_ratio = 1;
  const int row = PcmConverterRow(source_format, output_format);
  if (row == korvex::kPcmNoConversion) return 1;

  const uint32_t source_rate = source_format.nSamplesPerSec;
  const uint32_t output_rate = output_format.nSamplesPerSec;
  const uint64_t source_frame = PcmFrameBytes(source_format);
  const uint64_t source_bytes = source_frame * source_rate * 120 / 100;
  const uint64_t work = std::max(source_frame, std::min(source_bytes, kMaxWorkBytes) /
                                                   source_frame * source_frame);
  if (row == korvex::kPcmUnsupported || !AllocateWorkBuffer(work)) {
    output_format = source_format;
    return 0;
  }
  converter = PcmConverterTable[row];
  if (output_rate > source_rate) repeat_ratio = output_rate / source_rate;
  if (output_rate < source_rate) skip_ratio = source_rate / output_rate;
  conversion = 1;
  const uint64_t output_bytes = uint64_t(PcmFrameBytes(output_format)) * output_rate * 120 / 100;
  rate_factor = source_bytes ? float(output_bytes) / float(source_bytes) : 1.0f;
  return 1;
}

int32_t CSoundFilter::ReadOutput(void* buffer, uint32_t bytes, uint32_t* bytes_read) {
  uint32_t ignored = 0;
  if (!bytes_read) bytes_read = &ignored;
  *bytes_read = 0;
  if (!buffer) return bytes ? int32_t(korvex::ErrRead) : 0;
  if (!conversion) return Read(buffer, bytes, bytes_read);
  if (!work_buffer || !converter) return korvex::ErrNoMemory;

  const uint32_t source_frame = PcmFrameBytes(source_format);
  const uint32_t output_frame = PcmFrameBytes(output_format);
  const uint64_t skip = skip_ratio, repeat = repeat_ratio;
  const uint64_t wanted = bytes / output_frame;
  // Source frames the call takes from the reader: whole skip groups, or as
  // many frames as the repeats need (one of the two ratios is 1).
  const uint64_t needed = repeat > 1 ? (wanted + repeat - 1) / repeat : wanted * skip;
  const uint64_t chunk_frames = work_bytes / source_frame;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t made = 0;      // output frames written
  uint64_t consumed = 0;  // source frames read
  int32_t status = 0;
  while (consumed < needed) {
    const uint32_t ask = uint32_t(std::min(needed - consumed, chunk_frames) * source_frame);
    uint32_t got_bytes = 0;
    status = Read(work_buffer, ask, &got_bytes);
    const uint64_t got = std::min(got_bytes, ask) / source_frame;
    // The next frame kept lies phase frames into this chunk.
    const uint64_t phase = (skip - consumed % skip) % skip;
    if (got > phase) {
      const uint8_t* first = work_buffer + phase * source_frame;
      const uint64_t kept = got - phase;
      const uint64_t room = wanted - made;
      if ((kept + skip - 1) / skip * repeat <= room) {
        converter(first, out + made * output_frame, uint32_t(kept), uint32_t(skip), uint32_t(repeat));
        made += (kept + skip - 1) / skip * repeat;
      } else {
        // Repeats of the last frame only partly fit: they end the call.
        converter(first, out + made * output_frame, uint32_t(kept - 1), 1, uint32_t(repeat));
        made += (kept - 1) * repeat;
        uint8_t frame[4];
        converter(first + (kept - 1) * source_frame, frame, 1, 1, 1);
        for (; made < wanted; ++made) std::memcpy(out + made * output_frame, frame, output_frame);
      }
    }
    consumed += got;
    // A short read is no end of data by itself; a read that delivers nothing,
    // fails or splits a frame is.
    if (status != 0 || got == 0 || got_bytes % source_frame != 0) break;
  }
  *bytes_read = uint32_t(made * output_frame);
  return status;
}
