#pragma once
// Internal to the deflate library: length-limited Huffman codes for one block
// (RFC 1951 construction). A tree is an array of nodes: the leaves are the
// alphabet's symbols, the internal nodes follow them.

#include <cstdint>

#include "archive/deflate/DeflateCheck.h"

namespace deflate {

inline constexpr int kMaxCodeBits = 15;      // longest literal/length or distance code
inline constexpr int kMaxBitLengthBits = 7;  // longest code of the bit-length tree
inline constexpr int kLiteralCount = 256;
inline constexpr int kEndOfBlock = 256;
inline constexpr int kLengthCodeCount = 29;
inline constexpr int kLiteralLengthCodes = kLiteralCount + 1 + kLengthCodeCount;  // 286
inline constexpr int kDistanceCodes = 30;
inline constexpr int kBitLengthCodes = 19;
// Leaves plus internal nodes of the largest tree, plus the guard slot that the
// run scan writes past the last used code.
inline constexpr int kHeapSize = 2 * kLiteralLengthCodes + 1;

struct TreeNode {
  uint16_t freq;  // symbol count in the block (leaves) or sum of the children
  uint16_t code;  // bit-reversed code, ready for BitOutput::SendBits
  uint16_t dad;   // parent node while the tree is built
  uint16_t len;   // code length in bits, 0 for an unused symbol
};

// What BuildTree needs to know about one alphabet.
struct TreeDesc {
  TreeNode* tree;
  const TreeNode* fixed_tree;  // the fixed code of the alphabet, or null
  const uint8_t* extra_bits;   // extra bits of the codes from extra_base on
  int extra_base;
  int elems;                   // symbols in the alphabet
  int max_length;              // code length limit
  int max_code;                // out: largest symbol with a nonzero count
};

class HuffmanBuilder {
 public:
  // Gives every used symbol of `desc.tree` a code length (at most
  // desc.max_length) and a code, sets desc.max_code, and adds the block's
  // cost in bits with these codes to `optimal_bits` and with the fixed codes
  // to `fixed_bits`. Pads a tree of fewer than two used symbols with dummy
  // symbols of count 1, whose cost is taken out of both sums again.
  void BuildTree(TreeDesc& desc, uint64_t& optimal_bits, uint64_t& fixed_bits, DeflateErrors& errors);

  // Assigns the canonical codes for the lengths in `tree[0 .. max_code]`;
  // `length_counts[b]` is the number of codes of length b.
  static void AssignCodes(TreeNode* tree, int max_code, const uint16_t* length_counts, DeflateErrors& errors);

 private:
  void SiftDown(const TreeNode* tree, int k);
  bool Smaller(const TreeNode* tree, int n, int m) const {
    return tree[n].freq < tree[m].freq || (tree[n].freq == tree[m].freq && depth_[n] <= depth_[m]);
  }
  void ComputeLengths(TreeDesc& desc, uint64_t& optimal_bits, uint64_t& fixed_bits);

  // heap_[1 .. heap_len_] is a min-heap of nodes; heap_[heap_max_ ..] holds
  // the nodes already taken out, in increasing order of frequency.
  int heap_[kHeapSize];
  int heap_len_ = 0;
  int heap_max_ = 0;
  uint8_t depth_[kHeapSize];  // height of each subtree, breaks frequency ties
  uint16_t length_counts_[kMaxCodeBits + 1];
};

// Reverses the low `length` bits of `code`.
inline uint16_t ReverseBits(uint32_t code, int length) {
  uint32_t result = 0;
  while (length-- > 0) {
    result = (result << 1) | (code & 1);
    code >>= 1;
  }
  return static_cast<uint16_t>(result);
}

}  // namespace deflate
