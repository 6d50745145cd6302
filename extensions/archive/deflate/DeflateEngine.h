#pragma once
// DeflateEngine: the zip writer's own compressor. It turns the whole input of
// one entry into raw deflate data (RFC 1951, no zlib or gzip wrapper), pulling
// input from and pushing output to the caller through DeflateIo.
//
// One engine serves a writer for its whole life: its window, hash chains and
// block buffers are made once, and every entry starts from a clean state, so
// the output of an entry never depends on the entries before it.

#include <cstdint>
#include <memory>
#include <span>

// Bytes of the caller's output buffer that the bit output fills; the buffer is
// handed to DeflateIo::WriteOutput whenever it is full and at the entry's end.
inline constexpr uint32_t kDeflateOutputBufferBytes = 16384;

// The caller's side of one entry.
class DeflateIo {
 public:
  virtual ~DeflateIo() = default;
  // Reads up to `size_bytes` (at least 2) of input into `dst`. Returns the
  // bytes read; 0 or a negative value ends the input (end or read error).
  virtual int32_t ReadInput(uint8_t* dst, uint32_t size_bytes) = 0;
  // Takes `size_bytes` of compressed output. A failure is the caller's to
  // record: the engine carries on.
  virtual void WriteOutput(const uint8_t* src, uint32_t size_bytes) = 0;
};

struct DeflateState;

class DeflateEngine {
 public:
  DeflateEngine();
  ~DeflateEngine();
  DeflateEngine(const DeflateEngine&) = delete;
  DeflateEngine& operator=(const DeflateEngine&) = delete;

  // Compresses all input of one entry at `level` (1 fastest .. 8 best).
  // `output_buffer` is the caller's. Returns the compressed length in
  // bytes, all of it already handed to `io`. Success is ErrorMessage() ==
  // nullptr; a level outside 1 .. 8 writes nothing and leaves "bad pack level".
  uint64_t DeflateEntry(DeflateIo& io, std::span<uint8_t, kDeflateOutputBufferBytes> output_buffer, int32_t level);

  // The text of the first internal check that failed during the last entry,
  // or null when none did.
  const char* ErrorMessage() const;

 private:
  std::unique_ptr<DeflateState> state_;
};
