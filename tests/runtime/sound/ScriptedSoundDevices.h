// The emulated sound device stepped by hand and capturing what it plays,
// with timer ticks given by the test.
#pragma once

#include "platform/mmtimer/MmTimer.h"
#include "platform/sound/DirectSound.h"

namespace korvex::test {

inline void ScriptSoundDevices() {
  platform::ResetDirectSound();
  platform::SetDsManualMode(true);
  platform::SetDsCapture(true);
  platform::SetTimerManualMode(true);
}

inline void ResetSoundDevices() {
  platform::ResetTimerHooks();
  platform::ResetDirectSound();
}

}  // namespace korvex::test
