// Korvex's heap entry points: the host and the library hand blocks to each
// other through these, so every block is freed on the heap that made it.
#pragma once
#include <cstdint>

namespace korvex {

// Allocate `size_bytes` uninitialised bytes into *out (null on failure).
// A failed allocation compacts the heap and is tried once more.
// Returns 1 on success, 0 on failure.
int32_t MemAlloc(uint32_t size_bytes, void** out);
// As MemAlloc, zero-filled.
int32_t MemAllocZeroed(uint32_t size_bytes, void** out);
// Free *block (null allowed) and set it to null. A null `block` does nothing.
void FreeAndNull(void** block);
// Compact the heap: 0 on success, -1 on failure.
int32_t CompactHeap();
// Raise the process-wide memory-scope counter; returns the new value.
int32_t EnterMemoryScope();
// Lower the counter when above 0, then compact; returns the compaction result.
int32_t LeaveMemoryScope();
// Current value of the memory-scope counter.
int32_t GetMemoryScopeCount();
// Resize *block to `size_bytes` (with one retry after compaction). On success
// stores the new block and returns 1; on failure returns 0 and leaves *block
// valid and unchanged. A size of 0 is refused: the block would be released
// while the caller still holds it.
int32_t MemRealloc(uint32_t size_bytes, void** block);
// Size of the block as the heap reports it; 0xFFFFFFFF for a null block.
uint32_t MemSize(const void* block);

}  // namespace korvex
