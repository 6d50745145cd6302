// Resource banks: six tables per application context of 1-based,
// reference-counted entries that carry their sizes and a checksum, so equal
// resources can share a number. Tables are movable global blocks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/core/AppContext.h"

// The head of every entry; the kind's own header fields and the data follow.
struct BankEntry {
  uint32_t header_bytes;  // these four words included; at least 16
  uint32_t data_bytes;
  uint32_t refs;
  uint32_t checksum;      // a 16-bit value
};
static_assert(sizeof(BankEntry) == 16);

struct BankTable {
  uint32_t count;     // highest number ever stored; never goes down
  uint32_t capacity;  // entry slots
  uint32_t flags;     // bit 0: set by SetBankScopeFlag
  uint32_t reserved;
  BankEntry* entries[1];  // `capacity` slots; number n is entries[n - 1]
};
static_assert(offsetof(BankTable, entries) == 16);

namespace korvex {

inline constexpr uint32_t kBankZeroFill = 0x40;   // AddBankEntry: zero the new entry
inline constexpr int32_t kBankFonts = 5;
inline constexpr int32_t kBankCachedSurfaces = 4;

uint32_t ComputeChecksum16(const void* bytes, uint32_t length);

// Entry operations. A null context or a table outside 0-5 fails; headers
// below 16 bytes and sizes beyond 32 bits are refused.
// A new entry in the lowest free number; the number, 0 on failure.
int32_t AddBankEntry(AppContext* context, int32_t table, uint32_t header_bytes, uint32_t data_bytes,
                     uint32_t flags, const void* source);
// A new entry at `number`, replacing (and taking the reference count of)
// what was there; the number, 0 on failure.
int32_t SetBankEntry(AppContext* context, int32_t table, int32_t number, uint32_t header_bytes,
                     uint32_t data_bytes, uint32_t flags, const void* source);
// The number of another entry equal to `entry`, 0 when none.
int32_t FindBankEntry(AppContext* context, int32_t table, const BankEntry* entry);
// Reference count + 1; the new count, 0 for no such entry.
int32_t LockBankEntry(AppContext* context, int32_t table, int32_t number);
// Reference count - 1, freeing the entry at 0; the new count; -1 for bad
// arguments or a number above the count, 0 for an empty slot.
int32_t UnlockBankEntry(AppContext* context, int32_t table, int32_t number);
BankEntry* GetBankEntry(AppContext* context, int32_t table, int32_t number);
uint32_t GetBankCount(AppContext* context, int32_t table);
// Frees a whole table (table 0 also frees 2, 3 and 4; the surfaces cached in
// table 4 are handed to the cached-surface release), then compacts the heap.
void FreeBank(AppContext* context, int32_t table);
// The surfaces cached in table 4 (a pointer right after an entry's four
// common words) belong to the surface layer, which sets the routine that
// deletes one before it records the first.
using CachedSurfaceRelease = void (*)(void* surface);
void SetCachedSurfaceRelease(CachedSurfaceRelease release);
// Set (or clear) bit 0 of a table's flags (table -1: no table), then enter
// (or leave) a memory scope. Tables outside 0-5 are not touched. 0.
int32_t SetBankScopeFlag(AppContext* context, int32_t table);
int32_t ClearBankScopeFlag(AppContext* context, int32_t table);
int32_t CompactBanks();

}  // namespace korvex
