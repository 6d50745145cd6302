// Internal: the library's own heap, a private heap of the platform.
#pragma once
#include <cstddef>

#include "platform/base/Heap.h"

namespace korvex::heap {
// The heap every Korvex block comes from; made on first use.
platform::HANDLE handle();
void* alloc(size_t bytes, bool zeroed);
// Resize; a null block is allocated. Null on failure, the block unchanged.
void* resize(void* block, size_t bytes);
void release(void* block);
size_t size(const void* block);
// 0 on success, -1 on failure.
int compact();
}  // namespace korvex::heap
