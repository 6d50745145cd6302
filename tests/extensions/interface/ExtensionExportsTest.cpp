// The exports every extension object shares, through a minimal object built
// on the shared library.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ExportCalls.h"
#include "TestHost.h"

namespace {

// Codes 7 and 8 answer 270 and 1, the infoCode7 and infoCode8 of DescribeExtension. The rows for
// -1 and 1000 pin that a code outside the table answers 0.
TEST(ExtensionExports, GetInfosAnswersPerCode) {
  TestHost host(SAMPLE_MODULE);
  const std::map<int32_t, int32_t> expected = {{0, 0x300}, {1, 0}, {2, 0x100}, {3, 0}, {5, 0}, {6, 2},
                                               {7, 270},   {8, 1}, {9, 0},     {-1, 0}, {1000, 0}};
  for (auto [code, value] : expected) EXPECT_EQ(host.GetInfos(code), value) << "code " << code;
}

TEST(ExtensionExports, GetRunObjectInfosFillsAllButTheHostByte) {
  TestHost host(SAMPLE_MODULE);
  auto getInfos = reinterpret_cast<decltype(&::GetRunObjectInfos)>(host.Symbol("GetRunObjectInfos"));
  RunObjectInfos infos;
  // Filling the struct with 0xAB first shows which bytes the export writes: hostByte must still
  // read 0xAB afterwards, and a field the export skipped would fail its own check.
  std::memset(&infos, 0xAB, sizeof infos);
  EXPECT_EQ(getInfos(nullptr, &infos), 1);
  EXPECT_EQ(infos.conditionCount, 1);
  EXPECT_EQ(infos.actionCount, 4);
  EXPECT_EQ(infos.expressionCount, 2);
  EXPECT_EQ(infos.editDataSize, 28);
  EXPECT_EQ(infos.options, 0x81u);
  EXPECT_EQ(infos.windowProcPriority, 100);
  EXPECT_EQ(infos.hostByte, 0xAB);
  EXPECT_EQ(infos.preferences, 0);
  EXPECT_EQ(infos.identifier, 0x484C5632u);
  EXPECT_EQ(infos.version, 1);
  // Four actions take indexes 0 to 3, so index 4 holds the null that ends the table.
  EXPECT_EQ(infos.actionRoutines[4], nullptr);
  auto dataSize = reinterpret_cast<decltype(&::GetRunObjectDataSize)>(host.Symbol("GetRunObjectDataSize"));
  EXPECT_EQ(dataSize(nullptr, nullptr), 0xB8);
}

// What the host reads from the loaded module, for as long as it is loaded.
TEST(ExtensionExports, ResourcesComeWithTheModule) {
  // Declared outside the block because the vector owns its bytes and has to outlive the first
  // host, whose destructor unloads the module before it is loaded again.
  std::vector<uint8_t> value;
  {
    TestHost host(SAMPLE_MODULE);
    EXPECT_EQ(host.String(1), u"TZ2");
    EXPECT_EQ(host.String(2), u"Sample Object");
    EXPECT_EQ(host.String(3), u"");
    value = host.RcData(200);
    EXPECT_EQ(value, (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_TRUE(host.RcData(201).empty());
  }
  TestHost again(SAMPLE_MODULE);
  EXPECT_EQ(again.RcData(200), value);  // the same after a reload
}

TEST(ExtensionExports, StubsGiveTheirFixedAnswers) {
  TestHost host(SAMPLE_MODULE);
  for (const StubCase& stub : kStubCases) {
    SCOPED_TRACE(stub.name);
    void* fn = host.Symbol(stub.name);
    // A missing export ends the test here, since the switch below calls through the pointer.
    ASSERT_NE(fn, nullptr);
    switch (stub.answer) {
      case StubAnswer::Int: EXPECT_EQ(CallIntStub(fn, stub.words), stub.value); break;
      case StubAnswer::Null: EXPECT_EQ(reinterpret_cast<const void* (*)()>(fn)(), nullptr); break;
      case StubAnswer::Nothing: CallIntStub(fn, stub.words); break;  // must return, result unused
    }
  }
}

TEST(ExtensionExports, StubsWithTheSameArgumentsAndAnswerShareOneBody) {
  TestHost host(SAMPLE_MODULE);
  std::map<std::tuple<int, StubAnswer, int32_t>, std::set<void*>> bodies;
  // Stubs are grouped by argument words, kind of answer and value. A set keeps distinct addresses,
  // so two bodies in one group give a size of 2 and fail below.
  for (const StubCase& stub : kStubCases) bodies[{stub.words, stub.answer, stub.value}].insert(host.Symbol(stub.name));
  for (const auto& [group, addresses] : bodies) EXPECT_EQ(addresses.size(), 1u) << std::get<0>(group) << " words";
  EXPECT_EQ(bodies.size(), 16u);
}

// Comparing whole sets makes an additional export fail just as a missing one does.
TEST(ExtensionExports, ModuleExportsExactlyTheEntryPoints) {
  std::set<std::string> expected(std::begin(kBodyExports), std::end(kBodyExports));
  for (const StubCase& stub : kStubCases) expected.insert(stub.name);
  EXPECT_EQ(ExportedFunctions(SAMPLE_MODULE), expected);
}

}  // namespace
