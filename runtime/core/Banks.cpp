#include "Banks.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "platform/global_blocks/GlobalBlocks.h"
#include "runtime/core/Memory.h"

namespace korvex {
namespace {
std::atomic<CachedSurfaceRelease> g_cached_surface_release{nullptr};
constexpr uint32_t kTableStep = 256;
constexpr uint32_t kGlobalFlags = platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT | platform::GMEM_DDESHARE;

bool valid_table(const AppContext* context, int32_t table) {
  return context && table >= 0 && table < kBankTableCount;
}

uint64_t table_bytes(uint64_t capacity) { return offsetof(BankTable, entries) + capacity * sizeof(BankEntry*); }

// A new, zeroed, locked table; null when it cannot be had or is too large.
BankTable* new_table(uint64_t capacity) {
  if (capacity > 0xFFFFFFFFu || table_bytes(capacity) > 0xFFFFFFFFu) return nullptr;
  platform::HGLOBAL block = platform::GlobalAlloc(kGlobalFlags, table_bytes(capacity));
  if (!block) return nullptr;
  auto* t = static_cast<BankTable*>(platform::GlobalLock(block));
  t->capacity = uint32_t(capacity);
  return t;
}

void free_table(BankTable* t) {
  platform::HGLOBAL block = platform::GlobalHandle(t);
  platform::GlobalUnlock(block);
  platform::GlobalFree(block);
}

// Makes sure the table exists and holds `number`; false leaves the old table.
bool hold(AppContext* context, int32_t table, uint64_t number, uint64_t fresh_capacity) {
  BankTable*& t = context->banks[table];
  if (!t) return (t = new_table(fresh_capacity)) != nullptr;
  if (t->capacity >= number) return true;
  BankTable* grown = new_table((number + kTableStep - 1) / kTableStep * kTableStep);
  if (!grown) return false;
  grown->count = t->count;
  grown->flags = t->flags;
  grown->reserved = t->reserved;
  memcpy(grown->entries, t->entries, size_t(t->count) * sizeof(BankEntry*));
  free_table(t);
  t = grown;
  return true;
}

// header + data rounded up to 8, plus 8.
BankEntry* new_entry(uint32_t header_bytes, uint32_t data_bytes, uint32_t flags, const void* source) {
  if (header_bytes < sizeof(BankEntry)) return nullptr;
  const uint64_t bytes = (uint64_t(header_bytes) + data_bytes + 15) & ~uint64_t(7);
  if (bytes > 0xFFFFFFFFu) return nullptr;
  void* block = nullptr;
  const bool zeroed = flags & kBankZeroFill;
  if (!(zeroed ? MemAllocZeroed(uint32_t(bytes), &block) : MemAlloc(uint32_t(bytes), &block))) return nullptr;
  auto* entry = static_cast<BankEntry*>(block);
  if (source) {
    memcpy(entry, source, uint64_t(header_bytes) + data_bytes);
  } else {
    if (!zeroed) memset(entry, 0, header_bytes);
    entry->refs = 1;
  }
  // The sizes the entry was made with, whatever the source says.
  entry->header_bytes = header_bytes;
  entry->data_bytes = data_bytes;
  return entry;
}

void free_entry(BankEntry* entry) {
  void* block = entry;
  FreeAndNull(&block);
}
}  // namespace

uint32_t ComputeChecksum16(const void* bytes, uint32_t length) {
  uint16_t sum = 0;
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (uint32_t i = 0; i < length; ++i) {
    sum = uint16_t(sum + p[i]);
    sum = uint16_t(sum << 1 | sum >> 15);
  }
  return sum;
}

int32_t AddBankEntry(AppContext* context, int32_t table, uint32_t header_bytes, uint32_t data_bytes,
                     uint32_t flags, const void* source) {
  if (!valid_table(context, table)) return 0;
  if (!hold(context, table, 1, kTableStep)) return 0;
  BankTable* t = context->banks[table];
  uint64_t number = 1;
  while (number <= t->capacity && t->entries[number - 1]) ++number;
  if (number > INT32_MAX || !hold(context, table, number, kTableStep)) return 0;
  t = context->banks[table];
  BankEntry* entry = new_entry(header_bytes, data_bytes, flags, source);
  if (!entry) return 0;
  t->entries[number - 1] = entry;
  if (t->count < number) t->count = uint32_t(number);
  return int32_t(number);
}

int32_t SetBankEntry(AppContext* context, int32_t table, int32_t number, uint32_t header_bytes,
                     uint32_t data_bytes, uint32_t flags, const void* source) {
  if (!valid_table(context, table) || number <= 0) return 0;
  const uint32_t fresh_capacity = uint32_t(number) > kTableStep ? uint32_t(number) : kTableStep;
  if (!hold(context, table, uint32_t(number), fresh_capacity)) return 0;
  BankEntry* entry = new_entry(header_bytes, data_bytes, flags, source);
  if (!entry) return 0;
  BankTable* t = context->banks[table];
  BankEntry*& slot = t->entries[number - 1];
  uint32_t refs = 0;
  if (slot) {
    refs = slot->refs;
    free_entry(slot);
  }
  entry->refs = refs;
  slot = entry;
  if (t->count < uint32_t(number)) t->count = uint32_t(number);
  return number;
}

int32_t FindBankEntry(AppContext* context, int32_t table, const BankEntry* entry) {
  if (!valid_table(context, table) || !entry || !context->banks[table]) return 0;
  const BankTable* t = context->banks[table];
  if (entry->header_bytes < sizeof(BankEntry)) return 0;
  const uint64_t compared = uint64_t(entry->header_bytes) + entry->data_bytes - sizeof(BankEntry);
  for (uint32_t n = 1; n <= t->count; ++n) {
    const BankEntry* e = t->entries[n - 1];
    if (!e || e == entry) continue;
    if (e->checksum != entry->checksum || e->data_bytes != entry->data_bytes ||
        e->header_bytes != entry->header_bytes)
      continue;
    if (memcmp(e + 1, entry + 1, size_t(compared)) == 0) return int32_t(n);
  }
  return 0;
}

BankEntry* GetBankEntry(AppContext* context, int32_t table, int32_t number) {
  if (!valid_table(context, table) || number <= 0) return nullptr;
  const BankTable* t = context->banks[table];
  if (!t || uint32_t(number) > t->count) return nullptr;
  return t->entries[number - 1];
}

uint32_t GetBankCount(AppContext* context, int32_t table) {
  if (!valid_table(context, table) || !context->banks[table]) return 0;
  return context->banks[table]->count;
}

int32_t LockBankEntry(AppContext* context, int32_t table, int32_t number) {
  BankEntry* entry = GetBankEntry(context, table, number);
  return entry ? int32_t(++entry->refs) : 0;
}

int32_t UnlockBankEntry(AppContext* context, int32_t table, int32_t number) {
  if (!valid_table(context, table) || number <= 0) return -1;
  BankTable* t = context->banks[table];
  if (!t || uint32_t(number) > t->count) return -1;
  BankEntry*& slot = t->entries[number - 1];
  if (!slot) return 0;
  if (slot->refs > 0) --slot->refs;
  const int32_t refs = int32_t(slot->refs);
  if (refs == 0) {
    free_entry(slot);
    slot = nullptr;
  }
  return refs;
}

void FreeBank(AppContext* context, int32_t table) {
  if (!context) return;
  if (valid_table(context, table)) {
    if (table == 0)
      for (int32_t dependent : {2, 3, 4}) FreeBank(context, dependent);
    BankTable*& t = context->banks[table];
    if (t) {
      for (uint32_t n = 1; n <= t->count; ++n) {
        BankEntry*& slot = t->entries[n - 1];
        if (!slot) continue;
        if (table == kBankCachedSurfaces && slot->header_bytes >= sizeof(BankEntry) + sizeof(void*)) {
          // The cached surface sits right after the four common words.
          void* surface;
          memcpy(&surface, slot + 1, sizeof surface);
          const CachedSurfaceRelease release = g_cached_surface_release.load();
          if (surface && release) release(surface);
          memset(slot + 1, 0, sizeof surface);
        }
        free_entry(slot);
        slot = nullptr;
      }
      free_table(t);
    }
    t = nullptr;
  }
  CompactHeap();
}

void SetCachedSurfaceRelease(CachedSurfaceRelease release) { g_cached_surface_release = release; }

int32_t SetBankScopeFlag(AppContext* context, int32_t table) {
  if (valid_table(context, table) && context->banks[table]) context->banks[table]->flags |= 1;
  EnterMemoryScope();
  return 0;
}

int32_t ClearBankScopeFlag(AppContext* context, int32_t table) {
  if (valid_table(context, table) && context->banks[table]) context->banks[table]->flags &= ~1u;
  LeaveMemoryScope();
  return 0;
}

int32_t CompactBanks() {
  CompactHeap();
  return 0;
}

}  // namespace korvex
