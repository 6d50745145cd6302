/*
 * Encrypts or decrypts one byte at a time with three keys that the password sets first. The keys
 * also change with each byte handled, so bytes must pass in stream order.
 */
#include "archive/zipformat/ZipCipher.h"

#include <zlib.h>

namespace {

uint32_t CrcStep(uint32_t crc, uint8_t byte) { return get_crc_table()[(crc ^ byte) & 0xFF] ^ (crc >> 8); }

}  // namespace

ZipCipher::ZipCipher(std::string_view password) : keys_{0x12345678, 0x23456789, 0x34567890} {
  for (char c : password) Update(static_cast<uint8_t>(c));
}

uint8_t ZipCipher::StreamByte() const {
  const uint32_t t = (keys_[2] | 2) & 0xFFFF;
  return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

void ZipCipher::Update(uint8_t plain) {
  keys_[0] = CrcStep(keys_[0], plain);
  keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813 + 1;
  keys_[2] = CrcStep(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
}

uint8_t ZipCipher::Decrypt(uint8_t cipher) {
  const uint8_t plain = cipher ^ StreamByte();
  // The keys advance by the plain byte here and in Encrypt, which keeps both sides in step.
  Update(plain);
  return plain;
}

uint8_t ZipCipher::Encrypt(uint8_t plain) {
  const uint8_t cipher = plain ^ StreamByte();
  Update(plain);
  return cipher;
}
