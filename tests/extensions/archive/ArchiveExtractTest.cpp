// Extracting, listing and deleting through the host, on the host's thread and
// on workers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "case_names.h"

namespace {

constexpr const char kOpenError[] = "An error occured while trying to open a file from an existing archive.";
constexpr const char kPasswordError[] = "Invalid Archive Password.";

std::string Repeat(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

class ExtractTest : public ArchiveModesTest {
 protected:
  // in.zip: a.txt and sub/b.txt, made by Python's zipfile.
  void MakeArchive() {
    Python(
        "with zipfile.ZipFile('in.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "  z.writestr('a.txt', 'alpha')\n"
        "  z.writestr('Readme.TXT', 'read me')\n"
        "  z.writestr('sub/b.txt', 'beta ' * 100)\n");
  }
};

// On a worker the archive counts as open first and as not open after each
// entry; on the host's thread an extracted entry leaves it open.
TEST_P(ExtractTest, ExtractArchiveWritesEveryEntry) {
  MakeArchive();
  Act(kActExtractArchive, {T(Path("in.zip")), T(Path("out"))}, instance_);
  EXPECT_EQ(Events(instance_), ForMode("6+ 6- 6- 2+", "1- 1- 6+ 1- 6- 1- 6- 2+"));
  EXPECT_EQ(Condition(1), !threaded());
  EXPECT_EQ(ReadFile(Path("out/a.txt")), "alpha");
  EXPECT_EQ(ReadFile(Path("out/Readme.TXT")), "read me");
  EXPECT_EQ(ReadFile(Path("out/sub/b.txt")), Repeat("beta ", 100));
}

// The partial file of the failed entry goes, even under a path longer than
// 50 characters; the remaining entries fail without creating anything, and
// what was there before stays.
TEST_P(ExtractTest, WrongPasswordRemovesOnlyThePartialFile) {
  WriteFile("a.txt", SampleText(40, "a"));
  WriteFile("b.txt", SampleText(40, "b"));
  Act(kActEncrypt, {T("secret")});
  Act(kActCreate, {T(Path("enc.zip"))});
  QueueFiles({"a.txt", "b.txt"});
  Act(kActAddFilesToNew);
  Act(kActClose);
  Act(kActDecrypt, {T("wrong")});
  const std::string out = "out-" + std::string(60, 'x');
  WriteFile(out + "/keep.txt", "keep");
  Events(instance_);

  Act(kActExtractArchive, {T(Path("enc.zip")), T(Path(out))}, instance_);
  EXPECT_EQ(Events(instance_), ForMode("6+ 1- 0+ 6- 1- 0- 2+", "1- 1- 0+ 1- 6+ 1- 0- 1- 6- 2+"));
  EXPECT_EQ(FolderListing(out), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(ReadFile(Path(out + "/keep.txt")), "keep");
  EXPECT_EQ(Text(kExpLastError), kPasswordError);
  EXPECT_FALSE(Condition(1));

  Act(kActDecrypt, {T("secret")});
  Act(kActExtractArchive, {T(Path("enc.zip")), T(Path(out))}, instance_);
  EXPECT_EQ(ReadFile(Path(out + "/a.txt")), SampleText(40, "a"));
}

// The reader refuses a base folder beyond 259 characters: then nothing is
// extracted anywhere, not even into the current folder, and each entry fails.
TEST_P(ExtractTest, TooLongExtractionPathExtractsNothing) {
  MakeArchive();
  Act(kActExtractArchive, {T(Path("in.zip")), T(Path(std::string(300, 'x')))}, instance_);
  EXPECT_EQ(Events(instance_), ForMode("6+ 1- 0+ 6- 1- 0- 6- 1- 0- 2+", "1- 1- 0+ 1- 6+ 1- 0- 1- 6- 1- 0- 1- 6- 2+"));
  EXPECT_EQ(FolderListing(), std::vector<std::string>{"in.zip"});
  EXPECT_FALSE(std::filesystem::exists("a.txt"));
  EXPECT_EQ(Text(kExpLastError), kPasswordError);
}

// A missing archive reports an error too, besides the end of the work.
TEST_P(ExtractTest, ExtractArchiveOnAMissingArchiveReportsAnError) {
  Act(kActExtractArchive, {T(Path("missing.zip")), T(Path("out"))}, instance_);
  EXPECT_EQ(Events(instance_), ForMode("0+ 2+", "1+ 0+ 2+"));
  EXPECT_EQ(Text(kExpLastError), kOpenError);
  EXPECT_FALSE(Exists("out"));
}

// The entry is found whatever its case and written under the name asked for.
TEST_P(ExtractTest, QuickExtractFindsTheEntryIgnoringCase) {
  MakeArchive();
  Act(kActQuickExtract, {T(Path("in.zip")), T("readme.txt"), T(Path("out"))}, instance_);
  EXPECT_EQ(Events(instance_), ForMode("6+ 2+", "2+ 6+"));
  EXPECT_TRUE(Condition(1));
  EXPECT_EQ(FolderListing("out"), std::vector<std::string>{"readme.txt"});
  EXPECT_EQ(ReadFile(Path("out/readme.txt")), "read me");
  EXPECT_EQ(Text(kExpLastFileExtracted), "readme.txt");
}

TEST_P(ExtractTest, QuickExtractFailuresLeaveExistingFilesAlone) {
  MakeArchive();
  WriteFile("out/keep.txt", "keep");
  for (const char* archive : {"in.zip", "missing.zip"}) {
    Act(kActQuickExtract, {T(Path(archive)), T("keep.txt"), T(Path("out"))}, instance_);
    EXPECT_EQ(Events(instance_), ForMode("1- 0+ 0- 6+ 2+", "1- 0+ 0- 2+ 6+")) << archive;
    EXPECT_EQ(Text(kExpLastError), kOpenError);
    EXPECT_EQ(ReadFile(Path("out/keep.txt")), "keep");
    EXPECT_EQ(Text(kExpLastFileExtracted), "keep.txt");
  }
}

// Last queued first; a name the archive lacks fails on its own.
TEST_P(ExtractTest, ExtractQueuedFilesTakesEachByName) {
  MakeArchive();
  QueueFiles({"a.txt", "README.txt", "zzz.txt"});
  Events();
  Act(kActExtractQueued, {T(Path("in.zip")), T(Path("out"))}, instance_);
  EXPECT_EQ(Events(instance_), "1+ 0+ 0- 6+ 6- 6- 2+");
  EXPECT_EQ(FolderListing("out"), (std::vector<std::string>{"README.txt", "a.txt"}));
  EXPECT_EQ(ReadFile(Path("out/README.txt")), "read me");
  EXPECT_EQ(Text(kExpLastFileExtracted), "a.txt");
  EXPECT_EQ(Text(kExpLastError), kOpenError);
  EXPECT_EQ(Number(kExpFilesInQueue), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExtractTest, ::testing::Bool(), ModeName);

struct ListCase {
  const char* name;
  const char* wildcard;
  const char* lines;
  friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

// The extension is compared with its case; a name ending in "." passes both
// tests of an empty wildcard.
constexpr ListCase kListCases[] = {
    {"Extension", "txt", "a.txt\r\n"},
    {"UpperCaseExtension", "TXT", "b.TXT\r\n"},
    {"NoMatch", "exe", ""},
    {"EmptyWildcard", "", "a.txt\r\nb.TXT\r\nc\r\nd.\r\nd.\r\n"},
};

class NameListTest : public ArchiveFixture, public ::testing::WithParamInterface<ListCase> {};

TEST_P(NameListTest, ListsTheNamesThatPassTheWildcard) {
  Python(
      "with zipfile.ZipFile('names.zip', 'w') as z:\n"
      "  for name in ['a.txt', 'b.TXT', 'c', 'd.']: z.writestr(name, name)\n");
  Act(kActNameList, {T(Path("names.zip")), T(Path("list.txt")), T(GetParam().wildcard)});
  EXPECT_EQ(Events(), "8+");
  EXPECT_EQ(ReadFile(Path("list.txt")), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Wildcards, NameListTest, ::testing::ValuesIn(kListCases), CaseName());

TEST_F(ArchiveFixture, NameListThatCannotBeWrittenIsAnError) {
  Act(kActNameList, {T(Path("in.zip")), T(Path("no/such/folder/list.txt")), T("")});
  EXPECT_EQ(Events(), "0+");
  EXPECT_EQ(Text(kExpLastError), "An error occured while trying to create a filename generated list.");
}

TEST_F(ArchiveFixture, DeleteFileFromDisk) {
  WriteFile("gone.txt", "x");
  Act(kActDeleteFile, {T(Path("gone.txt"))});
  EXPECT_EQ(Events(), "7+");
  EXPECT_FALSE(Exists("gone.txt"));
  EXPECT_EQ(Text(kExpLastFileDeleted), Path("gone.txt"));

  Act(kActDeleteFile, {T(Path("gone.txt"))});
  EXPECT_EQ(Events(), "0+");
  EXPECT_EQ(Text(kExpLastError), "An error occured while trying to delete a file from disk.");
  std::filesystem::create_directory(dir_ / "folder");
  Act(kActDeleteFile, {T(Path("folder"))});
  EXPECT_EQ(Events(), "0+");
  EXPECT_TRUE(Exists("folder"));
}

}  // namespace
