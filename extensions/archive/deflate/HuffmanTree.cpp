#include "archive/deflate/HuffmanTree.h"

#include <algorithm>
#include <iterator>

namespace deflate {

namespace {
constexpr int kHeapTop = 1;
}  // namespace

void HuffmanBuilder::SiftDown(const TreeNode* tree, int k) {
  int v = heap_[k];
  int j = k << 1;
  while (j <= heap_len_) {
    if (j < heap_len_ && Smaller(tree, heap_[j + 1], heap_[j])) j++;
    if (Smaller(tree, v, heap_[j])) break;
    heap_[k] = heap_[j];
    k = j;
    j <<= 1;
  }
  heap_[k] = v;
}

// ALGORITHM: the lengths of the unconstrained Huffman tree come from the
// parents' lengths, visiting nodes from the root down (heap_ from heap_max_ on
// holds them in that order). Leaves deeper than the limit are clamped; the
// length counts are then repaired by moving leaves down from shorter lengths
// two at a time, and the lengths are dealt out again, longest to the rarest.
void HuffmanBuilder::ComputeLengths(TreeDesc& desc, uint64_t& optimal_bits, uint64_t& fixed_bits) {
  TreeNode* tree = desc.tree;
  std::fill(std::begin(length_counts_), std::end(length_counts_), uint16_t{0});
  int overflow = 0;

  tree[heap_[heap_max_]].len = 0;  // the root
  int h;
  for (h = heap_max_ + 1; h < kHeapSize; h++) {
    int n = heap_[h];
    int bits = tree[tree[n].dad].len + 1;
    if (bits > desc.max_length) {
      bits = desc.max_length;
      overflow++;
    }
    tree[n].len = static_cast<uint16_t>(bits);
    if (n > desc.max_code) continue;  // an internal node

    length_counts_[bits]++;
    int extra = n >= desc.extra_base ? desc.extra_bits[n - desc.extra_base] : 0;
    uint64_t freq = tree[n].freq;
    optimal_bits += freq * static_cast<uint64_t>(bits + extra);
    if (desc.fixed_tree != nullptr) fixed_bits += freq * static_cast<uint64_t>(desc.fixed_tree[n].len + extra);
  }
  if (overflow == 0) return;

  do {
    int bits = desc.max_length - 1;
    while (length_counts_[bits] == 0) bits--;
    length_counts_[bits]--;
    length_counts_[bits + 1] += 2;
    length_counts_[desc.max_length]--;
    overflow -= 2;
  } while (overflow > 0);

  for (int bits = desc.max_length; bits != 0; bits--) {
    int n = length_counts_[bits];
    while (n != 0) {
      int m = heap_[--h];
      if (m > desc.max_code) continue;
      if (tree[m].len != bits) {
        optimal_bits += (static_cast<uint64_t>(bits) - tree[m].len) * tree[m].freq;
        tree[m].len = static_cast<uint16_t>(bits);
      }
      n--;
    }
  }
}

void HuffmanBuilder::AssignCodes(TreeNode* tree, int max_code, const uint16_t* length_counts,
                                 DeflateErrors& errors) {
  uint16_t next_code[kMaxCodeBits + 1];
  uint16_t code = 0;
  next_code[0] = 0;
  for (int bits = 1; bits <= kMaxCodeBits; bits++) {
    code = static_cast<uint16_t>((code + length_counts[bits - 1]) << 1);
    next_code[bits] = code;
  }
  // A complete prefix code uses up every code value of the longest length.
  errors.Expect(code + length_counts[kMaxCodeBits] - 1 == (1 << kMaxCodeBits) - 1,
                DeflateCheck::kInconsistentBitCounts);

  for (int n = 0; n <= max_code; n++) {
    int len = tree[n].len;
    if (len == 0) continue;
    tree[n].code = ReverseBits(next_code[len]++, len);
  }
}

void HuffmanBuilder::BuildTree(TreeDesc& desc, uint64_t& optimal_bits, uint64_t& fixed_bits,
                               DeflateErrors& errors) {
  TreeNode* tree = desc.tree;
  int max_code = -1;
  heap_len_ = 0;
  heap_max_ = kHeapSize;

  for (int n = 0; n < desc.elems; n++) {
    if (tree[n].freq != 0) {
      heap_[++heap_len_] = max_code = n;
      depth_[n] = 0;
    } else {
      tree[n].len = 0;
    }
  }

  // A code needs at least two symbols so that every symbol takes a bit, and
  // the distance tree must exist even in a block without matches.
  while (heap_len_ < 2) {
    int dummy = heap_[++heap_len_] = (max_code < 2 ? ++max_code : 0);
    tree[dummy].freq = 1;
    depth_[dummy] = 0;
    optimal_bits--;
    if (desc.fixed_tree != nullptr) fixed_bits -= desc.fixed_tree[dummy].len;
  }
  desc.max_code = max_code;

  for (int n = heap_len_ / 2; n >= 1; n--) SiftDown(tree, n);

  // Join the two rarest nodes under a new parent until one node is left.
  int node = desc.elems;
  do {
    int n = heap_[kHeapTop];
    heap_[kHeapTop] = heap_[heap_len_--];
    SiftDown(tree, kHeapTop);
    int m = heap_[kHeapTop];

    heap_[--heap_max_] = n;
    heap_[--heap_max_] = m;

    tree[node].freq = static_cast<uint16_t>(tree[n].freq + tree[m].freq);
    depth_[node] = static_cast<uint8_t>(std::max(depth_[n], depth_[m]) + 1);
    tree[n].dad = tree[m].dad = static_cast<uint16_t>(node);
    heap_[kHeapTop] = node++;
    SiftDown(tree, kHeapTop);
  } while (heap_len_ >= 2);
  heap_[--heap_max_] = heap_[kHeapTop];

  ComputeLengths(desc, optimal_bits, fixed_bits);
  AssignCodes(tree, max_code, length_counts_, errors);
}

}  // namespace deflate
