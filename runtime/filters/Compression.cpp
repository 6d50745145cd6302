#include "runtime/filters/Compression.h"

#include <zlib.h>

static_assert(sizeof(z_crc_t) == 4, "get_crc_table is exported with 32-bit entries");

#include <algorithm>

#include "runtime/core/ErrorCodes.h"
#include "runtime/core/FileApi.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/core/Memory.h"
#include "runtime/core/PtrArray.h"

namespace korvex {
namespace {

// Data moves in chunks; the compressor's output buffer holds what one chunk
// can grow to (zlib's bound for stored data is well inside it).
constexpr uint32_t kChunkBytes = 8192;
constexpr uint32_t kDeflateOutBytes = kChunkBytes + kChunkBytes / 4 + 12;
static_assert(kDeflateOutBytes == 10252);

// Two buffers from the library's heap, freed together; an input buffer of
// 0 bytes is not made (the input is read in place).
class StreamBuffers {
 public:
  StreamBuffers(uint32_t in_bytes, uint32_t out_bytes) {
    if (in_bytes == 0 || MemAlloc(in_bytes, &in_)) MemAlloc(out_bytes, &out_);
  }
  ~StreamBuffers() {
    FreeAndNull(&in_);
    FreeAndNull(&out_);
  }
  StreamBuffers(const StreamBuffers&) = delete;
  StreamBuffers& operator=(const StreamBuffers&) = delete;
  bool ok() const { return out_ != nullptr; }
  Bytef* in() const { return static_cast<Bytef*>(in_); }
  Bytef* out() const { return static_cast<Bytef*>(out_); }

