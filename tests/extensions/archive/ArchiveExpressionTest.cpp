// The archive object's expressions through the host.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveFixture.h"

namespace {

// Each text is the host's copy, taken when the expression ran: a later change
// of the state does not reach a text the host already holds.
TEST_F(ArchiveFixture, TextResultsAreCopiesWithTheTextFlag) {
  for (int code : {kExpLastError, kExpPassword, kExpLastFileQueued, kExpLastQueuedFolder, kExpLastFileAdded,
                   kExpLastFolderAdded, kExpLastFileRemoved, kExpLastFileExtracted, kExpLastFileDeleted})
    Text(code);
  Act(kActQueueFile, {T("first.txt"), T("")});
  const ExpressionResult first = host.CallExpression(object_, kExpLastFileQueued);
  Act(kActQueueFile, {T("second.txt"), T("")});
  EXPECT_EQ(first.Text(), "first.txt");
  EXPECT_EQ(Text(kExpLastFileQueued), "second.txt");
}

struct IndexCase {
  intptr_t index;
  const char* name;
};

TEST_F(ArchiveFixture, FileNameFromIndex) {
  Python(
      "with zipfile.ZipFile('three.zip', 'w') as z:\n"
      "  for name in ['x.txt', 'dir/', 'dir/y.txt']: z.writestr(name, '')\n");
  // Out of range and the count query give the empty name of the failed lookup.
  for (const IndexCase& c : {IndexCase{0, "x.txt"}, IndexCase{1, "dir/"}, IndexCase{2, "dir/y.txt"},
                             IndexCase{3, ""}, IndexCase{-1, ""}, IndexCase{-7, ""}})
    EXPECT_EQ(Text(kExpFileNameFromIndex, {T(Path("three.zip")), I(c.index)}), c.name) << c.index;
  // Nothing to return is an empty text all the same.
  EXPECT_EQ(Text(kExpFileNameFromIndex, {T(Path("missing.zip")), I(0)}), "");
  Python("zipfile.ZipFile('empty.zip', 'w').close()\n");
  EXPECT_EQ(Text(kExpFileNameFromIndex, {T(Path("empty.zip")), I(0)}), "");
}

TEST_F(ArchiveFixture, NumberOfFilesInArchive) {
  Python(
      "with zipfile.ZipFile('three.zip', 'w') as z:\n"
      "  for name in ['x.txt', 'dir/', 'dir/y.txt']: z.writestr(name, 'data')\n");
  WriteFile("not-a-zip.zip", "plain text");
  EXPECT_EQ(Number(kExpFilesInArchive, {T(Path("three.zip"))}), 3);
  EXPECT_EQ(Number(kExpFilesInArchive, {T(Path("missing.zip"))}), 0);
  EXPECT_EQ(Number(kExpFilesInArchive, {T(Path("not-a-zip.zip"))}), 0);
}

// The first match in name order; a folder has no size; no match gives 0.
TEST_F(ArchiveFixture, GetArchiveSizeSearchesWithWildcards) {
  WriteFile("b.zip", std::string(10, 'b'));
  WriteFile("a.zip", std::string(5, 'a'));
  WriteFile("c.zap", std::string(7, 'c'));
  std::filesystem::create_directory(dir_ / "folder.zip.d");
  const std::vector<std::pair<std::string, intptr_t>> cases = {
      {"b.zip", 10}, {"*.zip", 5}, {"?.zap", 7}, {"c.z*p", 7}, {"*", 5}, {"folder*", 0}, {"none*", 0}, {"none", 0},
  };
  for (const auto& [pattern, size] : cases) EXPECT_EQ(Number(kExpArchiveSize, {T(Path(pattern))}), size) << pattern;
}

}  // namespace
