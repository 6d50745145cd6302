#pragma once
// The traditional zip encryption: three 32-bit keys driven by the plain text.

#include <cstdint>
#include <string_view>

class ZipCipher {
 public:
  // Size of the encryption header in front of an entry's data.
  static constexpr int kHeaderSize = 12;

  // Keys from the password.
  explicit ZipCipher(std::string_view password);

  uint8_t Decrypt(uint8_t cipher);
  uint8_t Encrypt(uint8_t plain);

 private:
  uint8_t StreamByte() const;
  void Update(uint8_t plain);

  uint32_t keys_[3];
};
