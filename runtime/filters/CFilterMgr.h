// Filter plug-in managers: plug-in libraries found in one folder by a file
// pattern, kept sorted by the priority each announces (folders are read in
// name order, so equal priorities order alike everywhere), answering by
// index in 8-bit and UTF-16 text and creating filter objects.
//
// Copies are shallow (two managers then share one list) and the destructor
// leaves the list: an owner calls FreeFilters first. Per-entry accessors
// answer the empty result (null, empty text or array, 0, -1) for an index
// outside the list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"

class CInputFile;
class CFilterImpl;

// The entry points of a plug-in.
using CreateFilterEntry = void* (*)(uint32_t user_value);
using CanReadFileEntry = int32_t (*)(CInputFile* file);
using FilterIdEntry = uint32_t (*)();
using PriorityEntry = uint32_t (*)();
using NameEntryA = const char* (*)();
using NameEntryW = const char16_t* (*)();
using ArrayEntryA = const char* const* (*)();
using ArrayEntryW = const char16_t* const* (*)();

inline constexpr uint32_t kDefaultFilterPriority = 8192;

// Cache flags: which text fields the manager made by conversion.
enum FilterCache : uint32_t {
  kCachedNameA = 1,
  kCachedExtsA = 2,
  kCachedDepsA = 4,
  kCachedPathA = 8,
  kCachedNameW = 0x10,
  kCachedExtsW = 0x20,
  kCachedDepsW = 0x40,
};

struct FilterEntry {
  platform::HMODULE module;
  char* path_a;
  const char* name_a;
  const char* const* exts_a;
  const char* const* deps_a;
  char16_t* path_w;
  const char16_t* name_w;
  const char16_t* const* exts_w;
  const char16_t* const* deps_w;
  uint32_t priority;
  uint32_t user_value;
  uint32_t id;
  uint32_t cache_flags;
  CreateFilterEntry create;
  CanReadFileEntry can_read;
};
static_assert(offsetof(FilterEntry, path_w) == 40 && offsetof(FilterEntry, priority) == 72);
static_assert(offsetof(FilterEntry, create) == 88 && sizeof(FilterEntry) == 104);

struct FilterList {
  FilterEntry** entries;
  int32_t count;
  int32_t capacity;
};
static_assert(sizeof(FilterList) == 16);

class CFilterMgr {
 public:
  CFilterMgr() = default;
  CFilterMgr(const CFilterMgr&) = default;
  CFilterMgr& operator=(const CFilterMgr&) = default;
  static void* operator new(size_t bytes) noexcept;
  static void operator delete(void* block) noexcept;
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}
  // A new manager on the library heap; null when memory is short.
  static CFilterMgr* Create();

  // Slot order.
  virtual ~CFilterMgr();
  virtual void LoadFiltersW(const char16_t* folder, const char16_t* pattern, uint32_t user_value);
  virtual void LoadFiltersA(const char* folder, const char* pattern, uint32_t user_value);
  virtual void FreeFilters();
  virtual void Delete();
  virtual int32_t GetFilterCount();
  virtual const char* GetFilterNameA(int32_t index);
  virtual const char* GetFilterFileNameA(int32_t index);
  virtual uint32_t GetFilterID(int32_t index);
  virtual int32_t GetFilterIndex(uint32_t id);
  virtual const char* const* GetFilterExtsA(int32_t index);
  virtual const char* const* GetFilterDependenciesA(int32_t index);
  virtual int32_t CanReadFile(int32_t index, CInputFile* file);
  virtual void* CreateFilterForFile(CInputFile* file);
  virtual void* CreateFilterByID(uint32_t id);
  virtual void* CreateFilterByIndex(int32_t index);
  virtual void RemoveFilter(int32_t index);
  virtual const char16_t* GetFilterNameW(int32_t index);
  virtual const char16_t* GetFilterFileNameW(int32_t index);
  virtual const char16_t* const* GetFilterExtsW(int32_t index);
  virtual const char16_t* const* GetFilterDependenciesW(int32_t index);

  // A zeroed entry put at index (clamped to the list; the list is made when
  // there is none) for an entry no plug-in file provides: the caller fills
  // it, and FreeFilters frees it with the others. Null when memory is short.
  FilterEntry* InsertEntry(int32_t index);

  FilterList* list = nullptr;

 protected:
  FilterEntry* entry(int32_t index) const;
  void free_list();
};
static_assert(sizeof(CFilterMgr) == 16);

class CImageFilterMgr : public CFilterMgr {
 public:
  CImageFilterMgr() = default;
  CImageFilterMgr(const CImageFilterMgr&) = default;
  CImageFilterMgr& operator=(const CImageFilterMgr&) = default;
  static CImageFilterMgr* Create();
  ~CImageFilterMgr() override;
  void FreeFilters() override;

  using CFilterMgr::LoadFiltersA;
  using CFilterMgr::LoadFiltersW;
  // The folder's "*.ift" files.
  void LoadImageFiltersW(const char16_t* folder, uint32_t user_value);
  void LoadImageFiltersA(const char* folder, uint32_t user_value);
  // Asks a filter of the entry; 0 when none could be created.
  int32_t IsImageFormat(int32_t index);
  int32_t IsAnimationFormat(int32_t index);
  CFilterImpl* CreateImageFilterByID(uint32_t id) { return static_cast<CFilterImpl*>(CreateFilterByID(id)); }
  CFilterImpl* CreateImageFilterByIndex(int32_t index) {
    return static_cast<CFilterImpl*>(CreateFilterByIndex(index));
  }
  CFilterImpl* CreateImageFilterForFile(CInputFile* file) {
    return static_cast<CFilterImpl*>(CreateFilterForFile(file));
  }
};
static_assert(sizeof(CImageFilterMgr) == 16);
