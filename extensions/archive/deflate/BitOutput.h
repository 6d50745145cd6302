#pragma once
// Internal to the deflate library: packs codes into bytes, least significant
// bit first, and hands full buffers to the caller's DeflateIo.

#include <cstdint>

#include "archive/deflate/DeflateCheck.h"
#include "archive/deflate/DeflateEngine.h"

namespace deflate {

class BitOutput {
 public:
  // Starts an entry on the caller's buffer of kDeflateOutputBufferBytes.
  void Start(DeflateIo* io, uint8_t* buffer, DeflateErrors* errors);

  // Appends the low `length` bits of `value` (length 1 .. 15). The 32-bit
  // buffer never holds more than 16 + 15 bits: above 16 its low half goes out.
  void SendBits(uint32_t value, int length) {
    errors_->Expect(length >= 1 && length <= 15, DeflateCheck::kInvalidLength);
    bits_sent_ += static_cast<uint32_t>(length);
    bit_buffer_ |= value << bit_count_;
    bit_count_ += length;
    if (bit_count_ > 16) {
      PutShort(bit_buffer_);
      bit_buffer_ >>= 16;
      bit_count_ -= 16;
    }
  }

  // Pads the pending bits with zeros to a byte boundary and sends them.
  void AlignToByte();
  // A stored block's body after its 3 header bits: alignment, the length and
  // its complement, then the bytes themselves straight through the io.
  void SendStored(const uint8_t* data, uint16_t length);
  // Hands whatever the buffer holds to the io.
  void FlushBuffer();

  // Bits produced so far in this entry, padding included.
  uint64_t BitsSent() const { return bits_sent_; }

 private:
  // Writes the low 16 bits, low byte first; makes room when fewer than two
  // bytes of the buffer are left.
  void PutShort(uint32_t word) {
    if (position_ >= kDeflateOutputBufferBytes - 1) FlushBuffer();
    buffer_[position_++] = static_cast<uint8_t>(word);
    buffer_[position_++] = static_cast<uint8_t>(word >> 8);
  }
  void PutByte(uint8_t byte) {
    if (position_ >= kDeflateOutputBufferBytes) FlushBuffer();
    buffer_[position_++] = byte;
  }

  DeflateIo* io_ = nullptr;
  uint8_t* buffer_ = nullptr;
  DeflateErrors* errors_ = nullptr;
  uint32_t position_ = 0;    // next free byte of buffer_
  uint32_t bit_buffer_ = 0;  // pending bits, the oldest in bit 0
  int bit_count_ = 0;        // pending bits in bit_buffer_, 0 .. 16 between calls
  uint64_t bits_sent_ = 0;
};

}  // namespace deflate