 private:
  void* in_ = nullptr;
  void* out_ = nullptr;
};

uint32_t InitResult(int zlib_result) {
  if (zlib_result == Z_OK) return 0;
  return zlib_result == Z_MEM_ERROR ? ErrNoMemory : ErrStream;
}

// Hands the stream its next chunk when it has consumed the last one. *status
// gets the file layer's error; false when no input is left or reading failed.
bool Refill(z_stream& stream, CInputFile& input, Bytef* buffer, uint32_t& remaining,
            uint32_t* status, uint32_t chunk_bytes = kChunkBytes) {
  if (stream.avail_in != 0) return true;
  if (remaining == 0) return false;
  const uint32_t n = std::min(chunk_bytes, remaining);
  *status = input.ReadExact(buffer, n);
  if (*status != 0) return false;
  stream.next_in = buffer;
  stream.avail_in = n;
  remaining -= n;
  return true;
}

uint32_t WriteProduced(COutputFile& output, const Bytef* buffer, uint32_t capacity,
                      const z_stream& stream) {
  const uint32_t produced = capacity - stream.avail_out;
  return produced ? output.Write(buffer, produced) : 0;
}

// The chunks of a block already in memory: handed to the stream in place,
// min(8192, remaining) bytes at a time as Refill reads them, so the stream
// sees the same chunks.
bool RefillInPlace(z_stream& stream, const Bytef*& next, uint32_t& remaining) {
  if (stream.avail_in != 0) return true;
  if (remaining == 0) return false;
  const uint32_t n = std::min(kChunkBytes, remaining);
  stream.next_in = const_cast<Bytef*>(next);
  stream.avail_in = n;
  next += n;
  remaining -= n;
  return true;
}

// Compresses the chunks refill(stream, input buffer, &status) hands over,
// then finishes.
template <typename Refill>
uint32_t RunDeflate(z_stream& stream, COutputFile& output, Refill refill, const StreamBuffers& buffers) {
  uint32_t status = 0;
  while (refill(stream, buffers.in(), &status)) {
    stream.next_out = buffers.out();
    stream.avail_out = kDeflateOutBytes;
    const int result = deflate(&stream, Z_NO_FLUSH);
    if (uint32_t error = WriteProduced(output, buffers.out(), kDeflateOutBytes, stream)) return error;
    if (result != Z_OK) return ErrStream;
  }
  if (status != 0) return status;
  for (;;) {
    stream.next_out = buffers.out();
    stream.avail_out = kDeflateOutBytes;
    const int result = deflate(&stream, Z_FINISH);
    if (uint32_t error = WriteProduced(output, buffers.out(), kDeflateOutBytes, stream)) return error;
    if (result == Z_STREAM_END) return 0;
    if (result != Z_OK) return ErrStream;
    if (stream.avail_out == kDeflateOutBytes) return 0;
  }
}

// DeflateStream's set-up and end around a run of chunks; in_bytes 0 when
// the chunks are read in place.
template <typename Refill>
uint32_t Deflate(COutputFile& output, int32_t level, uint32_t in_bytes, Refill refill) {
  if (level != Z_DEFAULT_COMPRESSION) level = std::clamp(level, 0, 9);
  StreamBuffers buffers(in_bytes, kDeflateOutBytes);
  if (!buffers.ok()) return ErrNoMemory;
  z_stream stream{};
  if (uint32_t error = InitResult(deflateInit(&stream, level))) return error;
  const uint32_t result = RunDeflate(stream, output, refill, buffers);
  deflateEnd(&stream);
  return result;
}

uint32_t RunInflate(z_stream& stream, COutputFile& output, CInputFile& input, uint32_t remaining,
                   const StreamBuffers& buffers) {
  uint32_t status = 0;
  while (Refill(stream, input, buffers.in(), remaining, &status)) {
    stream.next_out = buffers.out();
    stream.avail_out = kChunkBytes;
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) return ErrStream;
    if (uint32_t error = WriteProduced(output, buffers.out(), kChunkBytes, stream)) return error;
    if (result == Z_STREAM_END) break;
  }
  if (status != 0) return status;
  for (;;) {
    stream.next_out = buffers.out();
    stream.avail_out = kChunkBytes;
    const int result = inflate(&stream, Z_FINISH);
    if (result != Z_OK && result != Z_STREAM_END) return ErrStream;
    if (uint32_t error = WriteProduced(output, buffers.out(), kChunkBytes, stream)) return error;
    if (result != Z_OK || stream.avail_out == kChunkBytes) return 0;
  }
}

// Inflates straight into a block of `capacity` bytes. Small output chunks
// would cost two copies of every byte (into the chunk, then out of it, and
// zlib keeps its window from each call's output); large input chunks make
// each call produce much more than that window.
constexpr uint32_t kDirectInputBytes = 256 * 1024;

uint32_t InflateIntoBlock(uint8_t* block, uint32_t capacity, CInputFile& input, uint32_t remaining) {
  void* in = nullptr;
  if (!MemAlloc(kDirectInputBytes, &in)) return ErrNoMemory;
  z_stream stream{};
  if (uint32_t error = InitResult(inflateInit(&stream))) {
    FreeAndNull(&in);
    return error;
  }
  stream.next_out = block;
  stream.avail_out = capacity;
  uint32_t status = 0;
  uint32_t result = 0;
  int flush = Z_NO_FLUSH;
  for (;;) {
    if (flush == Z_NO_FLUSH && !Refill(stream, input, static_cast<Bytef*>(in), remaining, &status, kDirectInputBytes)) {
      if (status != 0) {
        result = status;
        break;
      }
      flush = Z_FINISH;
    }
    const int z = inflate(&stream, flush);
    if (z == Z_STREAM_END) break;
    if (z == Z_BUF_ERROR) {
      // No progress: the block is full (what the memory file reports), the
      // stream is cut short, or this chunk is used up.
      if (stream.avail_out == 0) {
        result = ErrMemoryFileFull;
        break;
      }
      if (flush == Z_FINISH) {
        result = ErrStream;
        break;
      }
      continue;
    }
    if (z != Z_OK) {
      result = ErrStream;
      break;
    }
  }
  inflateEnd(&stream);
  FreeAndNull(&in);
  return result;
}

// The wrappers' buffered output: 4096 bytes, flushed before the answer so
// that a failing last write is reported.
constexpr uint32_t kOutputBufferBytes = 4096;
// DeflateMemToFile's: a system call per 4096 bytes written costs about as
// much as compressing them at level 1; 64 KB writes make that cost small.
constexpr uint32_t kBlockOutputBufferBytes = 64 * 1024;
// InflateFileToMem's destination takes at most this much.
constexpr uint32_t kMemoryOutputBytes = 0x7FFFFFF;

bool NoHandle(platform::HANDLE h) { return h == nullptr || h == platform::INVALID_HANDLE_VALUE; }

uint32_t Flushed(COutputFile& output, uint32_t result) {
  const uint32_t flushed = output.Flush();
  return result ? result : flushed;
}

}  // namespace

