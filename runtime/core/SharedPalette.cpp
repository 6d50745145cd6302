/*
 * Gives threads 256-entry palettes that are shared by content and counted by reference. A thread
 * must be registered before GetSharedPalette can serve it; the call then normalises the requested
 * entries and returns a listed palette with the same colours, or builds and lists a new one. The
 * lists hold no reference of their own, so the last ReleasePalette unlists and destroys the
 * palette. A GDI handle and an inverse table from reduced colours to indices are added on demand,
 * though a standalone palette gets its full table at once. One non-recursive mutex guards the
 * registry, so code holding it must not call functions that lock it.
 */
#include "SharedPalette.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/gdi_objects/GdiObjects.h"
#include "platform/process/Process.h"
#include "runtime/core/Memory.h"
#include "runtime/core/ModePalettes.h"
#include "runtime/core/NearestColor.h"

namespace korvex {
namespace {

constexpr int32_t kListStep = 8;

// One thread's registration. The list borrows its palettes, while held owns references and may
// contain nulls, for registrations that got no first palette.
struct PaletteThreadRecord {
  platform::DWORD process_id;
  platform::DWORD thread_id;
  int32_t count;             // palettes in the list
  int32_t capacity;          // grows by kListStep
  SharedPalette** list;      // in creation order
  int32_t refs;              // registrations
  std::vector<SharedPalette*> held;  // the registry's references, one per registration
};

// Records move when the array changes, so every access holds the lock.
std::mutex g_registry_mutex;
// Null until the first registration, and again once the last record is gone.
std::vector<PaletteThreadRecord>* g_registry = nullptr;

// Call with the lock held and drop the pointer before unlocking, since another thread's
// registration can move the records.
PaletteThreadRecord* own_record() {
  if (!g_registry) return nullptr;
  const platform::DWORD pid = platform::GetCurrentProcessId();
  const platform::DWORD tid = platform::GetCurrentThreadId();
  for (PaletteThreadRecord& r : *g_registry)
    if (r.process_id == pid && r.thread_id == tid) return &r;
  return nullptr;
}

bool same_colour(const platform::PALETTEENTRY& a, const platform::PALETTEENTRY& b, int i) {
  auto rgb = [i](const platform::PALETTEENTRY& e) {
    uint32_t v = uint32_t(e.peRed) | uint32_t(e.peGreen) << 8 | uint32_t(e.peBlue) << 16;
    // From entry 1 on, pure black and (8, 0, 0) are the same colour.
    return i >= 1 && v == 0 ? 8u : v;
  };
  return rgb(a) == rgb(b);
}

SharedPalette* find_in(const PaletteThreadRecord& record, const platform::PALETTEENTRY* entries) {
  for (int32_t p = 0; p < record.count; ++p) {
    SharedPalette* candidate = record.list[p];
    const platform::PALETTEENTRY* e = candidate->palette.palPalEntry;
    // A quick reject: entry 10 is the first one SetUserPalette replaces, so palettes that agree in
    // entries 0-9 can be told apart without walking those.
    if (!same_colour(e[10], entries[10], 10)) continue;
    int i = 0;
    while (i < 256 && same_colour(e[i], entries[i], i)) ++i;
    if (i == 256) return candidate;
  }
  return nullptr;
}

// Entries of `source` as a shared palette stores them: the declared count
// read (at most 256), the rest black, flags cleared, black from entry 1 on
// stored as (8, 0, 0).
void normalise(const platform::LOGPALETTE* source, LogPalette256& out) {
  memset(&out, 0, sizeof out);
  const int declared = source->palNumEntries > 256 ? 256 : source->palNumEntries;
  out.palVersion = platform::kPaletteVersion;
  out.palNumEntries = 256;
  for (int i = 0; i < declared; ++i) out.palPalEntry[i] = source->palPalEntry[i];
  for (int i = 0; i < 256; ++i) {
    platform::PALETTEENTRY& e = out.palPalEntry[i];
    e.peFlags = 0;
    // From entry 1 on, no pure black remains. With 16 declared entries, 16 to 255 start out black
    // and end as (8, 0, 0).
    if (i >= 1 && e.peRed == 0 && e.peGreen == 0 && e.peBlue == 0) e.peRed = 8;
  }
}

// Returns an unlisted palette with one reference for the caller. The black search gets 255 entries
// because over 256 black gives 0 at once; the added 1 turns its result back into a palette index,
// so a match at position 19 means entry 20.
SharedPalette* new_palette(const LogPalette256& entries) {
  void* block = nullptr;
  if (!MemAllocZeroed(sizeof(SharedPalette), &block)) return nullptr;
  auto* palette = new (block) SharedPalette{};
  palette->palette = entries;
  palette->inverse = nullptr;
  palette->handle = nullptr;
  // Nearest to black among 1 .. count - 1.
  palette->black_substitute =
      1 + NearestColorIndex(entries.palPalEntry + 1, entries.palNumEntries - 1, 0);
  palette->refs = 1;
  return palette;
}

// Does not touch the lists, so a listed palette must be unlisted first unless its whole list is
// going too.
void destroy(SharedPalette* palette) {
  void* table = palette->inverse;
  FreeAndNull(&table);
  if (palette->handle) platform::DeleteObject(palette->handle);
  palette->~SharedPalette();
  void* block = palette;
  FreeAndNull(&block);
}

// Removes the palette from whichever list holds it (lock held).
void unlist(SharedPalette* palette) {
  if (!g_registry) return;
  for (PaletteThreadRecord& r : *g_registry)
    for (int32_t p = 0; p < r.count; ++p)
      if (r.list[p] == palette) {
        memmove(r.list + p, r.list + p + 1, size_t(r.count - p - 1) * sizeof(SharedPalette*));
        --r.count;
        // A palette is appended once, to the record of the thread that created it, so the first
        // hit ends the search.
        return;
      }
}

bool append(PaletteThreadRecord& record, SharedPalette* palette) {
  // Grows while one slot is still free: at capacity 8, adding the eighth palette raises it to 16.
  if (!record.list || record.count + 1 >= record.capacity) {
    void* list = record.list;
    const int32_t capacity = record.list ? record.capacity + kListStep : kListStep;
    const uint32_t bytes = uint32_t(capacity) * sizeof(SharedPalette*);
    // The resize works on a local pointer, so a failure leaves the record's list and capacity as
    // they were.
    if (list ? !MemRealloc(bytes, &list) : !MemAlloc(bytes, &list)) return false;
    record.list = static_cast<SharedPalette**>(list);
    record.capacity = capacity;
  }
  record.list[record.count++] = palette;
  return true;
}

}  // namespace

// The result carries a reference that the caller must release. Null means no source, an
// unregistered thread or no memory.
SharedPalette* GetSharedPalette(const platform::LOGPALETTE* source) {
  if (!source) return nullptr;
  LogPalette256 entries;
  normalise(source, entries);
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  PaletteThreadRecord* record = own_record();
  if (!record) return nullptr;
  if (SharedPalette* match = find_in(*record, entries.palPalEntry)) {
    ++match->refs;
    return match;
  }
  SharedPalette* palette = new_palette(entries);
  if (!palette) return nullptr;
  if (!append(*record, palette)) {
    destroy(palette);
    return nullptr;
  }
  return palette;
}

SharedPalette* GetThreadDefaultPalette() {
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  PaletteThreadRecord* record = own_record();
  if (!record || record->count == 0) return nullptr;
  // The oldest palette still listed; if the first one has gone, the next has moved into its place.
  SharedPalette* palette = record->list[0];
  ++palette->refs;
  return palette;
}

SharedPalette* AddRefPalette(SharedPalette* palette) {
  if (palette) ++palette->refs;
  return palette;
}

void ReleasePalette(SharedPalette* palette) {
  if (!palette || --palette->refs != 0) return;
  {
    // The lock covers just the unlisting. A palette in no list, such as a standalone one, simply
    // is not found there.
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    unlist(palette);
  }
  destroy(palette);
}

SharedPalette* GetIdentitySharedPalette(SharedPalette* palette, uint8_t* remap) {
  if (!palette) return nullptr;
  LogPalette256 identity = palette->palette;
  uint8_t local_remap[256];
  BuildIdentityPalette(identity.palPalEntry, palette->palette.palPalEntry, remap ? remap : local_remap);
  bool same = true;
  for (int i = 0; i < 256 && same; ++i) same = same_colour(identity.palPalEntry[i], palette->palette.palPalEntry[i], i);
  // When the colours come out the same, the caller gets the original with one more reference, so
  // the result is released the same way in both cases.
  if (same) return AddRefPalette(palette);
  return GetSharedPalette(reinterpret_cast<const platform::LOGPALETTE*>(&identity));
}

platform::HPALETTE GetPaletteHandle(SharedPalette* palette) {
  if (!palette) return nullptr;
  if (!palette->handle) {
    // The flags go on a copy because the stored entries keep theirs at 0. PC_NOCOLLAPSE asks for
    // entries 10-245 to get system palette slots of their own instead of being matched to equal
    // colours already there.
    LogPalette256 entries = palette->palette;
    for (int i = 0; i < 256; ++i)
      entries.palPalEntry[i].peFlags = i >= 10 && i <= 245 ? platform::PC_NOCOLLAPSE : 0;
    // The palette owns this handle and destroy deletes it, so callers must not. After a failure it
    // stays null and the next call tries again.
    palette->handle = platform::CreatePalette(reinterpret_cast<const platform::LOGPALETTE*>(&entries));
  }
  return palette->handle;
}

int32_t BuildInverseTable(SharedPalette* palette) {
  if (!palette) return 0;
  if (palette->inverse) return 1;
  void* table = nullptr;
  if (!MemAllocZeroed(kInverseTableBytes, &table)) return 0;
  auto* bytes = static_cast<uint8_t*>(table);
  const platform::PALETTEENTRY* e = palette->palette.palPalEntry;
  // Entries with the same key overwrite one another, so the highest index wins. A byte left at 0
  // means that no answer is stored yet.
  for (int i = 0; i < 256; ++i)
    bytes[PaletteKey(platform::RGB(e[i].peRed, e[i].peGreen, e[i].peBlue))] = uint8_t(i);
  palette->inverse = bytes;
  return 1;
}

int32_t GetNearestIndexCached(SharedPalette* palette, uint32_t colour) {
  if (!palette || (!palette->inverse && !BuildInverseTable(palette))) return 0;
  uint8_t& slot = palette->inverse[PaletteKey(colour)];
  // The first colour looked up in an unfilled key decides the answer for later colours with that
  // key.
  if (slot == 0)
    slot = uint8_t(NearestColorIndex(palette->palette.palPalEntry, palette->palette.palNumEntries, colour));
  return slot;
}

int32_t GetNearestPaletteIndex(SharedPalette* palette, uint32_t colour) {
  if (!palette || (colour & 0xFFFFFF) == 0) return 0;
  // Tries the low byte as an index before searching: grey 0x646464 looks at entry 100, and if that
  // holds (100, 100, 100) the answer is 100.
  const platform::PALETTEENTRY& at = palette->palette.palPalEntry[colour & 0xFF];
  if (platform::RGB(at.peRed, at.peGreen, at.peBlue) == (colour & 0xFFFFFF)) return int32_t(colour & 0xFF);
  // Unlike GetNearestIndexCached, this does not build a missing table but searches the entries on
  // each call.
  if (!palette->inverse)
    return NearestColorIndex(palette->palette.palPalEntry, palette->palette.palNumEntries, colour);
  uint8_t& slot = palette->inverse[PaletteKey(colour)];
  if (slot == 0)
    slot = uint8_t(NearestColorIndex(palette->palette.palPalEntry, palette->palette.palNumEntries, colour));
  return slot;
}

// Works outside the registry, so the calling thread need not be registered and equal palettes are
// not shared. The caller owns the one reference.
SharedPalette* CreateStandalonePalette(const platform::LOGPALETTE* source) {
  if (!source) return nullptr;
  LogPalette256 entries;
  normalise(source, entries);
  SharedPalette* palette = new_palette(entries);
  if (!palette) return nullptr;
  if (!BuildInverseTable(palette)) {
    destroy(palette);
    return nullptr;
  }
  // Every key gets an index: the centre of its cell is never black, so no
  // lookup finds a 0 to fill in later.
  for (uint32_t key = 0; key < kInverseTableBytes; ++key) {
    if (palette->inverse[key]) continue;
    // Widens the 5 bits of a channel to the middle of the 8 values they stand for: key 0 gives (4,
    // 4, 4) and key 0x7FFF gives (252, 252, 252).
    const uint32_t colour = platform::RGB(uint8_t((key >> 10) << 3 | 4), uint8_t((key >> 5 & 31) << 3 | 4),
                                          uint8_t((key & 31) << 3 | 4));
    palette->inverse[key] = uint8_t(NearestColorIndex(entries.palPalEntry, 256, colour));
  }
  return palette;
}

void RegisterPaletteThreadRecord(const platform::LOGPALETTE* first_palette) {
  {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    PaletteThreadRecord* record = own_record();
    if (record) {
      ++record->refs;
    } else {
      if (!g_registry) g_registry = new std::vector<PaletteThreadRecord>();
      g_registry->push_back(PaletteThreadRecord{platform::GetCurrentProcessId(), platform::GetCurrentThreadId(),
                                                0, 0, nullptr, 1, {}});
    }
  }
  // Runs between two lock scopes because GetSharedPalette takes the same mutex. The record is then
  // looked up again, as it may have moved. Even a null goes into held, which keeps one entry per
  // registration for UnregisterPaletteThread to pop.
  SharedPalette* first = first_palette ? GetSharedPalette(first_palette) : nullptr;
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  if (PaletteThreadRecord* record = own_record()) record->held.push_back(first);
}

void UnregisterPaletteThread() {
  SharedPalette* held = nullptr;
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    PaletteThreadRecord* record = own_record();
    if (!record) return;
    if (!record->held.empty()) {
      held = record->held.back();
      record->held.pop_back();
    }
    last = --record->refs == 0;
  }
  // Must run unlocked, since ReleasePalette may take the mutex.
  ReleasePalette(held);
  if (!last) return;
  // Palettes still referenced leave the registry and go with their last
  // release; the record itself goes now.
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  PaletteThreadRecord* record = own_record();
  if (!record) return;
  void* list = record->list;
  // Frees the array of pointers, not the palettes in it.
  FreeAndNull(&list);
  g_registry->erase(g_registry->begin() + (record - g_registry->data()));
  if (g_registry->empty()) {
    delete g_registry;
    g_registry = nullptr;
  }
}

void FreeAllPalettes() {
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  if (!g_registry) return;
  for (PaletteThreadRecord& r : *g_registry) {
    // Destroys listed palettes whatever their reference counts, so pointers to them must not be
    // used or released afterwards. Calling ReleasePalette here would lock the mutex a second time.
    for (int32_t p = 0; p < r.count; ++p) destroy(r.list[p]);
    void* list = r.list;
    FreeAndNull(&list);
  }
  delete g_registry;
  g_registry = nullptr;
}

int32_t ThreadPaletteCount() {
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  PaletteThreadRecord* record = own_record();
  return record ? record->count : 0;
}

}  // namespace korvex
