/*
 * Runs periodic callbacks from three sources: a thread per timer, the manual clock's listener, or
 * an explicit FireTimerTicks call. Each source ends in Fire, which records the calling thread
 * while the callback runs, and timeKillEvent reads that record to wait out ticks on other threads.
 * One registry mutex guards the timer table, the mode and the failure counters; each timer's own
 * mutex guards its killed flag and running list. Callbacks run with neither mutex held, so they
 * may create and kill timers.
 */
#include "platform/mmtimer/MmTimer.h"

#include "platform/clock/Clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct Timer {
  UINT id = 0;
  UINT delay_ms = 0;
  LPTIMECALLBACK proc = nullptr;
  DWORD_PTR user = 0;
  std::mutex mutex;
  std::condition_variable changed;
  bool killed = false;
  std::vector<std::thread::id> running;  // threads inside the callback now
  std::thread thread;                    // none in manual mode or on the manual clock
  bool on_clock = false;                 // ticks as the manual clock moves
  // Guarded by the registry mutex, not by the timer's own.
  DWORD since_tick = 0;                  // clock milliseconds since the last tick
};

struct Registry {
  std::mutex mutex;
  std::map<UINT, std::shared_ptr<Timer>> timers;  // ids grow, so oldest first
  UINT next_id = 1;
  bool manual = false;
  uint32_t calls = 0;
  uint32_t fail_from = 0;
  uint32_t fail_count = 0;
};

Registry& registry() {
  static Registry r;
  return r;
}

// One tick; false when the timer is already killed.
bool Fire(Timer& timer) {
  {
    std::lock_guard lock(timer.mutex);
    if (timer.killed) return false;
    timer.running.push_back(std::this_thread::get_id());
  }
  // The mutex must be free here: a callback that kills its own timer locks it again in
  // timeKillEvent.
  timer.proc(timer.id, 0, timer.user, 0, 0);
  std::lock_guard lock(timer.mutex);
  auto& r = timer.running;
  // Removes a single entry, because a callback that fires its own timer puts the same thread in
  // the list twice.
  r.erase(std::find(r.begin(), r.end(), std::this_thread::get_id()));
  timer.changed.notify_all();
  return true;
}

// The pointer is taken by value so that the timer outlives its registry entry while this thread
// still uses it.
void Run(std::shared_ptr<Timer> timer) {
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    // Stepping from the previous deadline avoids drift and makes late ticks catch up: with a delay
    // of 10 and a first callback lasting 25 ms, the ticks due at 20 and 30 both run from 35 on
    // without a wait.
    next += std::chrono::milliseconds(timer->delay_ms);
    {
      std::unique_lock lock(timer->mutex);
      if (timer->changed.wait_until(lock, next, [&] { return timer->killed; })) return;
    }
    if (!Fire(*timer)) return;
  }
}

// Fires the ticks of clock-driven timers that the advance made due, oldest
// timer first.
void FollowClock(DWORD ms) {
  std::vector<std::pair<std::shared_ptr<Timer>, DWORD>> due;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& [id, timer] : r.timers) {
      if (!timer->on_clock) continue;
      // With 7 ms carried over, a delay of 10 and an advance of 25, the total of 32 gives 3 ticks
      // and carries 2. The 64-bit sum cannot wrap, and timeSetEvent refuses a delay of 0, so the
      // division is defined.
      const uint64_t total = uint64_t(timer->since_tick) + ms;
      timer->since_tick = DWORD(total % timer->delay_ms);
      if (total >= timer->delay_ms) due.emplace_back(timer, DWORD(total / timer->delay_ms));
    }
  }
  // The ticks run after the registry lock is released; a timer killed by a callback makes Fire
  // answer false, which drops its remaining ticks.
  for (auto& [timer, ticks] : due) {
    for (DWORD i = 0; i < ticks && Fire(*timer); ++i) {
    }
  }
}

}  // namespace

MMRESULT timeSetEvent(UINT delay_ms, UINT, LPTIMECALLBACK proc, DWORD_PTR user, UINT flags) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const uint32_t call = ++r.calls;
  // Subtracting avoids overflow in nth + count: for nth 3 and count 2, calls 3 and 4 give 0 and 1
  // and fail, while call 5 gives 2 and passes.
  if (r.fail_from && call >= r.fail_from && call - r.fail_from < r.fail_count) return 0;
  if (!proc || delay_ms == 0 || !(flags & TIME_PERIODIC)) return 0;
  auto timer = std::make_shared<Timer>();
  timer->id = r.next_id++;
  timer->delay_ms = delay_ms;
  timer->proc = proc;
  timer->user = user;
  AddClockListener(FollowClock);
  timer->on_clock = !r.manual && IsManualClock();
  // The thread starts under the registry lock, so a kill, which needs that lock to find the timer,
  // cannot see the thread member half assigned.
  if (!r.manual && !timer->on_clock) timer->thread = std::thread(Run, timer);
  r.timers[timer->id] = timer;
  return timer->id;
}

MMRESULT timeKillEvent(UINT timer_id) {
  std::shared_ptr<Timer> timer;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.timers.find(timer_id);
    if (it == r.timers.end()) return MMSYSERR_INVALPARAM;
    timer = it->second;
    // Erasing first means that a second kill of the same id finds nothing and answers
    // MMSYSERR_INVALPARAM.
    r.timers.erase(it);
  }
  const auto self = std::this_thread::get_id();
  {
    std::unique_lock lock(timer->mutex);
    timer->killed = true;
    timer->changed.notify_all();
    // Wait for ticks on other threads; one on this thread is the caller.
    timer->changed.wait(lock, [&] {
      for (auto id : timer->running) {
        if (id != self) return false;
      }
      return true;
    });
  }
  if (timer->thread.joinable()) {
    if (timer->thread.get_id() == self) {
      // A thread cannot join itself; Run returns once the callback is back and it sees the killed
      // flag.
      timer->thread.detach();
    } else {
      timer->thread.join();
    }
  }
  return TIMERR_NOERROR;
}

void SetTimerManualMode(bool manual) {
  std::lock_guard lock(registry().mutex);
  registry().manual = manual;
}

int FireTimerTicks(UINT timer_id) {
  std::vector<std::shared_ptr<Timer>> due;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& [id, timer] : r.timers) {
      if (timer_id == 0 || id == timer_id) due.push_back(timer);
    }
  }
  int fired = 0;
  // Timers killed since the list was copied, perhaps by an earlier callback in this loop, are not
  // counted.
  for (auto& timer : due) fired += Fire(*timer) ? 1 : 0;
  return fired;
}

void SetTimerCreateFailure(uint32_t nth, uint32_t count) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.calls = 0;
  r.fail_from = nth;
  r.fail_count = count;
}

void ResetTimerHooks() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.manual = false;
  r.calls = 0;
  r.fail_from = r.fail_count = 0;
}

int LiveTimerCount() {
  std::lock_guard lock(registry().mutex);
  return int(registry().timers.size());
}

}  // namespace platform