uint32_t DeflateStream(COutputFile* output, CInputFile* input, uint32_t length, int32_t level) {
  if (!output || !input) return ErrStream;
  if (length == kWholeInput) length = input->GetSize();
  return Deflate(*output, level, kChunkBytes, [&](z_stream& stream, Bytef* buffer, uint32_t* status) {
    return Refill(stream, *input, buffer, length, status);
  });
}

uint32_t InflateStream(COutputFile* output, CInputFile* input, uint32_t length) {
  if (!output || !input) return ErrStream;
  StreamBuffers buffers(kChunkBytes, kChunkBytes);
  if (!buffers.ok()) return ErrNoMemory;
  z_stream stream{};
  if (uint32_t error = InitResult(inflateInit(&stream))) return error;
  if (length == kWholeInput) length = input->GetSize();
  const uint32_t result = RunInflate(stream, *output, *input, length, buffers);
  inflateEnd(&stream);
  return result;
}

uint32_t DeflateMemToFile(platform::HANDLE output, const void* source, uint32_t size, int32_t level) {
  if (NoHandle(output) || (!source && size)) return ErrStream;
  COutputBufFile out;
  if (uint32_t error = out.Attach(output, kBlockOutputBufferBytes)) return error;
  const Bytef* next = static_cast<const Bytef*>(source);
  return Flushed(out, Deflate(out, level, 0, [&](z_stream& stream, Bytef*, uint32_t*) {
    return RefillInPlace(stream, next, size);
  }));
}

uint32_t DeflateFileToFile(platform::HANDLE output, platform::HANDLE input, uint32_t length, int32_t level) {
  if (NoHandle(output) || NoHandle(input)) return ErrStream;
  CInputBufFile in;
  if (uint32_t error = in.AttachHandle(input)) return error;
  COutputBufFile out;
  if (uint32_t error = out.Attach(output, kOutputBufferBytes)) return error;
  return Flushed(out, DeflateStream(&out, &in, length, level));
}

uint32_t InflateMemToFile(platform::HANDLE output, const void* source, uint32_t size) {
  if (NoHandle(output) || (!source && size)) return ErrStream;
  CInputMemFile in;
  in.Open(source, size);
  COutputBufFile out;
  if (uint32_t error = out.Attach(output, kOutputBufferBytes)) return error;
  return Flushed(out, InflateStream(&out, &in, size));
}

uint32_t InflateFileToMem(void* destination, platform::HANDLE input, uint32_t length) {
  if (!destination || NoHandle(input)) return ErrStream;
  CInputBufFile in;
  if (uint32_t error = in.AttachHandle(input)) return error;
  if (length == kWholeInput) length = in.GetSize();
  return InflateIntoBlock(static_cast<uint8_t*>(destination), kMemoryOutputBytes, in, length);
}

uint32_t InflateFileToFile(platform::HANDLE output, platform::HANDLE input, uint32_t length) {
  if (NoHandle(output) || NoHandle(input)) return ErrStream;
  CInputBufFile in;
  if (uint32_t error = in.AttachHandle(input)) return error;
  COutputBufFile out;
  if (uint32_t error = out.Attach(output, kOutputBufferBytes)) return error;
  return Flushed(out, InflateStream(&out, &in, length));
}

uint32_t ReferenceLibraryRoutines() {
  DeflateFileToFile(nullptr, nullptr, 0, 0);
  InflateMemToFile(nullptr, nullptr, 0);
  crc32(0, nullptr, 0);
  FileExistsA(nullptr);
  PtrArray array;
  array.Free();
  return 0;
}

}  // namespace korvex
