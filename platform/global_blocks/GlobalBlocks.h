// Movable global memory blocks, over the process heap (so the heap's failure
// hook reaches them). A block is used through the pointer GlobalLock gives.
#pragma once

#include "platform/base/Types.h"

namespace platform {

constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;

// Null on failure (also for sizes the heap refuses).
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's memory; lock count + 1. Null for a null handle.
void* GlobalLock(HGLOBAL block);
// Lock count - 1; TRUE while still locked.
BOOL GlobalUnlock(HGLOBAL block);
// Null on success, the handle when it cannot be freed.
HGLOBAL GlobalFree(HGLOBAL block);
// The handle of a locked block's memory.
HGLOBAL GlobalHandle(const void* memory);
SIZE_T GlobalSize(HGLOBAL block);
// Test seam: blocks not freed yet.
int GlobalBlockCount();

}  // namespace platform
