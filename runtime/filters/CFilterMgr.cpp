/*
 * Loads filter plug-ins from a folder, keeps them in a list sorted by ascending priority and
 * creates filters by file content, id or index. LoadFiltersW fills the list, and the ANSI loader
 * converts its texts and goes through it. An entry holds the loaded module, its entry points and
 * its texts in the form the plug-in offered; the getters make the other form on first request and
 * mark it in cache_flags, which free_entry consults to tell owned texts from the plug-in's.
 * Freeing an entry gives up its module, so filters and texts that come from it must no longer be
 * in use.
 */
#include "runtime/filters/CFilterMgr.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/modules/Modules.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/core/Memory.h"
#include "runtime/core/PtrArray.h"
#include "runtime/core/WideCalls.h"
#include "runtime/core/WideText.h"
#include "runtime/filters/CFilterImpl.h"

namespace {

// Conversions between the plug-ins' texts use the process code page.
constexpr int32_t kProcessCodePage = 0;
// Compared with >=, so the longest search text accepted has 259 characters, leaving one unit for
// the ending null.
constexpr size_t kMaxSearchUnits = 260;

// Returned where a filter has no list, so callers can walk to the ending null without testing for
// a null array.
const char* const kEmptyArrayA[1] = {nullptr};
const char16_t* const kEmptyArrayW[1] = {nullptr};

void* heap_alloc(size_t bytes, bool zeroed) {
  void* block = nullptr;
  // Checked before the cast to 32 bits, which would otherwise cut the size and yield a block that
  // is too small.
  if (bytes > 0xFFFFFFFFu) return nullptr;
  if (zeroed ? korvex::MemAllocZeroed(uint32_t(bytes), &block) : korvex::MemAlloc(uint32_t(bytes), &block))
    return block;
  return nullptr;
}

void heap_free(const void* block) {
  // The free call clears just this local pointer; the caller's own keeps its old value.
  void* p = const_cast<void*>(block);
  korvex::FreeAndNull(&p);
}

template <typename Char>
size_t text_length(const Char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// One block: the pointer table (null-ended) followed by the converted texts.
// Null when a text cannot be converted or memory is short.
template <typename To, typename From, typename Convert>
const To* const* convert_array(const From* const* array, Convert convert) {
  // Converts all texts first to learn the total size, then copies them into a single block, so one
  // heap_free releases the table and its strings.
  std::vector<const To*> converted;
  // Starts with the slot of the ending null. Two five-character char texts then make 8 + 2 * (8 +
  // 6) = 36 bytes with 8-byte pointers.
  size_t bytes = sizeof(To*);
  bool ok = true;
  for (size_t i = 0; array[i]; ++i) {
    const To* text = convert(array[i]);
    if (!text) {
      ok = false;
      break;
    }
    converted.push_back(text);
    bytes += sizeof(To*) + (text_length(text) + 1) * sizeof(To);
  }
  To** block = ok ? static_cast<To**>(heap_alloc(bytes, false)) : nullptr;
  if (block) {
    // The strings begin right behind the table and its null slot.
    To* strings = reinterpret_cast<To*>(block + converted.size() + 1);
    for (size_t i = 0; i < converted.size(); ++i) {
      const size_t units = text_length(converted[i]) + 1;
      memcpy(strings, converted[i], units * sizeof(To));
      block[i] = strings;
      strings += units;
    }
    block[converted.size()] = nullptr;
  }
  // The separate conversions are temporary and are freed on success and failure alike.
  for (const To* text : converted) korvex::FreeConvertedString(const_cast<To*>(text));
  return block;
}

const char16_t* const* to_wide(const char* const* array) {
  return convert_array<char16_t>(array, [](const char* t) { return korvex::AnsiToWide(t, kProcessCodePage); });
}
const char* const* to_ansi(const char16_t* const* array) {
  return convert_array<char>(array, [](const char16_t* t) { return korvex::WideToAnsi(t, kProcessCodePage); });
}

// The "A" or "W" form of a cached text field: present, converted once from
// the other form, or `empty` when neither exists or conversion fails.
template <typename Want, typename Have, typename Convert>
Want cached(Want& field, Have other, uint32_t& flags, uint32_t flag, Want empty, Convert convert) {
  // A text from the plug-in is returned without setting a flag, so it isn't freed later.
  if (field) return field;
  if (!other) return empty;
  Want made = convert(other);
  // A failed conversion isn't stored, so the next request tries again.
  if (!made) return empty;
  field = made;
  // Records that the entry owns this form; without the flag free_entry would leave it allocated.
  flags |= flag;
  return field;
}

void free_entry(FilterEntry* entry) {
  if (!entry) return;
  if (entry->module) platform::FreeLibrary(entry->module);
  heap_free(entry->path_w);
  // Texts without a flag belong to the plug-in and are not touched, which matters because its
  // module has just been given up. Single texts go back through FreeConvertedString, while arrays
  // from convert_array are one heap block.
  const uint32_t f = entry->cache_flags;
  if (f & kCachedPathA) korvex::FreeConvertedString(entry->path_a);
  if (f & kCachedNameA) korvex::FreeConvertedString(const_cast<char*>(entry->name_a));
  if (f & kCachedNameW) korvex::FreeConvertedString(const_cast<char16_t*>(entry->name_w));
  if (f & kCachedExtsA) heap_free(entry->exts_a);
  if (f & kCachedDepsA) heap_free(entry->deps_a);
  if (f & kCachedExtsW) heap_free(entry->exts_w);
  if (f & kCachedDepsW) heap_free(entry->deps_w);
  heap_free(entry);
}

bool ends_with_separator(const std::u16string& folder) {
  return !folder.empty() && (folder.back() == u'/' || folder.back() == u'\\');
}

template <typename T>
T lookup(platform::HMODULE module, const char* name) {
  // Null when the module doesn't export the name, which is how optional entry points are told
  // apart.
  return reinterpret_cast<T>(platform::GetProcAddress(module, name));
}

// Restores the file position when a probe moved it.
struct PositionGuard {
  CInputFile* file;
  uint32_t at;
  explicit PositionGuard(CInputFile* f) : file(f), at(f->Tell()) {}
  // Runs when the probe's scope ends, so whatever uses the file next starts where the probe did.
  ~PositionGuard() {
    if (file->Tell() != at) file->Seek(int32_t(at), 0);
  }
};

}  // namespace

// Being noexcept, it may return null; the new expression then skips the constructor and Create
// returns null.
void* CFilterMgr::operator new(size_t bytes) noexcept { return heap_alloc(bytes, false); }
void CFilterMgr::operator delete(void* block) noexcept { heap_free(block); }

CFilterMgr* CFilterMgr::Create() { return new CFilterMgr(); }
CImageFilterMgr* CImageFilterMgr::Create() { return new CImageFilterMgr(); }

CFilterMgr::~CFilterMgr() = default;
CImageFilterMgr::~CImageFilterMgr() = default;

// Frees the manager object itself. The list is released by FreeFilters, which therefore has to be
// called before.
void CFilterMgr::Delete() { delete this; }

// The common range check: without a list, or with an index outside 0..count - 1, the result is
// null and the getters fall back to their empty values.
FilterEntry* CFilterMgr::entry(int32_t index) const {
  if (!list || index < 0 || index >= list->count) return nullptr;
  return list->entries[index];
}

void CFilterMgr::free_list() {
  if (!list) return;
  for (int32_t i = 0; i < list->count; ++i) free_entry(list->entries[i]);
  heap_free(list->entries);
  heap_free(list);
  // Cleared so that a second call does nothing and the count reads 0.
  list = nullptr;
}

void CFilterMgr::FreeFilters() { free_list(); }
void CImageFilterMgr::FreeFilters() { free_list(); }

void CFilterMgr::LoadFiltersA(const char* folder, const char* pattern, uint32_t user_value) {
  // A null text stays null, and LoadFiltersW then leaves an empty list.
  char16_t* wide_folder = folder ? korvex::AnsiToWide(folder, kProcessCodePage) : nullptr;
  char16_t* wide_pattern = pattern ? korvex::AnsiToWide(pattern, kProcessCodePage) : nullptr;
  LoadFiltersW(wide_folder, wide_pattern, user_value);
  korvex::FreeConvertedString(wide_folder);
  korvex::FreeConvertedString(wide_pattern);
}

void CFilterMgr::LoadFiltersW(const char16_t* folder, const char16_t* pattern, uint32_t user_value) {
  // Loading replaces the former filters; they are gone even if the new search finds nothing or the
  // arguments are refused.
  if (list) FreeFilters();
  list = static_cast<FilterList*>(heap_alloc(sizeof(FilterList), true));
  if (!list || !folder || !pattern) return;

  std::u16string base(folder);
  if (!base.empty() && !ends_with_separator(base)) base += u'/';
  const std::u16string search = base + pattern;
  if (search.size() >= kMaxSearchUnits) return;

  platform::WIN32_FIND_DATAW found;
  platform::HANDLE handle = korvex::FindFirstFileU(search.c_str(), &found);
  if (handle == platform::INVALID_HANDLE_VALUE) return;
  do {
    const std::u16string path = base + found.cFileName;
    platform::HMODULE module = korvex::LoadLibraryU(path.c_str());
    // In a do-while loop, continue jumps to the condition, so the search still advances to the
    // next file.
    if (!module) continue;
    auto create = lookup<CreateFilterEntry>(module, "CreateFilter");
    auto can_read = lookup<CanReadFileEntry>(module, "CanReadFile");
    auto get_id = lookup<FilterIdEntry>(module, "GetFilterID");
    auto name_a = lookup<NameEntryA>(module, "GetFilterName");
    auto name_w = lookup<NameEntryW>(module, "GetFilterNameW");
    auto* path_copy = static_cast<char16_t*>(heap_alloc((path.size() + 1) * sizeof(char16_t), false));
    // A plug-in needs a create function, an id and a name in either form. CanReadFile may be
    // missing; such a filter is passed over when choosing by file but can still be created by id
    // or index.
    if (!create || !get_id || (!name_a && !name_w) || !path_copy) {
      heap_free(path_copy);
      platform::FreeLibrary(module);
      continue;
    }
    auto priority = lookup<PriorityEntry>(module, "GetPriority");
    const uint32_t rank = priority ? priority() : kDefaultFilterPriority;
    // Before the first entry of an equal or greater priority: among equals
    // the later-loaded plug-in comes first.
    int32_t at = 0;
    while (at < list->count && list->entries[at]->priority < rank) ++at;
    // With priorities 10, 20 and 20 in the list, a new 20 goes to position 1.
    FilterEntry* record = InsertEntry(at);
    if (!record) {
      heap_free(path_copy);
      platform::FreeLibrary(module);
      continue;
    }
    memcpy(path_copy, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    // From here the entry owns the module and the path copy, and free_entry gives both up. Fields
    // not set below remain null, because the record was allocated zeroed.
    record->module = module;
    record->path_w = path_copy;
    record->priority = rank;
    record->id = get_id();
    // The wide form is preferred, and just one form is fetched. The pointer is stored without
    // copying the text, so it depends on the module staying loaded.
    if (name_w) record->name_w = name_w();
    else record->name_a = name_a();
    if (auto exts = lookup<ArrayEntryW>(module, "GetFilterExtsW")) record->exts_w = exts();
    else if (auto exts_a = lookup<ArrayEntryA>(module, "GetFilterExts")) record->exts_a = exts_a();
    if (auto deps = lookup<ArrayEntryW>(module, "GetDependenciesW")) record->deps_w = deps();
    else if (auto deps_a = lookup<ArrayEntryA>(module, "GetDependencies")) record->deps_a = deps_a();
    record->user_value = user_value;
    record->create = create;
    record->can_read = can_read;
  } while (korvex::FindNextFileU(handle, &found));
  platform::FindClose(handle);
}

FilterEntry* CFilterMgr::InsertEntry(int32_t index) {
  if (!list) list = static_cast<FilterList*>(heap_alloc(sizeof(FilterList), true));
  auto* record = list ? static_cast<FilterEntry*>(heap_alloc(sizeof(FilterEntry), true)) : nullptr;
  // Room is made before anything moves, so a failure frees the new record and leaves the entries
  // in their order.
  if (!record || !korvex::PtrBlockGrow(reinterpret_cast<void***>(&list->entries), &list->count, &list->capacity,
                                       list->count + 1)) {
    heap_free(record);
    return nullptr;
  }
  // A negative index inserts at the front, one past the end appends.
  const int32_t at = std::clamp(index, 0, list->count);
  // Shifts the tail up by one slot; with 3 entries and position 1, two pointers move. The ranges
  // overlap, hence memmove.
  memmove(list->entries + at + 1, list->entries + at, size_t(list->count - at) * sizeof(FilterEntry*));
  list->entries[at] = record;
  ++list->count;
  return record;
}

int32_t CFilterMgr::GetFilterCount() { return list ? list->count : 0; }

uint32_t CFilterMgr::GetFilterID(int32_t index) {
  FilterEntry* e = entry(index);
  return e ? e->id : 0;
}

// If several plug-ins share an id, the first in list order is returned; -1 means none has it.
int32_t CFilterMgr::GetFilterIndex(uint32_t id) {
  for (int32_t i = 0; i < GetFilterCount(); ++i)
    if (list->entries[i]->id == id) return i;
  return -1;
}

// The text belongs to the entry or its plug-in, so callers must not free it or use it after the
// filter is removed or the list reloaded.
const char* CFilterMgr::GetFilterNameA(int32_t index) {
  FilterEntry* e = entry(index);
  if (!e) return "";
  return cached(e->name_a, e->name_w, e->cache_flags, kCachedNameA, static_cast<const char*>(""),
                [](const char16_t* t) -> const char* { return korvex::WideToAnsi(t, kProcessCodePage); });
}

const char16_t* CFilterMgr::GetFilterNameW(int32_t index) {
  FilterEntry* e = entry(index);
  if (!e) return u"";
  return cached(e->name_w, e->name_a, e->cache_flags, kCachedNameW, static_cast<const char16_t*>(u""),
                [](const char* t) -> const char16_t* { return korvex::AnsiToWide(t, kProcessCodePage); });
}

const char* CFilterMgr::GetFilterFileNameA(int32_t index) {
  FilterEntry* e = entry(index);
  if (!e) return "";
  // Loading stores just the wide path, so the ANSI form comes from a conversion on the first
  // request.
  return cached(e->path_a, static_cast<const char16_t*>(e->path_w), e->cache_flags, kCachedPathA,
                const_cast<char*>(""), [](const char16_t* t) { return korvex::WideToAnsi(t, kProcessCodePage); });
}

const char16_t* CFilterMgr::GetFilterFileNameW(int32_t index) {
  FilterEntry* e = entry(index);
  // An entry added through InsertEntry alone has no path yet and gives the empty text.
  return e && e->path_w ? e->path_w : u"";
}

const char* const* CFilterMgr::GetFilterExtsA(int32_t index) {
  FilterEntry* e = entry(index);
  if (!e) return kEmptyArrayA;
  return cached(e->exts_a, e->exts_w, e->cache_flags, kCachedExtsA, static_cast<const char* const*>(kEmptyArrayA),
                to_ansi);
}

const char16_t* const* CFilterMgr::GetFilterExtsW(int32_t index) {
  FilterEntry* e = entry(index);
  if (!e) return kEmptyArrayW;
  return cached(e->exts_w, e->exts_a, e->cache_flags, kCachedExtsW,
                static_cast<const char16_t* const*>(kEmptyArrayW), to_wide);
}

const char* const* CFilterMgr::GetFilterDependenciesA(int32_t index) {
  FilterEntry* e = entry(index);
  if (!e) return kEmptyArrayA;
  return cached(e->deps_a, e->deps_w, e->cache_flags, kCachedDepsA, static_cast<const char* const*>(kEmptyArrayA),
                to_ansi);
}

const char16_t* const* CFilterMgr::GetFilterDependenciesW(int32_t index) {
  FilterEntry* e = entry(index);
  if (!e) return kEmptyArrayW;
  return cached(e->deps_w, e->deps_a, e->cache_flags, kCachedDepsW,
                static_cast<const char16_t* const*>(kEmptyArrayW), to_wide);
}

int32_t CFilterMgr::CanReadFile(int32_t index, CInputFile* file) {
  FilterEntry* e = entry(index);
  if (!e || !e->can_read || !file) return 0;
  PositionGuard guard(file);
  return e->can_read(file);
}

// Asks the plug-ins in list order, so those with a lower priority number come first. If one
// accepts the file but creates no filter, the search goes on with the next.
void* CFilterMgr::CreateFilterForFile(CInputFile* file) {
  if (!file) return nullptr;
  for (int32_t i = 0; i < GetFilterCount(); ++i) {
    FilterEntry* e = list->entries[i];
    if (!e->can_read) continue;
    // Declared outside the inner block so that the guard has put the file position back before the
    // filter is created.
    int32_t accepted;
    {
      PositionGuard guard(file);
      accepted = e->can_read(file);
    }
    if (!accepted) continue;
    if (void* filter = e->create(e->user_value)) return filter;
  }
  return nullptr;
}

// When create returns null, a later plug-in with the same id gets its turn.
void* CFilterMgr::CreateFilterByID(uint32_t id) {
  for (int32_t i = 0; i < GetFilterCount(); ++i) {
    FilterEntry* e = list->entries[i];
    if (e->id != id) continue;
    if (void* filter = e->create(e->user_value)) return filter;
  }
  return nullptr;
}

void* CFilterMgr::CreateFilterByIndex(int32_t index) {
  FilterEntry* e = entry(index);
  return e ? e->create(e->user_value) : nullptr;
}

void CFilterMgr::RemoveFilter(int32_t index) {
  FilterEntry* e = entry(index);
  if (!e) return;
  // The record is freed first, then its slot is taken out of the list; the indices of the filters
  // behind it drop by one.
  free_entry(e);
  korvex::PtrBlockRemoveAt(reinterpret_cast<void***>(&list->entries), &list->count, &list->capacity, index);
}

void CImageFilterMgr::LoadImageFiltersW(const char16_t* folder, uint32_t user_value) {
  LoadFiltersW(folder, u"*.ift", user_value);
}

void CImageFilterMgr::LoadImageFiltersA(const char* folder, uint32_t user_value) {
  char16_t* wide = folder ? korvex::AnsiToWide(folder, kProcessCodePage) : nullptr;
  LoadImageFiltersW(wide, user_value);
  korvex::FreeConvertedString(wide);
}

namespace {
template <typename Ask>
int32_t ask_filter(CImageFilterMgr* manager, int32_t index, Ask ask) {
  // The answer comes from a filter object, so each question creates one, asks it and releases it.
  // A bad index or a failed creation counts as no.
  CFilterImpl* filter = manager->CreateImageFilterByIndex(index);
  if (!filter) return 0;
  const int32_t answer = ask(filter);
  filter->Release();
  return answer;
}
}  // namespace

int32_t CImageFilterMgr::IsImageFormat(int32_t index) {
  return ask_filter(this, index, [](CFilterImpl* f) { return f->IsImageFormat(); });
}

int32_t CImageFilterMgr::IsAnimationFormat(int32_t index) {
  return ask_filter(this, index, [](CFilterImpl* f) { return f->IsAnimationFormat(); });
}
