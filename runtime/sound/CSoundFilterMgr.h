// The manager of sound filter plug-ins ("*.sft"). The first manager to load
// its plug-ins creates the sound output (SoundApiInstance); the last one to
// free them deletes it. Each manager counts once.
#pragma once

#include <cstdint>

#include "runtime/filters/CFilterMgr.h"
#include "runtime/sound/SoundClasses.h"

class KORVEX_CLASS_API CSoundFilterMgr : public CFilterMgr {
 public:
  CSoundFilterMgr() = default;
  CSoundFilterMgr(const CSoundFilterMgr&) = default;
  CSoundFilterMgr& operator=(const CSoundFilterMgr&) = default;
  // A new manager on the library heap; null when memory is short.
  static CSoundFilterMgr* Create();
  // Gives up this manager's share of the output; the plug-ins stay for
  // FreeFilters, as with every filter manager.
  ~CSoundFilterMgr() override;
  void FreeFilters() override;

  using CFilterMgr::LoadFiltersA;
  using CFilterMgr::LoadFiltersW;
  void LoadSoundFiltersW(const char16_t* folder, uint32_t flags);
  void LoadSoundFiltersA(const char* folder, uint32_t flags);
  // A reader of the first plug-in (by priority) that reads the file, its
  // output format set to its source format; null when none does.
  CSoundFilter* OpenSoundFile(CInputFile* file);
};
static_assert(sizeof(CSoundFilterMgr) == sizeof(CFilterMgr));

namespace korvex {
// The sound output while any manager has its plug-ins loaded, else null.
CSoundAPI* SoundApiInstance();
// The sound outputs: loaded with the output, the built-in one first; empty
// (no list) while there is no output. Its entries' creation routines take
// the sound filter manager (SoundApiEntry), not a user value.
CFilterMgr& SoundOutputApiList();
using SoundApiEntry = CSoundAPI* (*)(CSoundFilterMgr* filter_mgr);
}  // namespace korvex

// A manager of the sound output for the window; null without an output.
CSoundManager* CreateSoundManager(platform::HWND window);
