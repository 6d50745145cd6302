// The Archive module as the host sees it: its information, routine tables,
// exports and instances.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ExportCalls.h"
#include "TestHost.h"
#include "archive/ArchiveRunData.h"

namespace {

// Starts from the plain gtest base, since these checks need neither a test folder nor a reset of
// the archive state. Each test gets its own TestHost, and SetUp keeps the test body from running
// when the module did not load.
class ArchiveObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.loaded()); }
  TestHost host{ARCHIVE_MODULE};
};

TEST_F(ArchiveObjectTest, GetInfosAnswersPerCode) {
  // Pairs of code and expected answer; the last one shows that a negative code answers 0 too.
  const std::map<int32_t, int32_t> expected = {{0, 0x300}, {1, 0}, {2, 0x100}, {6, 2}, {7, 248}, {8, 0}, {9, 0}, {-5, 0}};
  for (auto [code, value] : expected) EXPECT_EQ(host.GetInfos(code), value) << "code " << code;
}

TEST_F(ArchiveObjectTest, RunObjectInfosAnnounceTheObject) {
  const RunObjectInfos& infos = host.infos();
  EXPECT_EQ(infos.conditionCount, 12);
  EXPECT_EQ(infos.actionCount, 21);
  EXPECT_EQ(infos.expressionCount, 14);
  EXPECT_EQ(infos.editDataSize, 24);
  EXPECT_EQ(infos.options, 0x100u);
  EXPECT_EQ(infos.windowProcPriority, 100);
  EXPECT_EQ(infos.preferences, 32);
  EXPECT_EQ(infos.identifier, 0x41524F42u);
  EXPECT_EQ(infos.version, 1);
}

// The resources the host reads from the module: RCDATA 200 as in every object.
TEST_F(ArchiveObjectTest, CarriesTheObjectResources) {
  EXPECT_EQ(host.String(1), u"TZ2");
  EXPECT_EQ(host.String(2), u"Archive Object");
  EXPECT_EQ(host.RcData(200), (std::vector<uint8_t>{1, 0, 0, 0}));
}

// Each table: its announced routines, then null. Shared routines are the
// Encrypt/Decrypt actions and the three last-file expressions; all others differ.
TEST_F(ArchiveObjectTest, RoutineTablesEndAfterTheAnnouncedRoutines) {
  const RunObjectInfos& infos = host.infos();
  // Sets drop duplicates, so their sizes count distinct routines while the tables hold one slot
  // per code.
  std::set<void*> conditions, actions, expressions;
  for (int i = 0; i < infos.conditionCount; ++i) conditions.insert(reinterpret_cast<void*>(infos.conditionRoutines[i]));
  for (int i = 0; i < infos.actionCount; ++i) actions.insert(reinterpret_cast<void*>(infos.actionRoutines[i]));
  for (int i = 0; i < infos.expressionCount; ++i)
    expressions.insert(reinterpret_cast<void*>(infos.expressionRoutines[i]));
  // The index equals the announced count, so this is the slot just past the last routine.
  EXPECT_EQ(infos.conditionRoutines[12], nullptr);
  EXPECT_EQ(infos.actionRoutines[21], nullptr);
  EXPECT_EQ(infos.expressionRoutines[14], nullptr);
  EXPECT_FALSE(conditions.contains(nullptr));
  EXPECT_FALSE(actions.contains(nullptr));
  EXPECT_FALSE(expressions.contains(nullptr));
  EXPECT_EQ(conditions.size(), 12u);
  // The set sizes alone would not tell which slots share a routine, so the shared ones are also
  // compared directly.
  EXPECT_EQ(infos.actionRoutines[0], infos.actionRoutines[1]);
  // 21 slots with one shared pair leave 20 routines.
  EXPECT_EQ(actions.size(), 20u);
  EXPECT_EQ(infos.expressionRoutines[4], infos.expressionRoutines[6]);
  EXPECT_EQ(infos.expressionRoutines[4], infos.expressionRoutines[7]);
  // 14 slots, three of them holding the same routine, leave 12.
  EXPECT_EQ(expressions.size(), 12u);
}

TEST_F(ArchiveObjectTest, ModuleExportsExactlyTheEntryPoints) {
  std::set<std::string> expected(std::begin(kBodyExports), std::end(kBodyExports));
  for (const StubCase& stub : kStubCases) expected.insert(stub.name);
  // Comparing whole sets fails on an extra export as well as on a missing one.
  EXPECT_EQ(ExportedFunctions(ARCHIVE_MODULE), expected);
  for (const char* name : {"Initialize", "Free"})
    EXPECT_EQ(reinterpret_cast<int32_t (*)(void*, int32_t)>(host.Symbol(name))(nullptr, 0), 0) << name;
}

TEST_F(ArchiveObjectTest, InstancesKeepTheirOptionInTheRunData) {
  auto dataSize = reinterpret_cast<decltype(&::GetRunObjectDataSize)>(host.Symbol("GetRunObjectDataSize"));
  EXPECT_EQ(dataSize(nullptr, nullptr), 380);

  // The filler differs from the option byte, so an option read from another offset would show up
  // as 0xEE. Using 0x81 rather than 1 shows that the byte is kept whole and not reduced to a flag.
  std::vector<uint8_t> threaded(24, 0xEE);
  threaded[20] = 0x81;
  HostInstance* first = host.Create(threaded);
  // Created without edit data from the test; its option is expected to be 0.
  HostInstance* second = host.Create();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->runDataSize(), 380u);
  const auto* data = reinterpret_cast<const ArchiveRunData*>(first->runData());
  EXPECT_NE(data->paramReader, nullptr);
  // The reader has to point back at the run of its own instance.
  EXPECT_EQ(data->paramReader->run, first->run());
  EXPECT_EQ(data->multiThreading, 0x81u);
  EXPECT_EQ(reinterpret_cast<const ArchiveRunData*>(second->runData())->multiThreading, 0u);

  EXPECT_EQ(host.Handle(first), 1);
  EXPECT_EQ(host.Display(first), 0);
  host.Destroy(first);
  host.Destroy(second);
}

}  // namespace
