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
    list = listeners().list;
  }
  for (ClockListener listener : list) listener(milliseconds);
}

uint64_t RealMilliseconds() {
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

DWORD GetTickCount() { return static_cast<DWORD>(manual ? manualNow.load() : RealMilliseconds()); }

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

void SetManualClock(DWORD start_ms) {
  manualNow = start_ms;
  manual = true;
}

void AdvanceClock(DWORD milliseconds) {
  manualNow += milliseconds;
  Advanced(milliseconds);
}

void ResetClock() {
  manual = false;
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
  if (listener && std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

}  // namespace platform
