// Debugger output reaches the capture only while it is on, both kinds of
// text as UTF-8, one after another.
#include "platform/debug/DebugOutput.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace platform {
namespace {

// The capture switch and the captured text are shared by the whole process, so each test starts
// with no text and leaves the switch off.
class DebugOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearDebugOutput(); }
  void TearDown() override {
    CaptureDebugOutput(false);
    ClearDebugOutput();
  }
};

TEST_F(DebugOutputTest, CapturedOnlyWhileOnAsUtf8) {
  OutputDebugStringA("dropped ");
  CaptureDebugOutput(true);
  OutputDebugStringA("VuvI_error: ");
  OutputDebugStringW(u"caf\u00e9 \U0001F600\n");
  // Null and empty texts add nothing, even while capturing: the two real texts stand next to each
  // other in the result.
  OutputDebugStringA(nullptr);
  OutputDebugStringW(nullptr);
  OutputDebugStringW(u"");
  CaptureDebugOutput(false);
  OutputDebugStringW(u"dropped too");
  // Switching the capture off keeps what was gathered; ClearDebugOutput empties it.
  EXPECT_EQ(CapturedDebugOutput(), "VuvI_error: caf\xC3\xA9 \xF0\x9F\x98\x80\n");
  ClearDebugOutput();
  EXPECT_EQ(CapturedDebugOutput(), "");
}

// Texts of several threads stay whole.
TEST_F(DebugOutputTest, TextsFromThreadsAreNotInterleaved) {
  CaptureDebugOutput(true);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) OutputDebugStringA(t % 2 ? "abcdefgh;" : "ABCDEFGH;");
    });
  for (std::thread& thread : threads) thread.join();
  const std::string all = CapturedDebugOutput();
  // Four threads send 100 texts of 9 bytes, 3600 in all. Equal lengths let the loop cut at every
  // ninth byte, where a torn text would show up as mixed case.
  ASSERT_EQ(all.size(), 400u * 9);
  for (size_t at = 0; at < all.size(); at += 9) {
    const std::string text = all.substr(at, 9);
    EXPECT_TRUE(text == "abcdefgh;" || text == "ABCDEFGH;") << text;
  }
}

}  // namespace
}  // namespace platform
