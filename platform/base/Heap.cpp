/*
 * Builds heaps on malloc by putting a header before each block and chaining the headers in a list
 * per heap. The caller gets the address just past the header, and the other calls step back from
 * it to find the size and links. Each heap's mutex guards its list and block count during
 * allocation and release, while the failure hooks and call counters are atomics shared by all
 * heaps.
 */
#include "platform/base/Heap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace platform {
namespace {

struct Heap;

// Every block is preceded by this header; 32 bytes keep the 16-byte alignment
// of malloc for the caller's part.
struct alignas(16) BlockHeader {
  Heap* heap;
  BlockHeader* prev;
  BlockHeader* next;
  // The size the caller asked for, without the header.
  SIZE_T bytes;
};
static_assert(sizeof(BlockHeader) == 32);

struct Heap {
  std::mutex lock;
  BlockHeader* first = nullptr;
  SIZE_T blocks = 0;
};

// Also keeps the sum of header and block size from wrapping around.
constexpr SIZE_T kMaxBlockBytes = SIZE_T(1) << 46;
constexpr SIZE_T kNominalFreeBytes = SIZE_T(1) << 20;

std::atomic<uint32_t> fail_nth{0};
std::atomic<uint32_t> fail_count{0};
std::atomic<bool> compact_fails{false};
std::atomic<uint32_t> allocation_calls{0};
std::atomic<uint32_t> compact_calls{0};

Heap& process_heap() {
  static Heap* heap = new Heap;  // never freed: blocks may outlive static destructors
  return *heap;
}

// Counts one allocation call; true when the hook makes it fail.
bool allocation_fails() {
  // fetch_add gives the old count, hence the + 1. With nth 3 and count 2, calls 3 and 4 fail
  // (differences 0 and 1) and call 5 passes. Subtracting avoids the overflow nth + count could
  // have when count is UINT32_MAX.
  uint32_t call = allocation_calls.fetch_add(1) + 1;
  uint32_t nth = fail_nth.load();
  return nth != 0 && call >= nth && call - nth < fail_count.load();
}

BlockHeader* header_of(const void* block) {
  return const_cast<BlockHeader*>(static_cast<const BlockHeader*>(block) - 1);
}

// The caller holds the heap's lock, as for unlink.
void link(Heap& heap, BlockHeader* h) {
  h->heap = &heap;
  h->prev = nullptr;
  h->next = heap.first;
  if (heap.first) heap.first->prev = h;
  heap.first = h;
  ++heap.blocks;
}

void unlink(Heap& heap, BlockHeader* h) {
  if (h->prev) h->prev->next = h->next; else heap.first = h->next;
  if (h->next) h->next->prev = h->prev;
  --heap.blocks;
}

Heap* heap_of(HANDLE handle) { return static_cast<Heap*>(handle); }

}  // namespace

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T) { return new (std::nothrow) Heap; }

BOOL HeapDestroy(HANDLE handle) {
  Heap* heap = heap_of(handle);
  if (!heap || heap == &process_heap()) return FALSE;
  for (BlockHeader* h = heap->first; h;) {
    // Read before the free, which takes the link with it.
    BlockHeader* next = h->next;
    std::free(h);
    h = next;
  }
  delete heap;
  return TRUE;
}

HANDLE GetProcessHeap() { return &process_heap(); }

void* HeapAlloc(HANDLE handle, DWORD flags, SIZE_T bytes) {
  Heap* heap = heap_of(handle);
  // An oversized request still counts as an allocation call; one with a null heap does not.
  if (!heap || allocation_fails() || bytes > kMaxBlockBytes) return nullptr;
  auto* h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
  if (!h) return nullptr;
  h->bytes = bytes;
  if (flags & HEAP_ZERO_MEMORY) std::memset(h + 1, 0, bytes);
  std::lock_guard guard(heap->lock);
  link(*heap, h);
  return h + 1;
}

void* HeapReAlloc(HANDLE handle, DWORD flags, void* block, SIZE_T bytes) {
  Heap* heap = heap_of(handle);
  if (!heap || !block || allocation_fails() || bytes > kMaxBlockBytes) return nullptr;
  BlockHeader* old = header_of(block);
  SIZE_T old_bytes = old->bytes;
  if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
    // In place a block can only shrink or keep its size; just the recorded size changes.
    if (bytes > old_bytes) return nullptr;
    old->bytes = bytes;
    return block;
  }
  std::lock_guard guard(heap->lock);
  // realloc may move the block, which would leave its neighbours pointing at freed memory, so it
  // leaves the list first. If realloc fails the old block is still valid and goes back in, at the
  // front.
  unlink(*heap, old);
  auto* h = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + bytes));
  if (!h) {
    link(*heap, old);
    return nullptr;
  }
  h->bytes = bytes;
  link(*heap, h);
  // Growing from 16 to 40 bytes clears the 24 bytes from offset 16.
  if ((flags & HEAP_ZERO_MEMORY) && bytes > old_bytes)
    std::memset(reinterpret_cast<BYTE*>(h + 1) + old_bytes, 0, bytes - old_bytes);
  return h + 1;
}

BOOL HeapFree(HANDLE handle, DWORD, void* block) {
  Heap* heap = heap_of(handle);
  // Tested before the heap, so a null block succeeds even with a null heap.
  if (!block) return TRUE;
  if (!heap) return FALSE;
  BlockHeader* h = header_of(block);
  {
    std::lock_guard guard(heap->lock);
    unlink(*heap, h);
  }
  std::free(h);
  return TRUE;
}

SIZE_T HeapSize(HANDLE, DWORD, const void* block) {
  return block ? header_of(block)->bytes : SIZE_T(-1);
}

SIZE_T HeapCompact(HANDLE handle, DWORD) {
  compact_calls.fetch_add(1);
  if (!handle || compact_fails.load()) return 0;
  return kNominalFreeBytes;
}

void SetHeapFailure(uint32_t nth, uint32_t count) {
  // Stored before nth, so a call that sees the new nth also sees its count.
  fail_count.store(count);
  fail_nth.store(nth);
  allocation_calls.store(0);
}

void SetHeapCompactFailure(bool fail) { compact_fails.store(fail); }

void ResetHeapHooks() {
  fail_nth.store(0);
  fail_count.store(0);
  compact_fails.store(false);
  allocation_calls.store(0);
  compact_calls.store(0);
}

uint32_t HeapAllocationCalls() { return allocation_calls.load(); }
uint32_t HeapCompactCalls() { return compact_calls.load(); }

SIZE_T HeapBlockCount(HANDLE handle) {
  Heap* heap = heap_of(handle);
  if (!heap) return 0;
  std::lock_guard guard(heap->lock);
  return heap->blocks;
}

}  // namespace platform
