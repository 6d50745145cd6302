/*
 * Keeps arrays of pointers in heap blocks whose length moves in steps of 16 slots. PtrArray
 * derives its capacity from the count, and Add, SetAtGrow and Insert all grow through SetCount,
 * which holds the size limit and the reallocation. The PtrBlock routines instead work on a block
 * and a stored capacity that belong to their owner.
 */
#include "PtrArray.h"

#include <cstring>

#include "HeapSeam.h"
#include "Memory.h"

namespace {
// 64-bit arithmetic keeps counts near INT32_MAX from overflowing. 1 and 16 give 16; 17 gives 32.
constexpr int64_t round_up_step(int64_t n) {
  return (n + kPtrArrayStep - 1) / kPtrArrayStep * kPtrArrayStep;
}
constexpr int64_t kMaxBytes = 0xFFFFFFFFll;

bool fits_32(int64_t slots) { return slots * int64_t(sizeof(void*)) <= kMaxBytes; }
}  // namespace

using korvex::FreeAndNull;
using korvex::MemAllocZeroed;
using korvex::MemRealloc;

PtrArray::PtrArray() : count(0), block(nullptr) {}

void PtrArray::Free() {
  FreeAndNull(reinterpret_cast<void**>(&block));
  count = 0;
}

int32_t PtrArray::SetCount(int32_t n) {
  if (n < 0) return 0;
  if (n == 0) {
    Free();
    return 1;
  }
  const int64_t capacity = round_up_step(n);
  if (!fits_32(capacity)) return 0;
  const uint32_t bytes = uint32_t(capacity * int64_t(sizeof(void*)));
  if (!block) {
    void* fresh = nullptr;
    if (!MemAllocZeroed(bytes, &fresh)) return 0;
    block = static_cast<void**>(fresh);
  } else if (capacity != round_up_step(count)) {
    // Reached when the rounded size changes: going from 16 to 17 elements reallocates, from 17 to
    // 20 does not. The member is set after success, so a failure leaves the array as it was.
    void* moved = block;
    if (!MemRealloc(bytes, &moved)) return 0;
    block = static_cast<void**>(moved);
    if (count < capacity)
      memset(block + count, 0, size_t(capacity - count) * sizeof(void*));
  }
  count = n;
  return 1;
}

int32_t PtrArray::Add(void* value) {
  const int32_t index = count;
  // INT32_MAX is tested first because count + 1 would overflow.
  if (count == INT32_MAX || !SetCount(count + 1)) return -1;
  block[index] = value;
  return index;
}

void* PtrArray::Get(int32_t i) const {
  // The unsigned comparison also rejects negative indices, which turn into huge values.
  return uint32_t(i) < uint32_t(count) ? block[i] : nullptr;
}

void PtrArray::SetAt(int32_t i, void* value) {
  if (uint32_t(i) < uint32_t(count)) block[i] = value;
}

void PtrArray::ClearAt(int32_t i) { SetAt(i, nullptr); }

int32_t PtrArray::SetAtGrow(int32_t i, void* value) {
  if (i < 0) return 0;
  if (i >= count && (i == INT32_MAX || !SetCount(i + 1))) return 0;
  block[i] = value;
  return 1;
}

int32_t PtrArray::Insert(int32_t i, void* value, int32_t n) {
  if (uint32_t(i) > uint32_t(count) || n < 0) return 0;
  if (int64_t(count) + n > INT32_MAX) return 0;
  // SetCount changes count, and the move below needs the old one to know how many elements follow
  // i.
  const int32_t old_count = count;
  if (!SetCount(count + n)) return 0;
  if (i < old_count)
    memmove(block + i + n, block + i, size_t(old_count - i) * sizeof(void*));
  for (int32_t k = 0; k < n; ++k) block[i + k] = value;
  return 1;
}

void PtrArray::RemoveRange(int32_t i, int32_t n) {
  if (uint32_t(i) >= uint32_t(count) || n <= 0) return;
  if (n > count - i) n = count - i;
  if (i < count - n)
    memmove(block + i, block + i + n, size_t(count - n - i) * sizeof(void*));
  // The block keeps its size, so a later SetCount could expose the vacated slots again; clearing
  // them drops the stale pointers.
  memset(block + count - n, 0, size_t(n) * sizeof(void*));
  count -= n;
}

namespace korvex {
namespace {
// Plain resize (no compaction retry); a null block is allocated.
bool resize_block(void*** block, int64_t slots) {
  if (!fits_32(slots)) return false;
  void* moved = heap::resize(*block, size_t(slots) * sizeof(void*));
  if (!moved) return false;
  *block = static_cast<void**>(moved);
  return true;
}
}  // namespace

int32_t PtrBlockGrow(void*** block, int32_t* /*count*/, int32_t* capacity, int32_t n) {
  if (!block || !capacity || n < 1) return 0;
  if (*capacity > n) return 1;
  const int64_t fresh = round_up_step(n);
  if (fresh > INT32_MAX || !resize_block(block, fresh)) return 0;
  *capacity = int32_t(fresh);
  return 1;
}

int32_t PtrBlockSetCapacity(void*** block, int32_t* /*count*/, int32_t* capacity, int32_t n) {
  if (!block || !capacity || n < 1) return 0;
  const int64_t fresh = round_up_step(n);
  if (fresh == *capacity) return 1;
  if (fresh > INT32_MAX || !resize_block(block, fresh)) return 0;
  *capacity = int32_t(fresh);
  return 1;
}

void PtrBlockRemoveAt(void*** block, int32_t* count, int32_t* capacity, int32_t index) {
  if (!block || !count || !capacity || !*block) return;
  if (uint32_t(index) >= uint32_t(*count)) return;
  void** items = *block;
  memmove(items + index, items + index + 1, size_t(*count - index - 1) * sizeof(void*));
  --*count;
  // At capacity 48, removing down to 32 elements keeps the block, while 31 leaves 17 slots unused
  // and cuts it to 32.
  if (*capacity - *count <= kPtrArrayStep) return;
  *capacity -= kPtrArrayStep;
  if (*capacity == 0) {
    heap::release(*block);
    *block = nullptr;
    return;
  }
  // If the resize fails, the block still has its old length, so the capacity is put back.
  if (!resize_block(block, *capacity)) *capacity += kPtrArrayStep;
}

}  // namespace korvex
