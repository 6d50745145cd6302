/*
 * Moves pending bits into the byte buffer and the buffer to the io, keeping the counts that
 * BitsSent adds up.
 */
#include "archive/deflate/BitOutput.h"

namespace deflate {

void BitOutput::Start(DeflateIo* io, uint8_t* buffer, DeflateErrors* errors) {
  io_ = io;
  buffer_ = buffer;
  errors_ = errors;
  position_ = 0;
  bit_buffer_ = 0;
  bit_count_ = 0;
  bytes_flushed_ = 0;
}

void BitOutput::AlignToByte() {
  // With 11 bits pending this sends two bytes and leaves the count at -5, hence the reset below.
  for (; bit_count_ > 0; bit_count_ -= 8) {
    PutByte(static_cast<uint8_t>(bit_buffer_));
    bit_buffer_ >>= 8;
  }
  bit_buffer_ = 0;
  bit_count_ = 0;
}

void BitOutput::SendStored(const uint8_t* data, uint16_t length) {
  AlignToByte();
  for (uint16_t field : {length, static_cast<uint16_t>(~length)}) {
    PutByte(static_cast<uint8_t>(field));
    PutByte(static_cast<uint8_t>(field >> 8));
  }
  // The data bypasses the buffer, so everything buffered must go out first.
  FlushBuffer();
  if (length > 0) io_->WriteOutput(data, length);
  bytes_flushed_ += length;
}

void BitOutput::FlushBuffer() {
  if (position_ > 0) io_->WriteOutput(buffer_, position_);
  bytes_flushed_ += position_;
  position_ = 0;
}

}  // namespace deflate
