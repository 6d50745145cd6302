#include "HeapSeam.h"

namespace korvex::heap {

namespace {
// The heap goes with the library when nothing is left in it (a host that
// unloads and loads the library again gets a new one).
struct LibraryHeap {
  platform::HANDLE heap = platform::HeapCreate(0, 0, 0);
  ~LibraryHeap() {
    if (heap && platform::HeapBlockCount(heap) == 0) platform::HeapDestroy(heap);
  }
};
}  // namespace

platform::HANDLE handle() {
  static LibraryHeap library_heap;
  return library_heap.heap;
}

void* alloc(size_t bytes, bool zeroed) {
  return platform::HeapAlloc(handle(), zeroed ? platform::HEAP_ZERO_MEMORY : 0, bytes);
}

void* resize(void* block, size_t bytes) {
  if (!block) return alloc(bytes, false);
  return platform::HeapReAlloc(handle(), 0, block, bytes);
}

void release(void* block) {
  if (block) platform::HeapFree(handle(), 0, block);
}

size_t size(const void* block) { return platform::HeapSize(handle(), 0, block); }

int compact() { return platform::HeapCompact(handle(), 0) ? 0 : -1; }

}  // namespace korvex::heap
