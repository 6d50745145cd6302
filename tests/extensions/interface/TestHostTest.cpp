// The test host's services, driven by the sample object's routines.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <bit>

#include "TestHost.h"

namespace {

// The values are indexes into kActions and kExpressions of the sample object, so both enums must
// keep the order of those tables.
enum SampleAction { kActRaise, kActPushFromThread, kActFetchOne, kActAddHook };
enum SampleExpression { kExpJoin, kExpLastMessage };

class TestHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a null
    // instance.
    ASSERT_TRUE(host.loaded());
    instance = host.Create();
    ASSERT_NE(instance, nullptr);
  }

  TestHost host{SAMPLE_MODULE};
  HostInstance* instance = nullptr;
};

TEST_F(TestHostTest, RunDataHasTheAnnouncedSizeAndPointsAtTheRunHeader) {
  EXPECT_EQ(instance->runDataSize(), 0xB8u);
  EXPECT_EQ(instance->run()->runHeader, &host.runHeader());
}

TEST_F(TestHostTest, RaiseEventEvaluatesTheConditionAtOnce) {
  host.CallAction(instance, kActRaise, {HostParam::Int(7)});
  // Condition 0, parameter 0, not queued, answer 1: the latch was already set when the host
  // evaluated it.
  EXPECT_EQ(instance->Events(), (std::vector<HostEvent>{{0, 0, false, 1}}));
  EXPECT_EQ(host.CallCondition(instance, 0), 0);  // the latch was taken by the evaluation
}

TEST_F(TestHostTest, PushEventWaitsForTheHostToDrainItsQueue) {
  host.CallAction(instance, kActPushFromThread, {HostParam::Int(42)});
  // The action has joined its thread, so the event is already queued; an empty list shows that it
  // has not been evaluated yet.
  EXPECT_TRUE(instance->Events().empty());
  EXPECT_EQ(host.DrainEvents(), 1u);
  EXPECT_EQ(instance->Events(), (std::vector<HostEvent>{{0, 42, true, 1}}));
  EXPECT_EQ(host.DrainEvents(), 0u);
}

TEST_F(TestHostTest, ParameterMistakesAreTestFailures) {
  EXPECT_NONFATAL_FAILURE(host.CallAction(instance, kActFetchOne, {HostParam::Text("a"), HostParam::Float(1.5f)}),
                          "left parameters unfetched");
  EXPECT_NONFATAL_FAILURE(host.CallAction(instance, kActPushFromThread, {HostParam::Text("x")}), "fetched as type");
  EXPECT_NONFATAL_FAILURE(host.CallAction(instance, kActRaise, {}), "fetched, 0 given");
  // The mistyped fetch above did not stop ActPushFromThread from queuing its event, so the queue
  // is emptied here.
  host.DrainEvents();
  // A refusing action may be called without the check.
  host.CallAction(instance, kActAddHook, {HostParam::Int(1)}, false);
}

TEST_F(TestHostTest, TextExpressionsUseHostBuffers) {
  const ExpressionResult result = host.CallExpression(instance, kExpJoin, {HostParam::Text("abc"), HostParam::Int(5)});
  // Text() reads the value as a pointer, so the test must stop here if the result is not text.
  ASSERT_TRUE(result.IsText());
  EXPECT_EQ(result.Text(), "abc:5");
}

TEST_F(TestHostTest, HooksReceiveMessagesAndFloatsComeAsBitPatterns) {
  host.CallAction(instance, kActAddHook);
  ASSERT_EQ(instance->hooks().size(), 1u);
  host.SendHookMessage(instance, nullptr, 0x0200, 0, 0);
  const ExpressionResult result = host.CallExpression(instance, kExpLastMessage);
  EXPECT_EQ(result.flags, kResultFloat);
  // The bits occupy the low 32 bits of the value, and bit_cast needs a source as wide as the
  // float. Message 0x0200 comes back as 512.
  EXPECT_EQ(std::bit_cast<float>(static_cast<uint32_t>(result.value)), 512.0f);
}

}  // namespace
