#pragma once
// Internal to the deflate library: collects the symbols of one block (the
// tally) and, at the block's end, codes them as a stored, fixed-code or
// dynamic-code block, whichever is shortest.

#include <cstdint>

#include "archive/deflate/BitOutput.h"
#include "archive/deflate/DeflateCheck.h"
#include "archive/deflate/HuffmanTree.h"

namespace deflate {

inline constexpr uint32_t kMinMatch = 3;
inline constexpr uint32_t kMaxMatch = 258;
inline constexpr uint32_t kWindowSize = 32768;
// A match needs kMaxMatch bytes ahead plus kMinMatch + 1 to insert the string
// after it; the farthest distance keeps that much of the window in front.
inline constexpr uint32_t kMinLookahead = kMaxMatch + kMinMatch + 1;
inline constexpr uint32_t kMaxDistance = kWindowSize - kMinLookahead;
static_assert(kMinLookahead == 262 && kMaxDistance == 32506);

// Symbols per block: a block ends one short of kSymbolBufferSize symbols (a
// stored block's 16-bit length stays in range).
inline constexpr uint32_t kSymbolBufferSize = 0x8000;

class DeflateBlock {
 public:
  // Starts an entry: rebuilds the code maps and fixed codes, clears the
  // compressed length and opens the first block.
  void Start(BitOutput* bits, DeflateErrors* errors, int32_t level);

  // Records a literal byte. `block_input_bytes` is the input from the
  // block's start to the current position. Returns true when the block
  // should end here.
  bool TallyLiteral(uint8_t literal, uint64_t block_input_bytes) {
    symbols_[symbol_count_++] = literal;
    literal_tree_[literal].freq++;
    return EndSymbol(block_input_bytes);
  }

  // Records a match of `length` (kMinMatch .. kMaxMatch) at `distance`
  // (1 .. kMaxDistance). Returns true when the block should end here.
  bool TallyMatch(uint32_t distance, uint32_t length, uint64_t block_input_bytes) {
    uint32_t length_index = length - kMinMatch;
    uint32_t distance_index = distance - 1;
    uint32_t distance_code = DistanceCode(distance_index);
    errors_->Expect(distance_index < kMaxDistance && length_index <= kMaxMatch - kMinMatch &&
                        distance_code < kDistanceCodes,
                    DeflateCheck::kBadMatch);
    symbols_[symbol_count_++] = distance_code << kCodeShift | (distance & kDistanceMask) << kDistanceShift |
                                (length_index & kLengthIndexMask);
    literal_tree_[length_code_[length_index & kLengthIndexMask] + kLiteralCount + 1].freq++;
    distance_tree_[distance_code].freq++;
    match_count_++;
    return EndSymbol(block_input_bytes);
  }

  // Ends the block: `data` is the block's input when it is still in the
  // window (a stored block is possible), else null; `stored_length` is its
  // byte count. The last block also flushes the output to a byte boundary
  // and to the io. Returns the entry's compressed length so far in bytes.
  uint64_t EndBlock(const uint8_t* data, uint64_t stored_length, bool last);

 private:
  // Asks to end the block when the buffer is full or when, from level 3 on,
  // the block looks well compressible already.
  bool EndSymbol(uint64_t block_input_bytes) {
    if (level_ > 2 && (symbol_count_ & 0xFFF) == 0 && WorthEnding(block_input_bytes)) return true;
    return symbol_count_ == kSymbolBufferSize - 1;
  }
  bool WorthEnding(uint64_t block_input_bytes) const;
  uint32_t DistanceCode(uint32_t distance_index) const {
    return distance_index < 256 ? distance_code_[distance_index] : distance_code_[256 + ((distance_index >> 7) & 0xFF)];
  }

  void BuildCodeMaps();
  void StartBlock();
  int BuildBitLengthTree();
  // Count, then send, the symbols that describe a tree's code lengths.
  void ScanTree(TreeNode* tree, int max_code);
  void SendTree(TreeNode* tree, int max_code);
  void SendAllTrees(int literal_codes, int distance_codes, int bit_length_codes);
  void SendSymbols(const TreeNode* literal_tree, const TreeNode* distance_tree);
  void SendCode(int symbol, const TreeNode* tree) { bits_->SendBits(tree[symbol].code, tree[symbol].len); }

  BitOutput* bits_ = nullptr;
  DeflateErrors* errors_ = nullptr;
  int32_t level_ = 0;

  // Code maps, rebuilt for every entry.
  uint8_t length_code_[256];            // match length - 3 -> length code 0 .. 28
  uint8_t distance_code_[512];          // distance - 1 (< 256), then 256 + (distance - 1) / 128 -> code
  int base_length_[kLengthCodeCount];   // first length - 3 of each length code
  int base_distance_[kDistanceCodes];   // first distance - 1 of each distance code
  TreeNode fixed_literal_tree_[kLiteralLengthCodes + 2];  // all 288 fixed codes
  TreeNode fixed_distance_tree_[kDistanceCodes];

  // The block's trees; the slots past the alphabet hold internal nodes.
  TreeNode literal_tree_[kHeapSize];
  TreeNode distance_tree_[2 * kDistanceCodes + 1];
  TreeNode bit_length_tree_[2 * kBitLengthCodes + 1];
  TreeDesc literal_desc_{};
  TreeDesc distance_desc_{};
  TreeDesc bit_length_desc_{};
  HuffmanBuilder builder_;

  // The block's symbols, one record each. A literal is its byte. A match
  // holds its length - 3 in bits 0-7, its distance in bits 8-22 and its
  // distance code from bit 24 on; a distance is at least 1, so every match
  // record is 256 or more.
  static constexpr uint32_t kLengthIndexMask = 0xFF;
  static constexpr uint32_t kDistanceShift = 8;
  static constexpr uint32_t kDistanceMask = 0x7FFF;
  static constexpr uint32_t kCodeShift = 24;
  static_assert(kMaxDistance <= kDistanceMask);
  uint32_t symbols_[kSymbolBufferSize];
  uint32_t symbol_count_ = 0;
  uint32_t match_count_ = 0;

  uint64_t optimal_bits_ = 0;     // block size with the dynamic codes and their description
  uint64_t fixed_bits_ = 0;       // block size with the fixed codes
  uint64_t compressed_bits_ = 0;  // the entry's output so far
};

}  // namespace deflate
