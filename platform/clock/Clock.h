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
// With `ms_per_read`, every read (GetTickCount, timeGetTime) first moves it
// that much, so that a loop bounded by the clock ends after a fixed number of
// reads, however fast the machine; listeners are not told of those moves.
void SetManualClock(DWORD start_ms, DWORD ms_per_read = 0);
void AdvanceClock(DWORD milliseconds);
// Back to real time.
void ResetClock();
// Every Sleep on the manual clock, in order; ResetClock clears it.
std::vector<DWORD> SleepLog();
bool IsManualClock();

// Services that keep time (timers, the sound mixer, MIDI sequencers) follow
// the manual clock through listeners: each advance (AdvanceClock, Sleep) calls
// them with the milliseconds it moved, after the time moved, on the advancing
// thread. Adding one twice adds it once.
using ClockListener = void (*)(DWORD elapsed_ms);
void AddClockListener(ClockListener listener);

}  // namespace platform
