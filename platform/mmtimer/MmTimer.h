// The multimedia timer service: periodic timers calling back on a thread of
// their own, with a manual mode in which tests fire the ticks.
//
// A timer's callback never runs after timeKillEvent returns: the kill waits
// for a tick in flight on another thread (a callback may kill its own timer).
#pragma once

#include "platform/base/Types.h"

namespace platform {

using MMRESULT = UINT;
using DWORD_PTR = uintptr_t;
using LPTIMECALLBACK = void (*)(UINT timer_id, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);

constexpr UINT TIME_ONESHOT = 0x0;
constexpr UINT TIME_PERIODIC = 0x1;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

// Starts a periodic timer (flags must hold TIME_PERIODIC) calling proc every
// delay_ms milliseconds with user. The resolution is accepted and ignored.
// Answers the timer's id, or 0 when it cannot be created (no callback, a delay
// of 0, a one-shot timer, or the failure hook).
MMRESULT timeSetEvent(UINT delay_ms, UINT resolution_ms, LPTIMECALLBACK proc, DWORD_PTR user,
                      UINT flags);
// Stops the timer: TIMERR_NOERROR, or MMSYSERR_INVALPARAM for an unknown id.
MMRESULT timeKillEvent(UINT timer_id);

// Test seam.
// Timers created while manual mode is on get no thread: ticks run only when
// FireTimerTicks is called, on the calling thread (any thread).
void SetTimerManualMode(bool manual);
// Runs one tick of the timer (0: of every live timer, oldest first). Answers
// the number of callbacks run.
int FireTimerTicks(UINT timer_id = 0);
// timeSetEvent calls are counted from this call, the first being 1: calls
// nth to nth + count - 1 fail. nth 0 fails nothing.
void SetTimerCreateFailure(uint32_t nth, uint32_t count = 1);
// Clears manual mode and the failure hook (live timers stay).
void ResetTimerHooks();
// Timers created and not killed.
int LiveTimerCount();

}  // namespace platform
