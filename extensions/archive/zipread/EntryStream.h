#pragma once
// Internal to the zip reader: the data of one entry, opened raw through
// minizip and decoded here: traditional decryption, raw inflation, and the
// CRC-32 and length checked at the end.

#include <minizip/unzip.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/zipformat/ZipCipher.h"
#include "archive/zipformat/ZipResult.h"

class EntryStream {
 public:
  EntryStream() = default;
  EntryStream(const EntryStream&) = delete;
  EntryStream& operator=(const EntryStream&) = delete;
  ~EntryStream();

  // Opens the current entry of `zip`, described by `info`. An encrypted entry
  // is decrypted with `password` (none reads as the empty password).
  // kZipCodecFailed when the entry cannot be opened or its method is not
  // stored or deflated.
  ZipResult Open(unzFile zip, const unz_file_info64& info, const std::optional<std::string>& password);

  // Produces up to `capacity` bytes into `out`; `*produced` gets their number.
  // kZipWrongPassword when the encryption header's check byte disagrees (found
  // at the first read) or when an encrypted entry's data does not inflate or
  // fails its length or CRC-32; kZipCodecFailed for such data of an entry
  // that is not encrypted, and for data that ends early.
  ZipResult Read(uint8_t* out, uint32_t capacity, uint32_t* produced);

  // The whole entry was produced and verified.
  bool Finished() const { return finished_; }
  bool IsOpen() const { return zip_ != nullptr; }
  void Close();

 private:
  ZipResult CheckEncryptionHeader();
  // Reads up to `size` stored bytes of the entry, decrypted; `*got` is 0 at its end.
  ZipResult ReadRaw(uint8_t* buffer, uint32_t size, uint32_t* got);
  ZipResult ReadStored(uint8_t* out, uint32_t capacity, uint32_t* produced);
  ZipResult ReadDeflated(uint8_t* out, uint32_t capacity, uint32_t* produced);
  ZipResult Inflate(uint8_t* out, uint32_t capacity, uint32_t* produced);
  ZipResult BadData() const;
  ZipResult Verify();

  unzFile zip_ = nullptr;
  uint32_t method_ = 0;
  uint32_t expectedCrc_ = 0;
  uint64_t expectedSize_ = 0;
  uint8_t checkByte_ = 0;  // expected last byte of the decrypted encryption header
  std::optional<ZipCipher> cipher_;  // set for an encrypted entry
  bool headerChecked_ = false;
  bool inflating_ = false;  // inflater initialised
  bool inputEnded_ = false;  // every stored byte went to the inflater
  bool streamEnded_ = false;
  bool finished_ = false;
  uint32_t crc_ = 0;
  uint64_t total_ = 0;  // bytes produced so far
  z_stream inflater_{};
  std::vector<uint8_t> input_;  // raw input for the inflater
};
