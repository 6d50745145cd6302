/*
 * Keeps an in-use chain and a free chain in one heap block, linked by index so that growth leaves
 * indices valid. An add goes through take_free, which calls Reserve and pops the free head, and
 * then link_after, which places the item; Remove unlinks it and appends it to the free tail.
 * Reserve can move the block, so item references must not be held across an add. Index 0 ends both
 * chains and also reports failure.
 */
#include "SlotList.h"

#include <cstring>

#include "Memory.h"

using korvex::FreeAndNull;
using korvex::MemAllocZeroed;
using korvex::MemRealloc;

namespace {
constexpr int32_t kDefaultGrowthStep = 32;
constexpr int32_t kMinGrowthStep = 3;

// Chain items [first, first + n) in index order, first.prev = last.next = 0.
void chain_free(SlotItem* items, int32_t first, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    SlotItem& item = items[first + k];
    item.prev = k == 0 ? 0 : first + k - 1;
    item.next = k == n - 1 ? 0 : first + k + 1;
  }
}
}  // namespace

SlotList::SlotList()
    : free_head(0), head(0), free_tail(0), tail(0), item_count(0), free_count(0),
      growth_step(kDefaultGrowthStep), items(nullptr) {}

void SlotList::Free() {
  if (!items) return;
  FreeAndNull(reinterpret_cast<void**>(&items));
  free_head = head = free_tail = tail = item_count = free_count = 0;
}

void SlotList::SetGrowthStep(int32_t n) { growth_step = n < kMinGrowthStep ? kMinGrowthStep : n; }

int32_t SlotList::Reserve() {
  const int32_t step = growth_step < kMinGrowthStep ? kMinGrowthStep : growth_step;
  if (items && free_head != 0) return 1;
  const int64_t total = int64_t(items ? item_count : 0) + step;
  // At 24 bytes an item, the byte size outgrows 32 bits long before the item count does, so both
  // are checked in 64-bit arithmetic before narrowing.
  if (total > INT32_MAX || total * int64_t(sizeof(SlotItem)) > 0xFFFFFFFFll) return 0;
  const uint32_t bytes = uint32_t(total * int64_t(sizeof(SlotItem)));
  if (!items) {
    void* fresh = nullptr;
    if (!MemAllocZeroed(bytes, &fresh)) return 0;
    items = static_cast<SlotItem*>(fresh);
    // Item 0 is counted but not chained: with step 32, items 1 to 31 are linked and free_count is
    // 32, so GetUsedCount gives 0.
    chain_free(items, 1, step - 1);
    free_head = 1;
    free_tail = step - 1;
    item_count = step;
    free_count = step;
    return 1;
  }
  void* moved = items;
  if (!MemRealloc(bytes, &moved)) return 0;
  items = static_cast<SlotItem*>(moved);
  // chain_free writes only the links, so in_use and value must be zeroed here, or used() would
  // read leftover bytes.
  memset(items + item_count, 0, size_t(step) * sizeof(SlotItem));
  chain_free(items, item_count, step);
  // Growth happens only when the free chain is empty, so the new items become the whole chain: 32
  // items grow to 64 with free head 32 and free tail 63.
  free_head = item_count;
  free_tail = item_count + step - 1;
  item_count += step;
  free_count += step;
  return 1;
}

// Take the item at the free head, unlinked; 0 when none can be had.
int32_t SlotList::take_free(void* value) {
  if (!Reserve()) return 0;
  const int32_t i = free_head;
  SlotItem& item = items[i];
  item.value = value;
  item.in_use = 1;
  free_head = item.next;
  if (free_head) items[free_head].prev = 0;
  else free_tail = 0;
  item.prev = item.next = 0;
  --free_count;
  return i;
}

// Link the unlinked item i after j (j == 0: at the front).
void SlotList::link_after(int32_t i, int32_t j) {
  SlotItem& item = items[i];
  const int32_t after = j == 0 ? head : items[j].next;
  item.prev = j;
  item.next = after;
  if (j == 0) head = i;
  else items[j].next = i;
  if (after) items[after].prev = i;
  else tail = i;
}

void SlotList::unlink(int32_t i) {
  SlotItem& item = items[i];
  if (item.prev) items[item.prev].next = item.next;
  else head = item.next;
  if (item.next) items[item.next].prev = item.prev;
  else tail = item.prev;
  item.prev = item.next = 0;
}

int32_t SlotList::Add(void* value) {
  const int32_t i = take_free(value);
  // In an empty list tail is 0, which link_after takes as the front, so i becomes both head and
  // tail.
  if (i) link_after(i, tail);
  return i;
}

int32_t SlotList::AddFirst(void* value) {
  const int32_t i = take_free(value);
  if (i) link_after(i, 0);
  return i;
}

int32_t SlotList::InsertAfter(int32_t i, void* value) {
  if (i == 0) return AddFirst(value);
  if (!used(i)) return Add(value);
  const int32_t fresh = take_free(value);
  if (fresh) link_after(fresh, i);
  return fresh;
}

int32_t SlotList::InsertBefore(int32_t i, void* value) {
  if (!used(i)) return 0;
  const int32_t before = items[i].prev;
  return before == 0 ? AddFirst(value) : InsertAfter(before, value);
}

void SlotList::Remove(int32_t i) {
  if (!valid(i)) return;
  SlotItem& item = items[i];
  item.value = nullptr;
  // A second Remove stops here; linking a free item again would corrupt the free chain.
  if (!item.in_use) return;
  unlink(i);
  item.in_use = 0;
  item.prev = free_tail;
  item.next = 0;
  if (free_tail) items[free_tail].next = i;
  else free_head = i;
  free_tail = i;
  ++free_count;
}

void SlotList::MoveAfter(int32_t i, int32_t j) {
  if (i == j || !used(i)) return;
  if (j == 0) {
    if (head == i) return;
  } else {
    if (!used(j) || items[j].next == i) return;
  }
  // link_after overwrites i's links, so its old neighbours must be joined first: in 1, 2, 3,
  // moving 1 after 3 gives 2, 3, 1.
  unlink(i);
  link_after(i, j);
}

int32_t SlotList::Find(const void* value) const {
  for (int32_t i = head; i != 0; i = items[i].next)
    if (items[i].value == value) return i;
  return 0;
}

void* SlotList::Get(int32_t i) const { return valid(i) ? items[i].value : nullptr; }

void SlotList::Set(int32_t i, void* value) {
  if (valid(i)) items[i].value = value;
}

// The position moves on before the value is returned, so the caller may remove the item just
// received. A stored null also returns null, so the end shows only in the position.
void* SlotList::Next(int32_t* position) const {
  if (!position || !valid(*position)) return nullptr;
  const SlotItem& item = items[*position];
  *position = item.next;
  return item.value;
}

void* SlotList::Prev(int32_t* position) const {
  if (!position || !valid(*position)) return nullptr;
  const SlotItem& item = items[*position];
  *position = item.prev;
  return item.value;
}

int32_t SlotList::GetUsedCount() const { return item_count - free_count; }

