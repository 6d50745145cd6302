// The archive object's declarations: registries, infos arrays and property list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/ArchiveProperties.h"
#include "archive/ArchiveTables.h"
#include "archive/EntryDef.h"

namespace {

// The words of entry `code` in an infos array (5 + 2k words per entry).
std::vector<uint16_t> InfosOf(const uint16_t* infos, int code) {
  // Entries differ in length, so entry `code` is reached by stepping over those before it; word 4
  // of each holds its k. `code` must name an existing entry, as the walk checks for no end.
  size_t at = 0;
  for (int i = 0; i < code; ++i) at += 5 + 2 * infos[at + 4];
  return std::vector<uint16_t>(infos + at, infos + at + 5 + 2 * infos[at + 4]);
}

TEST(ArchiveTables, InfosArraysMatchTheirExamples) {
  // k is 3 here, so the entry takes 5 + 2 * 3 = 11 words: five of head, then 40, 45, 45 and 25171
  // to 25173. In all six examples the first two words are a base plus ten times the code, here
  // 25000 + 10 * 17 = 25170, and the third is the code itself.
  EXPECT_EQ(InfosOf(ActionInfos, 17),
            (std::vector<uint16_t>{25170, 25170, 17, 0, 3, 40, 45, 45, 25171, 25172, 25173}));
  EXPECT_EQ(InfosOf(ExpressionInfos, 9), (std::vector<uint16_t>{27090, 27090, 9, 1, 2, 3, 1, 0, 0}));
  EXPECT_EQ(InfosOf(ConditionInfos, 1), (std::vector<uint16_t>{26010, 26010, 1, 0x220, 0}));
  EXPECT_EQ(InfosOf(ActionInfos, 0), (std::vector<uint16_t>{25000, 25000, 0, 0, 1, 45, 25001}));
  // With k = 0 the entry is just its five head words.
  EXPECT_EQ(InfosOf(ActionInfos, 20), (std::vector<uint16_t>{25200, 25200, 20, 0, 0}));
  EXPECT_EQ(InfosOf(ExpressionInfos, 13), (std::vector<uint16_t>{27130, 27130, 13, 0, 1, 3, 0}));
}

TEST(ArchiveTables, RegistriesHoldTheEntriesInCodeOrder) {
  // The sizes are asserted, not merely expected, because the fixed indexes below would run past a
  // shorter registry.
  ASSERT_EQ(ConditionDefs().size(), 12u);
  ASSERT_EQ(ActionDefs().size(), 21u);
  ASSERT_EQ(ExpressionDefs().size(), 14u);
  EXPECT_STREQ(ConditionDefs()[11]->displayText, "%o: Queue Cleared?");
  EXPECT_STREQ(ActionDefs()[19]->displayText, "Generate Text FileName List: %1 From Archive: %0 With WildCard: %2");
  EXPECT_STREQ(ActionDefs()[19]->paramTitles[1], "Text File Save Path - (Example: C:MyFileNameList.txt)");
  EXPECT_STREQ(ExpressionDefs()[9]->paramTitles[1], "Index");
  // ActionRoutines is a separate array parallel to the registry, so a new or moved action has to
  // take the same index in both. Its parameter types and titles must also stay equal in number.
  for (size_t i = 0; i < ActionDefs().size(); ++i) {
    EXPECT_EQ(ActionRoutines[i], ActionDefs()[i]->actionRoutine);
    EXPECT_EQ(ActionDefs()[i]->conditionRoutine, nullptr);
    EXPECT_EQ(ActionDefs()[i]->paramTypes.size(), ActionDefs()[i]->paramTitles.size());
  }
}

TEST(ArchiveTables, PropertyListEndsWithAZeroRecord) {
  // Identifiers may repeat: 0x80001 stands at both 1 and 3. The record at index 5 has identifier 0
  // and a null name.
  const uint32_t ids[] = {0x80002, 0x80001, 0x80003, 0x80001, 0x80004, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ArchiveProperties[i].identifier, ids[i]);
  EXPECT_STREQ(ArchiveProperties[0].name, "Version 1.7");
  EXPECT_STREQ(ArchiveProperties[2].description, "Enable/Disable Multi-Threading.");
  EXPECT_EQ(ArchiveProperties[4].kind, 10u);
  EXPECT_EQ(ArchiveProperties[4].options, 1u);
  EXPECT_EQ(ArchiveProperties[5].name, nullptr);
}

}  // namespace
