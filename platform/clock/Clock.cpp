/*
 * Gives the program its millisecond clock and sleep, either from the system's steady clock or from
 * a counter set by hand. While the manual clock is on, Sleep moves the counter, logs the wait and
 * tells the listeners instead of blocking.
 */
#include "platform/clock/Clock.h"

#include <atomic>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

std::atomic<bool> manual{false};
std::atomic<uint64_t> manualNow{0};
std::atomic<DWORD> msPerRead{0};  // how far each read moves the manual clock
std::mutex sleepMutex;
std::vector<DWORD> sleeps;

struct Listeners {
  std::mutex mutex;
  std::vector<ClockListener> list;
};

Listeners& listeners() {
  static Listeners l;
  return l;
}

void Advanced(DWORD milliseconds) {
  std::vector<ClockListener> list;
  {
    std::lock_guard lock(listeners().mutex);
    // Copied so that the listeners run without the lock and may add others.
    list = listeners().list;
  }
  for (ClockListener listener : list) listener(milliseconds);
}

uint64_t RealMilliseconds() {
  // Time counts from the first call, not from the system's start.
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

DWORD GetTickCount() {
  if (!manual) return static_cast<DWORD>(RealMilliseconds());
  const DWORD step = msPerRead;
  // fetch_add returns the old value, so the step is added again: from 1000 with step 5, reads give
  // 1005, then 1010.
  return static_cast<DWORD>(manualNow.fetch_add(step) + step);
}

DWORD timeGetTime() { return GetTickCount(); }

void Sleep(DWORD milliseconds) {
  if (manual) {
    manualNow += milliseconds;
    {
      std::lock_guard lock(sleepMutex);
      sleeps.push_back(milliseconds);
    }
    Advanced(milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

void SetManualClock(DWORD start_ms, DWORD ms_per_read) {
  manualNow = start_ms;
  msPerRead = ms_per_read;
  // Set last, so that a reader who sees it finds the start and step in place.
  manual = true;
}

void AdvanceClock(DWORD milliseconds) {
  manualNow += milliseconds;
  Advanced(milliseconds);
}

void ResetClock() {
  manual = false;
  msPerRead = 0;
  std::lock_guard lock(sleepMutex);
  sleeps.clear();
}

std::vector<DWORD> SleepLog() {
  std::lock_guard lock(sleepMutex);
  return sleeps;
}

bool IsManualClock() { return manual; }

void AddClockListener(ClockListener listener) {
  std::lock_guard lock(listeners().mutex);
  auto& list = listeners().list;
  // Null and repeated listeners are ignored.
  if (listener && std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

}  // namespace platform
