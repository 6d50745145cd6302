#include "runtime/sound/SoundConstruction.h"

#include <new>

#include "runtime/sound/SoundClasses.h"

namespace {

// Stands in for an output's manager while only the base part exists: it
// makes no sounds.
class ManagerShell final : public CSoundManager {
 public:
  ManagerShell(CSoundAPI* api, platform::HWND window) : CSoundManager(api, window) {}
  explicit ManagerShell(const CSoundManager& other) : CSoundManager(other) {}
  CSound* CreateSound() override { return nullptr; }
};
static_assert(sizeof(ManagerShell) == sizeof(CSoundManager));

}  // namespace

namespace korvex {

CSoundManager* ConstructSoundManagerAt(void* where, CSoundAPI* api, platform::HWND window) {
  return new (where) ManagerShell(api, window);
}

CSoundManager* CopySoundManagerAt(void* where, const CSoundManager& other) {
  return new (where) ManagerShell(other);
}

CSound* ConstructSoundAt(void* where, CSoundManager* manager) { return new (where) CSound(manager); }

CSound* CopySoundAt(void* where, const CSound& other) { return new (where) CSound(other); }

}  // namespace korvex
