#include "archive/deflate/DeflateBlock.h"

#include <algorithm>

namespace deflate {
namespace {

constexpr uint8_t kExtraLengthBits[kLengthCodeCount] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kExtraDistanceBits[kDistanceCodes] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kExtraBitLengthBits[kBitLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// The order in which a dynamic block sends the bit-length code lengths.
constexpr uint8_t kBitLengthOrder[kBitLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Bit-length symbols that repeat: the previous length 3-6 times, a zero
// length 3-10 times, a zero length 11-138 times.
constexpr int kRepeatPrevious = 16;
constexpr int kRepeatZeros = 17;
constexpr int kRepeatManyZeros = 18;

// Block types as sent in bits 1-2 of the block header.
constexpr uint32_t kStoredBlock = 0;
constexpr uint32_t kFixedBlock = 1;
constexpr uint32_t kDynamicBlock = 2;

}  // namespace

void DeflateBlock::Start(BitOutput* bits, DeflateErrors* errors, int32_t level) {
  bits_ = bits;
  errors_ = errors;
  level_ = level;
  compressed_bits_ = 0;
  literal_desc_ = {literal_tree_, fixed_literal_tree_, kExtraLengthBits, kLiteralCount + 1,
                   kLiteralLengthCodes, kMaxCodeBits, 0};
  distance_desc_ = {distance_tree_, fixed_distance_tree_, kExtraDistanceBits, 0, kDistanceCodes, kMaxCodeBits, 0};
  bit_length_desc_ = {bit_length_tree_, nullptr, kExtraBitLengthBits, 0, kBitLengthCodes, kMaxBitLengthBits, 0};
  BuildCodeMaps();
  StartBlock();
}

void DeflateBlock::BuildCodeMaps() {
  int length = 0;
  int code;
  for (code = 0; code < kLengthCodeCount - 1; code++) {
    base_length_[code] = length;
    for (int n = 0; n < (1 << kExtraLengthBits[code]); n++) length_code_[length++] = static_cast<uint8_t>(code);
  }
  errors_->Expect(length == 256, DeflateCheck::kLengthCodeCount);
  // Length 258 fits code 284 with all extra bits set too; code 285 is shorter.
  length_code_[255] = static_cast<uint8_t>(code);
  base_length_[code] = kMaxMatch - kMinMatch;

  int distance = 0;
  for (code = 0; code < 16; code++) {
    base_distance_[code] = distance;
    for (int n = 0; n < (1 << kExtraDistanceBits[code]); n++) distance_code_[distance++] = static_cast<uint8_t>(code);
  }
  errors_->Expect(distance == 256, DeflateCheck::kDistanceCodeCount);
  distance >>= 7;  // from here on the map is indexed by distance / 128
  for (; code < kDistanceCodes; code++) {
    base_distance_[code] = distance << 7;
    for (int n = 0; n < (1 << (kExtraDistanceBits[code] - 7)); n++) {
      distance_code_[256 + distance++] = static_cast<uint8_t>(code);
    }
  }
  errors_->Expect(distance == 256, DeflateCheck::kFarDistanceCodeCount);

  // The fixed codes of RFC 1951.
  uint16_t counts[kMaxCodeBits + 1] = {};
  for (int n = 0; n < kLiteralLengthCodes + 2; n++) {
    int len = n <= 143 ? 8 : n <= 255 ? 9 : n <= 279 ? 7 : 8;
    fixed_literal_tree_[n] = TreeNode{0, 0, 0, static_cast<uint16_t>(len)};
    counts[len]++;
  }
  HuffmanBuilder::AssignCodes(fixed_literal_tree_, kLiteralLengthCodes + 1, counts, *errors_);
  for (int n = 0; n < kDistanceCodes; n++) {
    fixed_distance_tree_[n] = TreeNode{0, ReverseBits(static_cast<uint32_t>(n), 5), 0, 5};
  }
}

void DeflateBlock::StartBlock() {
  for (int n = 0; n < kLiteralLengthCodes; n++) literal_tree_[n].freq = 0;
  for (int n = 0; n < kDistanceCodes; n++) distance_tree_[n].freq = 0;
  for (int n = 0; n < kBitLengthCodes; n++) bit_length_tree_[n].freq = 0;
  literal_tree_[kEndOfBlock].freq = 1;
  optimal_bits_ = fixed_bits_ = 0;
  symbol_count_ = match_count_ = 0;
}

bool DeflateBlock::WorthEnding(uint64_t block_input_bytes) const {
  // Upper bound of the coded size: a byte per symbol plus the distances.
  uint64_t out_bytes = uint64_t{symbol_count_} * 8;
  for (int code = 0; code < kDistanceCodes; code++) {
    out_bytes += uint64_t{distance_tree_[code].freq} * (5 + kExtraDistanceBits[code]);
  }
  out_bytes >>= 3;
  return match_count_ < symbol_count_ / 2 && out_bytes < block_input_bytes / 2;
}

// Walks the code lengths of tree[0 .. max_code] as the bit-length symbols
// that send them with run-length coding, calling
// `emit(symbol, extra_value, extra_bits)` for each in order: a nonzero length
// is run-coded only from 4 equal lengths on (sent once, then repeated 3-6
// times), a zero length from 3 on.
template <typename Emit>
void WalkCodeLengths(TreeNode* tree, int max_code, Emit emit) {
  int previous = -1;
  int next = tree[0].len;
  int count = 0;
  int max_count = next == 0 ? 138 : 7;
  int min_count = next == 0 ? 3 : 4;
  tree[max_code + 1].len = 0xFFFF;  // guard: ends the last run

  for (int n = 0; n <= max_code; n++) {
    int current = next;
    next = tree[n + 1].len;
    if (++count < max_count && current == next) continue;
    if (count < min_count) {
      do emit(current, 0, 0);
      while (--count != 0);
    } else if (current != 0) {
      if (current != previous) {
        emit(current, 0, 0);
        count--;
      }
      emit(kRepeatPrevious, count - 3, 2);
    } else if (count <= 10) {
      emit(kRepeatZeros, count - 3, 3);
    } else {
      emit(kRepeatManyZeros, count - 11, 7);
    }
    count = 0;
    previous = current;
    if (next == 0) {
      max_count = 138, min_count = 3;
    } else if (current == next) {
      max_count = 6, min_count = 3;
    } else {
      max_count = 7, min_count = 4;
    }
  }
}

void DeflateBlock::ScanTree(TreeNode* tree, int max_code) {
  WalkCodeLengths(tree, max_code, [this](int symbol, int, int) { bit_length_tree_[symbol].freq++; });
}

void DeflateBlock::SendTree(TreeNode* tree, int max_code) {
  WalkCodeLengths(tree, max_code, [this](int symbol, int extra_value, int extra_bits) {
    SendCode(symbol, bit_length_tree_);
    if (extra_bits != 0) bits_->SendBits(static_cast<uint32_t>(extra_value), extra_bits);
  });
}

// Builds the tree of the code-length symbols; returns the index in
// kBitLengthOrder of the last length to send (at least 3: four are always sent).
int DeflateBlock::BuildBitLengthTree() {
  ScanTree(literal_tree_, literal_desc_.max_code);
  ScanTree(distance_tree_, distance_desc_.max_code);
  uint64_t unused_fixed_bits = 0;
  builder_.BuildTree(bit_length_desc_, optimal_bits_, unused_fixed_bits, *errors_);

  int max_index;
  for (max_index = kBitLengthCodes - 1; max_index >= 3; max_index--) {
    if (bit_length_tree_[kBitLengthOrder[max_index]].len != 0) break;
  }
  // The three code counts and the 3-bit code lengths.
  optimal_bits_ += 3 * (static_cast<uint64_t>(max_index) + 1) + 5 + 5 + 4;
  return max_index;
}

void DeflateBlock::SendAllTrees(int literal_codes, int distance_codes, int bit_length_codes) {
  errors_->Expect(literal_codes >= 257 && distance_codes >= 1 && bit_length_codes >= 4,
                  DeflateCheck::kNotEnoughCodes);
  errors_->Expect(literal_codes <= kLiteralLengthCodes && distance_codes <= kDistanceCodes &&
                      bit_length_codes <= kBitLengthCodes,
                  DeflateCheck::kTooManyCodes);
  bits_->SendBits(static_cast<uint32_t>(literal_codes - 257), 5);
  bits_->SendBits(static_cast<uint32_t>(distance_codes - 1), 5);
  bits_->SendBits(static_cast<uint32_t>(bit_length_codes - 4), 4);
  for (int rank = 0; rank < bit_length_codes; rank++) {
    bits_->SendBits(bit_length_tree_[kBitLengthOrder[rank]].len, 3);
  }
  SendTree(literal_tree_, literal_codes - 1);
  SendTree(distance_tree_, distance_codes - 1);
}

void DeflateBlock::SendSymbols(const TreeNode* literal_tree, const TreeNode* distance_tree) {
  // Every code this block uses must have a length the bit output takes.
  bool bad_length = false;
  for (int n = 0; n < kLiteralLengthCodes; n++) {
    bad_length |= literal_tree_[n].freq != 0 && static_cast<uint32_t>(literal_tree[n].len - 1) > 14u;
  }
  for (int n = 0; n < kDistanceCodes; n++) {
    bad_length |= distance_tree_[n].freq != 0 && static_cast<uint32_t>(distance_tree[n].len - 1) > 14u;
  }
  errors_->Expect(!bad_length, DeflateCheck::kInvalidLength);

  // Each match length's code and extra bits as one piece of at most 20 bits
  // (nothing for the codes the block does not use: their lengths are not set).
  struct Piece {
    uint32_t bits;
    uint32_t length;
  };
  Piece lengths[kLengthIndexMask + 1];
  for (uint32_t index = 0; index <= kLengthIndexMask; index++) {
    uint32_t code = length_code_[index];
    const TreeNode& node = literal_tree[code + kLiteralCount + 1];
    lengths[index] = literal_tree_[code + kLiteralCount + 1].freq == 0
                         ? Piece{0, 0}
                         : Piece{node.code | (index - static_cast<uint32_t>(base_length_[code])) << node.len,
                                 node.len + uint32_t{kExtraLengthBits[code]}};
  }

  // A match takes at most 20 + 28 bits, a literal 15: one flush per symbol.
  BitOutput::Run run(*bits_);
  bool bad_code = false;
  for (uint32_t i = 0; i < symbol_count_; i++) {
    const uint32_t symbol = symbols_[i];
    if (symbol <= 0xFF) {
      run.Send(literal_tree[symbol].code, literal_tree[symbol].len);
    } else {
      const Piece& length = lengths[symbol & kLengthIndexMask];
      run.Send(length.bits, length.length);
      const uint32_t code = symbol >> kCodeShift;
      bad_code |= code >= kDistanceCodes;
      const uint32_t extra = ((symbol >> kDistanceShift) & kDistanceMask) - 1 - static_cast<uint32_t>(base_distance_[code]);
      const TreeNode& node = distance_tree[code];
      run.Send(node.code | uint64_t{extra} << node.len, node.len + uint32_t{kExtraDistanceBits[code]});
    }
    run.Flush();
  }
  run.Send(literal_tree[kEndOfBlock].code, literal_tree[kEndOfBlock].len);
  run.Finish();
  errors_->Expect(!bad_code, DeflateCheck::kBadDistanceCode);
}

uint64_t DeflateBlock::EndBlock(const uint8_t* data, uint64_t stored_length, bool last) {
  builder_.BuildTree(literal_desc_, optimal_bits_, fixed_bits_, *errors_);
  builder_.BuildTree(distance_desc_, optimal_bits_, fixed_bits_, *errors_);
  int max_bit_length_index = BuildBitLengthTree();

  // Sizes in bytes including the 3 header bits.
  uint64_t optimal_bytes = (optimal_bits_ + 3 + 7) >> 3;
  uint64_t fixed_bytes = (fixed_bits_ + 3 + 7) >> 3;
  optimal_bytes = std::min(optimal_bytes, fixed_bytes);

  uint32_t last_bit = last ? 1 : 0;
  if (stored_length + 4 <= optimal_bytes && data != nullptr) {
    // 4: the length and its complement
    bits_->SendBits((kStoredBlock << 1) + last_bit, 3);
    compressed_bits_ = (compressed_bits_ + 3 + 7) & ~uint64_t{7};
    compressed_bits_ += (stored_length + 4) << 3;
    bits_->SendStored(data, static_cast<uint16_t>(stored_length));
  } else if (fixed_bytes == optimal_bytes) {
    bits_->SendBits((kFixedBlock << 1) + last_bit, 3);
    SendSymbols(fixed_literal_tree_, fixed_distance_tree_);
    compressed_bits_ += 3 + fixed_bits_;
  } else {
    bits_->SendBits((kDynamicBlock << 1) + last_bit, 3);
    SendAllTrees(literal_desc_.max_code + 1, distance_desc_.max_code + 1, max_bit_length_index + 1);
    SendSymbols(literal_tree_, distance_tree_);
    compressed_bits_ += 3 + optimal_bits_;
  }
  errors_->Expect(compressed_bits_ == bits_->BitsSent(), DeflateCheck::kBadCompressedSize);
  StartBlock();

  if (last) {
    bits_->AlignToByte();
    bits_->FlushBuffer();
    compressed_bits_ += 7;
  }
  return compressed_bits_ >> 3;
}

}  // namespace deflate
