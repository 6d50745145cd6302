#include "platform/process/Process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(ProcessTest, ThreadsHaveTheirOwnIds) {
  EXPECT_EQ(GetCurrentProcessId(), DWORD(getpid()));
  const DWORD mine = GetCurrentThreadId();
  EXPECT_EQ(GetCurrentThreadId(), mine);
  DWORD other = mine;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, mine);
}

std::vector<void*> g_ended;
void RecordEnd(void* value) { g_ended.push_back(value); }

// A slot's callback sees the value of each thread that set one, as it ends.
TEST(ProcessTest, SlotsReportTheEndOfTheThreadsThatSetThem) {
  g_ended.clear();
  const DWORD slot = FlsAlloc(RecordEnd);
  ASSERT_NE(slot, FLS_OUT_OF_INDEXES);
  int mine = 0, theirs = 0;
  EXPECT_TRUE(FlsSetValue(slot, &mine));
  EXPECT_EQ(FlsGetValue(slot), &mine);
  std::thread([&] {
    EXPECT_EQ(FlsGetValue(slot), nullptr);  // each thread has its own value
    FlsSetValue(slot, &theirs);
  }).join();
  std::thread([] {}).join();  // set nothing: not reported
  EXPECT_EQ(g_ended, std::vector<void*>{&theirs});

  // A thread that set its value and ends after the slot is freed is not reported.
  std::promise<void> set, freed;
  std::thread late([&] {
    FlsSetValue(slot, &theirs);
    set.set_value();
    freed.get_future().wait();
  });
  set.get_future().wait();
  EXPECT_TRUE(FlsFree(slot));
  freed.set_value();
  late.join();
  EXPECT_EQ(g_ended.size(), 1u);
  EXPECT_EQ(FlsGetValue(FLS_OUT_OF_INDEXES), nullptr);
  EXPECT_FALSE(FlsSetValue(FLS_OUT_OF_INDEXES, &mine));
}

}  // namespace
}  // namespace platform
