// Doubly linked list of pointer-holding items addressed by stable small
// integers: owners keep the indices (window numbers, sound numbers).
#pragma once
#include <cstddef>
#include <cstdint>

// One item. Item 0 is never handed out, so index 0 means "none".
struct SlotItem {
  int32_t prev;   // previous item in its chain (in use or free), 0 at the front
  int32_t next;   // next item in its chain, 0 at the end
  void* value;    // the stored pointer (not owned)
  int32_t in_use; // 1 while linked in the in-use chain
};
static_assert(offsetof(SlotItem, prev) == 0 && offsetof(SlotItem, next) == 4 &&
              offsetof(SlotItem, value) == 8 && offsetof(SlotItem, in_use) == 16);
static_assert(sizeof(SlotItem) == 24);

// Freed items go to the free tail and new ones come from the free head, so a
// removed index is handed out again only after every item already free.
// Copies are shallow; nothing frees implicitly (owners call Free).
struct SlotList {
  int32_t free_head;
  int32_t head;
  int32_t free_tail;
  int32_t tail;
  int32_t item_count;   // items in the block, item 0 included
  int32_t free_count;   // item_count - items in use (item 0 counts as free)
  int32_t growth_step;  // items added per growth, at least 3
  SlotItem* items;      // null until the first item is needed

  SlotList();
  void Free();
  // Steps below 3 become 3 (the first block links items 1 .. step - 1).
  void SetGrowthStep(int32_t n);
  // Make sure a free item exists: 1, or 0 when memory runs out.
  int32_t Reserve();
  // These return the new index, 0 on failure.
  int32_t Add(void* value);
  int32_t AddFirst(void* value);
  // After item i: i == 0 adds first; an i that is not in use appends.
  int32_t InsertAfter(int32_t i, void* value);
  // Before item i (in use); 0 and nothing added otherwise.
  int32_t InsertBefore(int32_t i, void* value);
  void Remove(int32_t i);
  // Relink item i after item j (j == 0: at the front); both must be in use.
  void MoveAfter(int32_t i, int32_t j);
  int32_t Find(const void* value) const;
  void* Get(int32_t i) const;
  void Set(int32_t i, void* value);
  // Iteration: *position starts at head (Next) or tail (Prev) and ends at 0.
  void* Next(int32_t* position) const;
  void* Prev(int32_t* position) const;
  int32_t GetUsedCount() const;

 private:
  bool valid(int32_t i) const { return i > 0 && i < item_count; }
  bool used(int32_t i) const { return valid(i) && items[i].in_use; }
  int32_t take_free(void* value);
  void unlink(int32_t i);
  void link_after(int32_t i, int32_t j);
};
static_assert(offsetof(SlotList, growth_step) == 24 && offsetof(SlotList, items) == 32);
static_assert(sizeof(SlotList) == 40);

