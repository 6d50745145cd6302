// The process clock: every tick count, timer and sleep of the platform reads
// it. It runs on real time until a test makes it manual; then it moves only
// when the test advances it (Sleep advances it too).
#pragma once

#include <vector>

#include "platform/base/Types.h"

namespace platform {

// Milliseconds since the clock started, wrapping at 32 bits.
DWORD GetTickCount();
DWORD timeGetTime();
// Waits (real clock) or advances the manual clock by the time.
void Sleep(DWORD milliseconds);

// Test seam: a manual clock starting at `start_ms`; AdvanceClock moves it.
void SetManualClock(DWORD start_ms);
void AdvanceClock(DWORD milliseconds);
// Back to real time.
void ResetClock();
// Every Sleep on the manual clock, in order; ResetClock clears it.
std::vector<DWORD> SleepLog();

}  // namespace platform
