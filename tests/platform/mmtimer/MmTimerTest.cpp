#include "platform/mmtimer/MmTimer.h"

#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace platform {
namespace {

struct Ticks {
  std::atomic<int> count{0};
  std::atomic<UINT> last_id{0};
  std::atomic<bool> kill_self{false};
  std::atomic<bool> block{false};     // the callback waits while set
  std::atomic<bool> entered{false};
};

void CountTick(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* ticks = reinterpret_cast<Ticks*>(user);
  ticks->entered = true;
  while (ticks->block) std::this_thread::yield();
  ticks->last_id = id;
  ++ticks->count;
  if (ticks->kill_self) {
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  }
}

DWORD_PTR User(Ticks& t) { return reinterpret_cast<DWORD_PTR>(&t); }

class MmTimerTest : public testing::Test {
 protected:
  void SetUp() override { SetTimerManualMode(true); }
  void TearDown() override { ResetTimerHooks(); }
};

TEST_F(MmTimerTest, ManualTicksRunOnlyWhenFired) {
  Ticks a, b;
  const MMRESULT first = timeSetEvent(50, 10, CountTick, User(a), TIME_PERIODIC);
  const MMRESULT second = timeSetEvent(50, 10, CountTick, User(b), TIME_PERIODIC);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, first);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(FireTimerTicks(), 2);
  EXPECT_EQ(FireTimerTicks(second), 1);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(b.count, 2);
  EXPECT_EQ(b.last_id, second);
  EXPECT_EQ(timeKillEvent(first), TIMERR_NOERROR);
  EXPECT_EQ(timeKillEvent(first), MMSYSERR_INVALPARAM);
  EXPECT_EQ(FireTimerTicks(first), 0);
  EXPECT_EQ(FireTimerTicks(), 1);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(timeKillEvent(second), TIMERR_NOERROR);
  EXPECT_EQ(LiveTimerCount(), 0);
}

// Under the manual process clock a timer ticks once per period the clock
// moves, however the moves are cut; a timer made on the real clock does not.
TEST_F(MmTimerTest, TimersFollowTheManualClock) {
  SetTimerManualMode(false);
  SetManualClock(1000);
  Ticks t;
  const MMRESULT id = timeSetEvent(50, 10, CountTick, User(t), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  AdvanceClock(49);
  EXPECT_EQ(t.count, 0);
  AdvanceClock(1);
  EXPECT_EQ(t.count, 1);
  AdvanceClock(130);
  EXPECT_EQ(t.count, 3);
  Sleep(20);
  EXPECT_EQ(t.count, 4);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  AdvanceClock(500);
  EXPECT_EQ(t.count, 4);
  ResetClock();
}

TEST_F(MmTimerTest, CreationFails) {
  Ticks t;
  SetTimerCreateFailure(2);
  const MMRESULT ok = timeSetEvent(50, 10, CountTick, User(t), TIME_PERIODIC);
  EXPECT_NE(ok, 0u);
  EXPECT_EQ(timeSetEvent(50, 10, CountTick, User(t), TIME_PERIODIC), 0u);
  const MMRESULT again = timeSetEvent(50, 10, CountTick, User(t), TIME_PERIODIC);
  EXPECT_NE(again, 0u);
  EXPECT_EQ(timeSetEvent(50, 10, nullptr, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(0, 10, CountTick, User(t), TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(50, 10, CountTick, User(t), TIME_ONESHOT), 0u);
  timeKillEvent(ok);
  timeKillEvent(again);
  EXPECT_EQ(LiveTimerCount(), 0);
}

// A kill returns only once a tick running on another thread has left the
// callback; a callback may kill its own timer.
TEST_F(MmTimerTest, KillWaitsForATickInFlight) {
  Ticks t;
  const MMRESULT id = timeSetEvent(50, 10, CountTick, User(t), TIME_PERIODIC);
  t.block = true;
  auto tick = std::async(std::launch::async, [&] { return FireTimerTicks(id); });
  while (!t.entered) std::this_thread::yield();
  auto kill = std::async(std::launch::async, [&] { return timeKillEvent(id); });
  EXPECT_EQ(kill.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  t.block = false;
  EXPECT_EQ(kill.get(), TIMERR_NOERROR);
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(tick.get(), 1);

  Ticks self;
  self.kill_self = true;
  const MMRESULT own = timeSetEvent(50, 10, CountTick, User(self), TIME_PERIODIC);
  EXPECT_EQ(FireTimerTicks(own), 1);
  EXPECT_EQ(FireTimerTicks(own), 0);
  EXPECT_EQ(LiveTimerCount(), 0);
}

// Ticks fired from two threads at once each reach the callback.
TEST_F(MmTimerTest, TicksFromTwoThreads) {
  Ticks t;
  const MMRESULT id = timeSetEvent(50, 10, CountTick, User(t), TIME_PERIODIC);
  auto fire = [&] {
    for (int i = 0; i < 200; ++i) FireTimerTicks(id);
  };
  std::thread other(fire);
  fire();
  other.join();
  EXPECT_EQ(t.count, 400);
  timeKillEvent(id);
}

// Without manual mode a thread drives the timer; after the kill no tick runs,
// also when the callback kills its own timer.
TEST_F(MmTimerTest, ThreadDrivenTicks) {
  SetTimerManualMode(false);
  Ticks t;
  const MMRESULT id = timeSetEvent(2, 1, CountTick, User(t), TIME_PERIODIC);
  // However slow the machine, the thread ticks in the end (the suite's
  // timeout catches one that never does).
  while (t.count < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  const int after_kill = t.count;
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(t.count, after_kill);

  Ticks self;
  self.kill_self = true;
  timeSetEvent(1, 1, CountTick, User(self), TIME_PERIODIC);
  while (self.count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(self.count, 1);
  EXPECT_EQ(LiveTimerCount(), 0);
}

}  // namespace
}  // namespace platform
