// The process clock: manual time moves only when the test moves it, by
// AdvanceClock or Sleep, and tells its listeners how far.
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

std::vector<DWORD> g_moves;
void RecordMove(DWORD elapsed_ms) { g_moves.push_back(elapsed_ms); }

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { g_moves.clear(); }
  void TearDown() override { ResetClock(); }
};

TEST_F(ClockTest, ManualTimeMovesOnlyWhenAdvancedOrSlept) {
  SetManualClock(1000);
  EXPECT_TRUE(IsManualClock());
  EXPECT_EQ(GetTickCount(), 1000u);
  EXPECT_EQ(GetTickCount(), 1000u);
  AdvanceClock(250);
  EXPECT_EQ(GetTickCount(), 1250u);
  Sleep(40);  // returns at once, the clock having moved
  Sleep(0);
  EXPECT_EQ(timeGetTime(), 1290u);
  EXPECT_EQ(SleepLog(), (std::vector<DWORD>{40, 0}));

  // Tick counts wrap at 32 bits.
  SetManualClock(0xFFFFFFF0u);
  AdvanceClock(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);

  ResetClock();
  EXPECT_FALSE(IsManualClock());
  EXPECT_TRUE(SleepLog().empty());
}

TEST_F(ClockTest, AClockCountedInReadsMovesAtEachReadWithoutTellingListeners) {
  AddClockListener(RecordMove);
  SetManualClock(100, 3);
  EXPECT_EQ(GetTickCount(), 103u);
  EXPECT_EQ(timeGetTime(), 106u);
  AdvanceClock(10);
  EXPECT_EQ(GetTickCount(), 119u);
  EXPECT_EQ(g_moves, std::vector<DWORD>{10});
  // Set afresh without a step, it stands still between moves again.
  SetManualClock(100);
  EXPECT_EQ(GetTickCount(), 100u);
  EXPECT_EQ(GetTickCount(), 100u);
}

TEST_F(ClockTest, ListenersHearEveryMoveOnce) {
  AddClockListener(RecordMove);
  AddClockListener(RecordMove);  // a second time: still one listener
  AddClockListener(nullptr);
  SetManualClock(0);
  AdvanceClock(10);
  Sleep(5);
  EXPECT_EQ(g_moves, (std::vector<DWORD>{10, 5}));
  ResetClock();
  g_moves.clear();
  Sleep(0);  // real time: no listener is told
  EXPECT_TRUE(g_moves.empty());
}

// Real time never runs backwards, whatever the machine's speed.
TEST_F(ClockTest, RealTimeIsMonotonic) {
  DWORD last = GetTickCount();
  for (int i = 0; i < 1000; ++i) {
    const DWORD now = GetTickCount();
    ASSERT_GE(now, last);
    last = now;
  }
}

}  // namespace
}  // namespace platform
