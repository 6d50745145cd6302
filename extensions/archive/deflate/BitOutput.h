#pragma once
// Internal to the deflate library: packs codes into bytes, least significant
// bit first, and hands full buffers to the caller's DeflateIo.

#include <bit>
#include <cstdint>
#include <cstring>

#include "archive/deflate/DeflateCheck.h"
#include "archive/deflate/DeflateEngine.h"

namespace deflate {

class BitOutput {
 public:
  // Starts an entry on the caller's buffer of kDeflateOutputBufferBytes.
  void Start(DeflateIo* io, uint8_t* buffer, DeflateErrors* errors);

  // Appends the low `length` bits of `value` (length 1 .. 15).
  void SendBits(uint32_t value, int length) {
    errors_->Expect(length >= 1 && length <= 15, DeflateCheck::kInvalidLength);
    Append(bit_buffer_, bit_count_, value, length);
  }

  // Pads the pending bits with zeros to a byte boundary and sends them.
  void AlignToByte();
  // A stored block's body after its 3 header bits: alignment, the length and
  // its complement, then the bytes themselves straight through the io.
  void SendStored(const uint8_t* data, uint16_t length);
  // Hands whatever the buffer holds to the io.
  void FlushBuffer();

  // Bits produced so far in this entry, padding included.
  uint64_t BitsSent() const { return (bytes_flushed_ + position_) * 8 + static_cast<uint64_t>(bit_count_); }

  // The pending bits and the write position in locals of a caller's loop.
  // Send appends up to 56 bits in all between two Flush calls (unchecked:
  // the caller knows its code lengths); Flush moves the whole bytes out,
  // eight at a time; Finish puts the state back.
  class Run {
   public:
    static_assert(std::endian::native == std::endian::little, "bytes are stored low first");
    explicit Run(BitOutput& out)
        : out_(out), bits_(out.bit_buffer_), count_(static_cast<uint32_t>(out.bit_count_)),
          next_(out.buffer_ + out.position_) {
      Flush();  // from here on fewer than 8 bits are pending at each Send
    }
    void Send(uint64_t value, uint32_t length) {
      bits_ |= value << count_;
      count_ += length;
    }
    void Flush() {
      if (next_ > out_.buffer_ + kDeflateOutputBufferBytes - 8) {
        out_.position_ = static_cast<uint32_t>(next_ - out_.buffer_);
        out_.FlushBuffer();
        next_ = out_.buffer_;
      }
      std::memcpy(next_, &bits_, 8);
      next_ += count_ >> 3;
      bits_ >>= count_ & ~7u;
      count_ &= 7;
    }
    void Finish() {
      Flush();
      out_.position_ = static_cast<uint32_t>(next_ - out_.buffer_);
      out_.bit_buffer_ = bits_;
      out_.bit_count_ = static_cast<int>(count_);
    }

   private:
    BitOutput& out_;
    uint64_t bits_;
    uint32_t count_;
    uint8_t* next_;
  };

 private:
  // Adds the bits to `bits`/`count`; from 32 pending bits on, four bytes go
  // to the buffer, low byte first. Fewer than 32 bits stay pending.
  void Append(uint64_t& bits, int& count, uint32_t value, int length) {
    bits |= uint64_t{value} << count;
    count += length;
    if (count >= 32) {
      if (position_ > kDeflateOutputBufferBytes - 4) FlushBuffer();
      const uint32_t word = static_cast<uint32_t>(bits);
      uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                          static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
      std::memcpy(buffer_ + position_, bytes, 4);
      position_ += 4;
      bits >>= 32;
      count -= 32;
    }
  }
  void PutByte(uint8_t byte) {
    if (position_ >= kDeflateOutputBufferBytes) FlushBuffer();
    buffer_[position_++] = byte;
  }

  DeflateIo* io_ = nullptr;
  uint8_t* buffer_ = nullptr;
  DeflateErrors* errors_ = nullptr;
  uint32_t position_ = 0;      // next free byte of buffer_
  uint64_t bit_buffer_ = 0;    // pending bits, the oldest in bit 0
  int bit_count_ = 0;          // pending bits in bit_buffer_, 0 .. 31 between calls
  uint64_t bytes_flushed_ = 0; // bytes handed to the io in this entry
};

}  // namespace deflate
