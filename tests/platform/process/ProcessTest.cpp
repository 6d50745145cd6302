#include "platform/process/Process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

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

}  // namespace
}  // namespace platform
