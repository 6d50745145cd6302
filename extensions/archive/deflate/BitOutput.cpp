#include "archive/deflate/BitOutput.h"

namespace deflate {

void BitOutput::Start(DeflateIo* io, uint8_t* buffer, DeflateErrors* errors) {
  io_ = io;
  buffer_ = buffer;
  errors_ = errors;
  position_ = 0;
  bit_buffer_ = 0;
  bit_count_ = 0;
  bits_sent_ = 0;
}

void BitOutput::AlignToByte() {
  if (bit_count_ > 8) {
    PutShort(bit_buffer_);
  } else if (bit_count_ > 0) {
    PutByte(static_cast<uint8_t>(bit_buffer_));
  }
  bit_buffer_ = 0;
  bit_count_ = 0;
  bits_sent_ = (bits_sent_ + 7) & ~uint64_t{7};
}

void BitOutput::SendStored(const uint8_t* data, uint16_t length) {
  AlignToByte();
  PutShort(length);
  PutShort(static_cast<uint16_t>(~length));
  bits_sent_ += 2 * 16;
  FlushBuffer();
  if (length > 0) io_->WriteOutput(data, length);
  bits_sent_ += uint64_t{length} << 3;
}

void BitOutput::FlushBuffer() {
  if (position_ > 0) io_->WriteOutput(buffer_, position_);
  position_ = 0;
}

}  // namespace deflate
