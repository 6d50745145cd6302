#include "runtime/sound/CSoundFilterMgr.h"

#include <set>

#include "runtime/core/KorvexFiles.h"
#include "runtime/core/WideText.h"
#include "runtime/sound/CSoundFilter.h"
#include "runtime/sound/DSSound.h"

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

constexpr int32_t kProcessCodePage = 0;

struct Output {
  CSoundAPI* api = nullptr;
  // Managers whose plug-ins are loaded: the use count is their number.
  std::set<const CSoundFilterMgr*> users;
};

Output& output() {
  static Output o;
  return o;
}

void DropOutputShare(const CSoundFilterMgr* manager) {
  Guard guard(korvex::SoundLock());
  Output& o = output();
  if (!o.users.erase(manager)) return;
  if (o.users.empty()) {
    if (o.api) o.api->Delete();
    o.api = nullptr;
    korvex::SoundOutputApiList().FreeFilters();
  } else if (o.api && o.api->filter_mgr == manager) {
    // The output outlives this manager: it reads through one still loaded.
    o.api->filter_mgr = const_cast<CSoundFilterMgr*>(*o.users.begin());
  }
}

// The output list loaded as no folder holds plug-ins, with the built-in
// output put in front; the first entry makes the output.
CSoundAPI* CreateFirstOutput(CSoundFilterMgr* manager) {
  CFilterMgr& outputs = korvex::SoundOutputApiList();
  outputs.LoadFiltersW(u"", u"", 0);
  if (FilterEntry* built_in = outputs.InsertEntry(0))
    built_in->create = reinterpret_cast<CreateFilterEntry>(reinterpret_cast<void (*)()>(&CreateDSSoundAPI));
  if (outputs.GetFilterCount() == 0) return nullptr;
  auto create = reinterpret_cast<korvex::SoundApiEntry>(reinterpret_cast<void (*)()>(outputs.list->entries[0]->create));
  return create(manager);
}

[[maybe_unused]] CFilterMgr& made_at_load = korvex::SoundOutputApiList();

}  // namespace

namespace korvex {
CSoundAPI* SoundApiInstance() {
  Guard guard(SoundLock());
  return output().api;
}

CFilterMgr& SoundOutputApiList() {
  static CFilterMgr outputs;
  return outputs;
}
}  // namespace korvex

CSoundManager* CreateSoundManager(platform::HWND window) {
  Guard guard(korvex::SoundLock());
  CSoundAPI* api = output().api;
  return api ? api->CreateManager(window) : nullptr;
}

CSoundFilterMgr* CSoundFilterMgr::Create() { return new CSoundFilterMgr(); }

// Plug-ins stay for the owner to free (copies share them); the output share
// goes with the manager.
CSoundFilterMgr::~CSoundFilterMgr() { DropOutputShare(this); }

void CSoundFilterMgr::LoadSoundFiltersW(const char16_t* folder, uint32_t flags) {
  // A reload replaces the plug-ins only: the output and the count stay.
  if (list) CFilterMgr::FreeFilters();
  CFilterMgr::LoadFiltersW(folder, u"*.sft", flags);
  Guard guard(korvex::SoundLock());
  Output& o = output();
  if (!o.users.insert(this).second) return;
  if (o.users.size() == 1) o.api = CreateFirstOutput(this);
}

void CSoundFilterMgr::LoadSoundFiltersA(const char* folder, uint32_t flags) {
  char16_t* wide = folder ? korvex::AnsiToWide(folder, kProcessCodePage) : nullptr;
  LoadSoundFiltersW(wide, flags);
  korvex::FreeConvertedString(wide);
}

void CSoundFilterMgr::FreeFilters() {
  DropOutputShare(this);
  CFilterMgr::FreeFilters();
}

CSoundFilter* CSoundFilterMgr::OpenSoundFile(CInputFile* file) {
  if (!file) return nullptr;
  const uint32_t start = file->Tell();
  for (int32_t i = 0; i < GetFilterCount(); ++i) {
    FilterEntry* e = list->entries[i];
    if (!e->can_read) continue;
    const int32_t can = e->can_read(file);
    if (file->Tell() != start) file->Seek(int32_t(start), 0);
    if (!can) continue;
    auto* reader = static_cast<CSoundFilter*>(e->create(e->user_value));
    if (!reader) continue;
    if (reader->Open(file) == 0) {
      reader->SetOutputFormat(reader->GetSourceFormat());
      return reader;
    }
    reader->Release();
  }
  return nullptr;
}
