// Internal to runtime/surface: pixel and plane blocks from the library heap.
#pragma once

#include <cstdint>
#include <memory>

namespace surface_memory {

// Blocks of this size or more are refused (as out of memory): every offset
// inside a surface must fit a signed 32-bit value.
constexpr int64_t kMaxBlockBytes = int64_t(1) << 31;

// rows * row_bytes + extra_bytes, or -1 when that reaches kMaxBlockBytes or a
// factor is negative.
int64_t BlockBytes(int64_t row_bytes, int64_t rows, int64_t extra_bytes);

// Null on failure (after the heap's one retry). bytes must come from BlockBytes.
uint8_t* Allocate(int64_t bytes, bool zeroed);
void Free(uint8_t* block);

// An owned block; NewBlock gives null for sizes outside 0 .. kMaxBlockBytes - 1
// and when memory runs out (a size of 0 gets a 1-byte block).
struct BlockFree {
  void operator()(uint8_t* p) const { Free(p); }
};
using Block = std::unique_ptr<uint8_t[], BlockFree>;
inline Block NewBlock(int64_t bytes, bool zeroed) {
  if (bytes < 0 || bytes >= kMaxBlockBytes) return nullptr;
  return Block(Allocate(bytes > 0 ? bytes : 1, zeroed));
}

}  // namespace surface_memory
