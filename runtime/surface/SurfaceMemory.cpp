/*
 * Sizes surface blocks in 64-bit arithmetic and passes requests to the library heap.
 */
#include "runtime/surface/SurfaceMemory.h"

#include "runtime/core/Memory.h"

namespace surface_memory {

int64_t BlockBytes(int64_t row_bytes, int64_t rows, int64_t extra_bytes) {
  if (row_bytes < 0 || rows < 0 || extra_bytes < 0) return -1;
  // Dividing first keeps the product from overflowing. Two rows of 2^30 bytes pass here, but their
  // total of 2^31 is refused below.
  if (rows != 0 && row_bytes > (kMaxBlockBytes - extra_bytes) / rows) return -1;
  int64_t total = row_bytes * rows + extra_bytes;
  return total < kMaxBlockBytes ? total : -1;
}

uint8_t* Allocate(int64_t bytes, bool zeroed) {
  if (bytes < 0 || bytes >= kMaxBlockBytes) return nullptr;
  void* block = nullptr;
  if (zeroed) korvex::MemAllocZeroed(uint32_t(bytes), &block);
  else korvex::MemAlloc(uint32_t(bytes), &block);
  return static_cast<uint8_t*>(block);
}

void Free(uint8_t* block) {
  void* p = block;
  korvex::FreeAndNull(&p);
}

}  // namespace surface_memory
