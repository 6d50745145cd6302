// The display-object emulator: scripted scan lines (the last answer
// repeats), scripted failures, and references.
#include <gtest/gtest.h>

#include "platform/directdraw/DirectDraw.h"

using namespace platform;

namespace {

class DirectDraw : public ::testing::Test {
 protected:
  // Scripts and failures are shared by the process, so they are reset before the next test; then
  // no object may be left alive.
  void TearDown() override {
    ResetDirectDraw();
    EXPECT_EQ(LiveDirectDrawObjects(), 0);
  }
};

TEST_F(DirectDraw, ScanLinesPlayTheScriptThenRepeatTheLast) {
  IDirectDraw* first = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
  EXPECT_EQ(first->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  IDirectDraw4* draw = nullptr;
  ASSERT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&draw)), S_OK);
  // The reference gained by the query keeps the object alive after this release, which is why one
  // live object is counted below.
  first->Release();
  ScriptScanLines({{DD_OK, 7}, {DDERR_VERTICALBLANKINPROGRESS, 0}, {DD_OK, 300}});
  DWORD line = 99;
  EXPECT_EQ(draw->GetScanLine(&line), DD_OK);
  EXPECT_EQ(line, 7u);
  EXPECT_EQ(draw->GetScanLine(&line), DDERR_VERTICALBLANKINPROGRESS);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(draw->GetScanLine(&line), DD_OK);
    EXPECT_EQ(line, 300u);
  }
  EXPECT_EQ(draw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
  EXPECT_EQ(LiveDirectDrawObjects(), 1);
  draw->Release();
  // The log keeps call order and writes arguments as numbers: DDSCL_NORMAL is 8 and
  // DDWAITVB_BLOCKBEGIN is 1.
  EXPECT_EQ(DirectDrawCalls(), (std::vector<std::string>{"create", "cooperative 8", "query 4", "release", "scanline",
                                                         "scanline", "scanline", "scanline", "waitvb 1",
                                                         "release"}));
}

TEST_F(DirectDraw, ScriptedFailures) {
  IDirectDraw* first = nullptr;
  // The first flag makes creation fail. The other two, set together below, fail the cooperative
  // level and the interface query.
  SetDirectDrawFailures(true, false, false);
  EXPECT_NE(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
  EXPECT_EQ(first, nullptr);
  SetDirectDrawFailures(false, true, true);
  ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
  EXPECT_NE(first->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  // Starts non-null so that the check can tell that a failed query writes null.
  void* fourth = reinterpret_cast<void*>(1);
  EXPECT_EQ(first->QueryInterface(IID_IDirectDraw4, &fourth), E_NOINTERFACE);
  EXPECT_EQ(fourth, nullptr);
  first->Release();
}

}  // namespace
