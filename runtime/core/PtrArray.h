// Growable array of pointers, and the routines for pointer blocks whose words
// (block, count, capacity) live in their owner's record.
#pragma once
#include <cstddef>
#include <cstdint>

// Capacity is not stored: it is the count rounded up to a multiple of
// kPtrArrayStep, and every slot up to it exists in the block.
inline constexpr int32_t kPtrArrayStep = 16;

// Two words, in this order. Copies are shallow; nothing frees implicitly
// (owners call Free). Stored values are not owned.
struct PtrArray {
  int32_t count;   // number of elements
  void** block;    // null while count is 0

  PtrArray();
  void Free();
  // Resize to n elements; new slots read as null. 1, or 0 with nothing
  // changed (n negative, more than 32 bits of bytes, or no memory).
  int32_t SetCount(int32_t n);
  // Append; the new index, or -1 on failure.
  int32_t Add(void* value);
  void* Get(int32_t i) const;
  void SetAt(int32_t i, void* value);
  void ClearAt(int32_t i);
  // Store at i, growing to i + 1 first when needed; 0 for i < 0 or no memory.
  int32_t SetAtGrow(int32_t i, void* value);
  // Insert n copies of value before element i (i == count appends).
  int32_t Insert(int32_t i, void* value, int32_t n);
  // Remove n elements from i (n is cut to count - i); the block keeps its size.
  void RemoveRange(int32_t i, int32_t n);
};
static_assert(offsetof(PtrArray, count) == 0 && offsetof(PtrArray, block) == 8);
static_assert(sizeof(PtrArray) == 16);

// A second exported class with the same layout, forwarding to PtrArray; its
// destructor frees the block.
class PtrArrayEx {
 public:
  PtrArrayEx() = default;
  PtrArrayEx(const PtrArrayEx&) = default;             // shallow
  PtrArrayEx& operator=(const PtrArrayEx&) = default;  // shallow
  ~PtrArrayEx() { array_.Free(); }
  int32_t Add(void* value) { return array_.Add(value); }
  void* Get(int32_t i) const { return array_.Get(i); }
  int32_t Insert(int32_t i, void* value, int32_t n) { return array_.Insert(i, value, n); }
  void SetAt(int32_t i, void* value) { array_.SetAt(i, value); }
  int32_t SetAtGrow(int32_t i, void* value) { return array_.SetAtGrow(i, value); }
  void Free() { array_.Free(); }
  PtrArray& array() { return array_; }

 private:
  PtrArray array_;
};
static_assert(sizeof(PtrArrayEx) == sizeof(PtrArray));

namespace korvex {

// Pointer-block routines. `n` must be at least 1 for the first two (their
// owners free the block themselves at count 0); smaller values give 0.
// They resize with the heap's plain resize, without the compaction retry,
// and never touch the count word.

// Make room for n elements: capacity becomes n rounded up to 16 unless it is
// already above n. 1, or 0 with block and capacity unchanged.
int32_t PtrBlockGrow(void*** block, int32_t* count, int32_t* capacity, int32_t n);
// Set the capacity to n rounded up to 16. 1, or 0 with both unchanged.
int32_t PtrBlockSetCapacity(void*** block, int32_t* count, int32_t* capacity, int32_t n);
// Remove element `index` (ignored outside the count), then give back 16 slots
// when more than 16 are unused.
void PtrBlockRemoveAt(void*** block, int32_t* count, int32_t* capacity, int32_t index);

}  // namespace korvex
