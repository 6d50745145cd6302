/*
 * Puts a small header in front of each heap block and uses the header's address as the handle.
 * Calls that take a handle check its magic number first, and GlobalLock turns it into the address
 * just past the header.
 */
#include "platform/global_blocks/GlobalBlocks.h"

#include <atomic>
#include <cstring>

#include "platform/base/Heap.h"

namespace platform {
namespace {
// The handle is this header; the memory follows it.
struct alignas(16) GlobalHeader {
  SIZE_T bytes;
  uint32_t locks;
  uint32_t magic;
};
constexpr uint32_t kMagic = 0x474C4F42;  // "GLOB"
std::atomic<int> g_blocks{0};

GlobalHeader* header_of(HGLOBAL block) {
  auto* h = static_cast<GlobalHeader*>(block);
  return h && h->magic == kMagic ? h : nullptr;
}
}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // This bound also keeps the header size plus bytes from wrapping around.
  if (bytes > SIZE_T(1) << 40) return nullptr;
  void* raw = HeapAlloc(GetProcessHeap(), flags & GMEM_ZEROINIT ? HEAP_ZERO_MEMORY : 0, sizeof(GlobalHeader) + bytes);
  if (!raw) return nullptr;
  auto* h = static_cast<GlobalHeader*>(raw);
  h->bytes = bytes;
  h->locks = 0;
  h->magic = kMagic;
  ++g_blocks;
  return h;
}

void* GlobalLock(HGLOBAL block) {
  GlobalHeader* h = header_of(block);
  if (!h) return nullptr;
  ++h->locks;
  return h + 1;
}

BOOL GlobalUnlock(HGLOBAL block) {
  GlobalHeader* h = header_of(block);
  if (!h || h->locks == 0) return FALSE;
  // Dropping the last lock answers FALSE, the same as unlocking a block that had none.
  return --h->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  GlobalHeader* h = header_of(block);
  if (!h) return block;
  h->magic = 0;
  HeapFree(GetProcessHeap(), 0, h);
  --g_blocks;
  return nullptr;
}

HGLOBAL GlobalHandle(const void* memory) {
  // Nothing is checked here: memory must be the exact pointer GlobalLock returned.
  return memory ? const_cast<GlobalHeader*>(static_cast<const GlobalHeader*>(memory) - 1) : nullptr;
}

SIZE_T GlobalSize(HGLOBAL block) {
  GlobalHeader* h = header_of(block);
  return h ? h->bytes : 0;
}

int GlobalBlockCount() { return g_blocks; }

}  // namespace platform
