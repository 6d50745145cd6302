#pragma once
// Internal to the deflate library: the engine's self-checks and their texts.
// A failed check only records its text (the first one wins); compression goes
// on, and the caller treats a recorded text as failure of the entry.

#include <cstdint>

namespace deflate {

enum class DeflateCheck : uint8_t {
  kBadPackLevel,
  kBadMatch,
  kInvalidLength,
  kBadCompressedSize,
  kLengthCodeCount,
  kDistanceCodeCount,
  kFarDistanceCodeCount,
  kInconsistentBitCounts,
  kTooManyCodes,
  kNotEnoughCodes,
  kBadDistanceCode,
  kInsufficientLookahead,
  kNoFuture,
  kWildScan,
  kMoreTooSmall,
  kCount,
};

const char* DeflateCheckMessage(DeflateCheck check);

class DeflateErrors {
 public:
  void Clear() { message_ = nullptr; }
  // Records `check` unless `ok`; keeps the first recorded text.
  void Expect(bool ok, DeflateCheck check) {
    if (!ok && message_ == nullptr) message_ = DeflateCheckMessage(check);
  }
  const char* Message() const { return message_; }

 private:
  const char* message_ = nullptr;
};

}  // namespace deflate
