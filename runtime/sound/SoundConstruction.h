// Sound managers and sounds built in memory the caller supplies (the
// exported constructors): the caller's own construction then sets its table
// of operations over the base part made here.
#pragma once

#include "platform/base/Types.h"

class CSoundAPI;
class CSoundManager;
class CSound;

namespace korvex {
CSoundManager* ConstructSoundManagerAt(void* where, CSoundAPI* api, platform::HWND window);
CSoundManager* CopySoundManagerAt(void* where, const CSoundManager& other);
CSound* ConstructSoundAt(void* where, CSoundManager* manager);
CSound* CopySoundAt(void* where, const CSound& other);
}  // namespace korvex
