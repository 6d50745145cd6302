/*
 * Wraps the heap in calls that report 1 or 0; allocation and resizing compact the heap after a
 * failure and try again. The scope counter is a separate atomic that allocation does not consult,
 * though lowering it also compacts.
 */
#include "Memory.h"

#include <atomic>

#include "HeapSeam.h"

namespace korvex {
namespace {
std::atomic<int32_t> g_memory_scope{0};

void* alloc_with_retry(uint32_t size_bytes, bool zeroed) {
  void* block = heap::alloc(size_bytes, zeroed);
  if (!block) {
    heap::compact();
    block = heap::alloc(size_bytes, zeroed);
  }
  return block;
}
}  // namespace

int32_t MemAlloc(uint32_t size_bytes, void** out) {
  if (!out) return 0;
  *out = alloc_with_retry(size_bytes, false);
  return *out ? 1 : 0;
}

int32_t MemAllocZeroed(uint32_t size_bytes, void** out) {
  if (!out) return 0;
  *out = alloc_with_retry(size_bytes, true);
  return *out ? 1 : 0;
}

void FreeAndNull(void** block) {
  if (!block || !*block) return;
  heap::release(*block);
  *block = nullptr;
}

int32_t CompactHeap() { return heap::compact(); }

int32_t EnterMemoryScope() { return ++g_memory_scope; }

int32_t LeaveMemoryScope() {
  int32_t v = g_memory_scope.load();
  // A failed exchange reloads v, so the test against 0 sees the current count and an unmatched
  // call leaves it at 0.
  while (v > 0 && !g_memory_scope.compare_exchange_weak(v, v - 1)) {
  }
  return CompactHeap();
}

int32_t GetMemoryScopeCount() { return g_memory_scope.load(); }

int32_t MemRealloc(uint32_t size_bytes, void** block) {
  if (!block || size_bytes == 0) return 0;
  // Kept in a local first, since a null stored in *block would lose the caller's block.
  void* moved = heap::resize(*block, size_bytes);
  if (!moved) {
    heap::compact();
    moved = heap::resize(*block, size_bytes);
  }
  if (!moved) return 0;
  *block = moved;
  return 1;
}

uint32_t MemSize(const void* block) {
  if (!block) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(heap::size(block));
}

}  // namespace korvex
