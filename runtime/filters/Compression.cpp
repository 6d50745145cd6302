#include "runtime/filters/Compression.h"

#include <zlib.h>

#include <algorithm>

#include "runtime/core/Memory.h"

namespace korvex {
namespace {

// Data moves in chunks; the compressor's output buffer holds what one chunk
// can grow to (zlib's bound for stored data is well inside it).
constexpr uint32_t kChunkBytes = 8192;
constexpr uint32_t kDeflateOutBytes = kChunkBytes + kChunkBytes / 4 + 12;
static_assert(kDeflateOutBytes == 10252);

// Two buffers from the library's heap, freed together.
class StreamBuffers {
 public:
  StreamBuffers(uint32_t in_bytes, uint32_t out_bytes) {
    if (MemAlloc(in_bytes, &in_)) MemAlloc(out_bytes, &out_);
  }
  ~StreamBuffers() {
    FreeAndNull(&in_);
    FreeAndNull(&out_);
  }
  StreamBuffers(const StreamBuffers&) = delete;
  StreamBuffers& operator=(const StreamBuffers&) = delete;
  bool ok() const { return in_ && out_; }
  Bytef* in() const { return static_cast<Bytef*>(in_); }
  Bytef* out() const { return static_cast<Bytef*>(out_); }

 private:
  void* in_ = nullptr;
  void* out_ = nullptr;
};

int32_t InitResult(int zlib_result) {
  if (zlib_result == Z_OK) return 0;
  return zlib_result == Z_MEM_ERROR ? kErrOutOfMemory : kErrCompression;
}

// Hands the stream its next chunk when it has consumed the last one. *status
// gets the file layer's error; false when no input is left or reading failed.
bool Refill(z_stream& stream, CInputFile& input, Bytef* buffer, uint32_t& remaining,
            int32_t* status) {
  if (stream.avail_in != 0) return true;
  if (remaining == 0) return false;
  const uint32_t n = std::min(kChunkBytes, remaining);
  *status = input.ReadExact(buffer, n);
  if (*status != 0) return false;
  stream.next_in = buffer;
  stream.avail_in = n;
  remaining -= n;
  return true;
}

int32_t WriteProduced(COutputFile& output, const Bytef* buffer, uint32_t capacity,
                      const z_stream& stream) {
  const uint32_t produced = capacity - stream.avail_out;
  return produced ? output.Write(buffer, produced) : 0;
}

int32_t RunDeflate(z_stream& stream, COutputFile& output, CInputFile& input, uint32_t remaining,
                   const StreamBuffers& buffers) {
  int32_t status = 0;
  while (Refill(stream, input, buffers.in(), remaining, &status)) {
    stream.next_out = buffers.out();
    stream.avail_out = kDeflateOutBytes;
    const int result = deflate(&stream, Z_NO_FLUSH);
    if (int32_t error = WriteProduced(output, buffers.out(), kDeflateOutBytes, stream)) return error;
    if (result != Z_OK) return kErrCompression;
  }
  if (status != 0) return status;
  for (;;) {
    stream.next_out = buffers.out();
    stream.avail_out = kDeflateOutBytes;
    const int result = deflate(&stream, Z_FINISH);
    if (int32_t error = WriteProduced(output, buffers.out(), kDeflateOutBytes, stream)) return error;
    if (result == Z_STREAM_END) return 0;
    if (result != Z_OK) return kErrCompression;
    if (stream.avail_out == kDeflateOutBytes) return 0;
  }
}

int32_t RunInflate(z_stream& stream, COutputFile& output, CInputFile& input, uint32_t remaining,
                   const StreamBuffers& buffers) {
  int32_t status = 0;
  bool output_full = false;
  // With the input used up, a stream that filled the output buffer may still
  // hold output: it is drained before the finish.
  for (;;) {
    if (!Refill(stream, input, buffers.in(), remaining, &status) && (status != 0 || !output_full)) break;
    stream.next_out = buffers.out();
    stream.avail_out = kChunkBytes;
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) return kErrCompression;
    if (int32_t error = WriteProduced(output, buffers.out(), kChunkBytes, stream)) return error;
    if (result == Z_STREAM_END) break;
    output_full = stream.avail_out == 0;
  }
  if (status != 0) return status;
  for (;;) {
    stream.next_out = buffers.out();
    stream.avail_out = kChunkBytes;
    const int result = inflate(&stream, Z_FINISH);
    if (result != Z_OK && result != Z_STREAM_END) return kErrCompression;
    if (int32_t error = WriteProduced(output, buffers.out(), kChunkBytes, stream)) return error;
    if (result != Z_OK || stream.avail_out == kChunkBytes) return 0;
  }
}

}  // namespace

int32_t DeflateStream(COutputFile* output, CInputFile* input, uint32_t length, int32_t level) {
  if (!output || !input) return kErrCompression;
  if (level != Z_DEFAULT_COMPRESSION) level = std::clamp(level, 0, 9);
  StreamBuffers buffers(kChunkBytes, kDeflateOutBytes);
  if (!buffers.ok()) return kErrOutOfMemory;
  z_stream stream{};
  if (int32_t error = InitResult(deflateInit(&stream, level))) return error;
  if (length == kWholeInput) length = input->GetSize();
  const int32_t result = RunDeflate(stream, *output, *input, length, buffers);
  deflateEnd(&stream);
  return result;
}

int32_t InflateStream(COutputFile* output, CInputFile* input, uint32_t length) {
  if (!output || !input) return kErrCompression;
  StreamBuffers buffers(kChunkBytes, kChunkBytes);
  if (!buffers.ok()) return kErrOutOfMemory;
  z_stream stream{};
  if (int32_t error = InitResult(inflateInit(&stream))) return error;
  if (length == kWholeInput) length = input->GetSize();
  const int32_t result = RunInflate(stream, *output, *input, length, buffers);
  inflateEnd(&stream);
  return result;
}

}  // namespace korvex
