// The heap service: private heaps and the process heap, with a test seam.
//
// Blocks are 16-byte aligned and remember their requested size. Destroying a
// heap frees every block still in it. All calls are thread-safe.
#pragma once

#include "platform/base/Types.h"

namespace platform {

constexpr DWORD HEAP_NO_SERIALIZE = 0x1;
constexpr DWORD HEAP_ZERO_MEMORY = 0x8;
constexpr DWORD HEAP_REALLOC_IN_PLACE_ONLY = 0x10;

// A new private heap; the sizes are accepted and ignored. Never null unless
// the bookkeeping itself cannot be allocated.
HANDLE HeapCreate(DWORD flags, SIZE_T initial_bytes, SIZE_T maximum_bytes);
// Frees the heap and every block left in it. FALSE for null or the process heap.
BOOL HeapDestroy(HANDLE heap);
HANDLE GetProcessHeap();

// Null on failure (also when the failure hook says so). HEAP_ZERO_MEMORY zeroes.
void* HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// Null on failure, the old block then unchanged. HEAP_ZERO_MEMORY zeroes the
// grown tail. A null block fails.
void* HeapReAlloc(HANDLE heap, DWORD flags, void* block, SIZE_T bytes);
// TRUE for null too.
BOOL HeapFree(HANDLE heap, DWORD flags, void* block);
// The size asked for the block; (SIZE_T)-1 for null.
SIZE_T HeapSize(HANDLE heap, DWORD flags, const void* block);
// Size of the largest free block the heap could give (a nominal value here),
// 0 when compaction fails (the failure hook's compact setting).
SIZE_T HeapCompact(HANDLE heap, DWORD flags);

// Test seam. Allocation calls (HeapAlloc and HeapReAlloc, on every heap) are
// counted from this call, the first being 1: calls nth to nth + count - 1
// fail. nth 0 fails nothing; count UINT32_MAX fails every call from nth on.
void SetHeapFailure(uint32_t nth, uint32_t count = 1);
// Makes HeapCompact fail (return 0) while set.
void SetHeapCompactFailure(bool fail);
// Clears the failure settings and the counters below.
void ResetHeapHooks();
// Allocation calls and compactions since the last reset.
uint32_t HeapAllocationCalls();
uint32_t HeapCompactCalls();
// Blocks currently allocated in the heap.
SIZE_T HeapBlockCount(HANDLE heap);

}  // namespace platform
