// Adding files to and removing files from existing archives, through the host.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "archive/zipread/UnzipHandle.h"

namespace {

constexpr const char kAddError[] = "An error occured while trying to add a file to an existing archive.";
constexpr const char kRemoveError[] = "An error occured while trying to remove a file from an existing archive.";

// 1 January 2000 as a Windows file time.
constexpr FileTime kYear2000 = 125911584000000000ULL;

const std::string kBee = [] {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "bee ";
  return text;
}();

// Modification times of the archive's entries, in order.
std::vector<FileTime> EntryTimes(const std::string& archive) {
  std::vector<FileTime> times;
  UnzipHandle* reader = ReaderOpen(archive.c_str(), nullptr);
  if (reader == nullptr) return times;
  ZipEntry entry{};
  ReaderItem(reader, -1, &entry);
  for (int32_t i = 0, count = entry.index; i < count; ++i) {
    ReaderItem(reader, i, &entry);
    times.push_back(entry.modificationTime);
  }
  ReaderClose(reader);
  return times;
}

class RewriteTest : public ArchiveModesTest {
 protected:
  // old.zip, dated 1990: a.txt, an empty file, a folder and b.txt.
  void MakeArchive() {
    Python(
        "with zipfile.ZipFile('old.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "  for name, data in [('a.txt', 'old a'), ('empty.txt', ''), ('d/', ''), ('b.txt', 'bee ' * 50)]:\n"
        "    z.writestr(zipfile.ZipInfo(name, (1990, 5, 6, 7, 8, 10)), data)\n");
  }
};

// An entry of the same name is replaced, a new one appended at the end; the
// empty file and the folder stay, and nothing else is left in the folder.
TEST_P(RewriteTest, AddReplacesOrAppends) {
  MakeArchive();
  WriteFile("new/a.txt", "new a");
  WriteFile("new/c.txt", SampleText(30, "c"));
  QueueFiles({"new/a.txt", "new/c.txt"});
  Events();
  Act(kActAddFilesToExisting, {T(Path("old.zip"))}, instance_);
  EXPECT_EQ(Events(instance_), "3+ 3- 2+");
  EXPECT_EQ(Text(kExpLastFileAdded), "a.txt");
  EXPECT_EQ(Entries(Path("old.zip")), (std::vector<ArchivedFile>{{"empty.txt", ""},
                                                                 {"d/", ""},
                                                                 {"b.txt", kBee},
                                                                 {"c.txt", SampleText(30, "c")},
                                                                 {"a.txt", "new a"}}));
  EXPECT_EQ(FolderListing(), (std::vector<std::string>{"new", "old.zip"}));

  // The empty file is copied as a stored entry of no bytes.
  UnzipHandle* reader = ReaderOpen(Path("old.zip").c_str(), nullptr);
  ASSERT_NE(reader, nullptr);
  ZipEntry entry{};
  int32_t index = -1;
  EXPECT_EQ(ReaderFind(reader, "empty.txt", false, &index, &entry), kZipOk);
  EXPECT_EQ(entry.compressedSize, 0);
  ReaderClose(reader);
}

// Every case of the name goes, a name in a folder stays, and the entries
// left get the current time.
TEST_P(RewriteTest, RemoveDropsTheNameInEveryCase) {
  Python(
      "with zipfile.ZipFile('old.zip', 'w') as z:\n"
      "  for name in ['README.TXT', 'sub/readme.txt', 'readme.txt', 'other.txt']:\n"
      "    z.writestr(zipfile.ZipInfo(name, (1990, 5, 6, 7, 8, 10)), name)\n");
  QueueFiles({"x/readme.txt"});
  Events();
  Act(kActRemoveFiles, {T(Path("old.zip"))}, instance_);
  EXPECT_EQ(Events(instance_), "5+ 2+");
  EXPECT_EQ(Text(kExpLastFileRemoved), "readme.txt");
  EXPECT_EQ(Entries(Path("old.zip")),
            (std::vector<ArchivedFile>{{"sub/readme.txt", "sub/readme.txt"}, {"other.txt", "other.txt"}}));
  for (FileTime time : EntryTimes(Path("old.zip"))) EXPECT_GT(time, kYear2000);
}

INSTANTIATE_TEST_SUITE_P(Modes, RewriteTest, ::testing::Bool(), ModeName);

// A rewrite that fails for any reason leaves the archive byte for byte as it
// was, and leaves no file behind.
TEST_F(ArchiveFixture, FailedRewritesLeaveTheArchiveAsItWas) {
  WriteFile("a.txt", SampleText(20));
  WriteFile("b.txt", "bee");
  Act(kActEncrypt, {T("secret")});
  Act(kActCreate, {T(Path("enc.zip"))});
  QueueFiles({"a.txt"});
  Act(kActAddFilesToNew);
  Act(kActClose);
  Act(kActDecrypt, {T("")});
  Act(kActCreate, {T(Path("plain.zip"))});
  QueueFiles({"a.txt"});
  Act(kActAddFilesToNew);
  Act(kActClose);
  const std::string encrypted = ReadFile(Path("enc.zip"));
  const std::string plain = ReadFile(Path("plain.zip"));
  const std::vector<std::string> listing = FolderListing();
  Events();

  // The archive is read without a password: an encrypted entry cannot be copied.
  QueueFiles({"b.txt", "b.txt"});
  Events();
  Act(kActAddFilesToExisting, {T(Path("enc.zip"))});
  EXPECT_EQ(Events(), "3+ 0+ 3- 0- 2+");
  EXPECT_EQ(Text(kExpLastError), kAddError);

  QueueFiles({"missing.txt"});
  Events();
  Act(kActAddFilesToExisting, {T(Path("plain.zip"))});
  EXPECT_EQ(Events(), "3+ 0+ 2+");

  Act(kActCustom, {I(0)});
  QueueFiles({"a.txt"});
  Events();
  Act(kActAddFilesToExisting, {T(Path("plain.zip"))});
  EXPECT_EQ(Events(), "3+ 0+ 2+");
  Act(kActStore);

  QueueFiles({"b.txt"});
  Events();
  Act(kActRemoveFiles, {T(Path("enc.zip"))});
  EXPECT_EQ(Events(), "5+ 0+ 2+");
  EXPECT_EQ(Text(kExpLastError), kRemoveError);

  QueueFiles({"a.txt"});
  Events();
  Act(kActRemoveFiles, {T(Path("none.zip"))});
  EXPECT_EQ(Events(), "5+ 0+ 2+");

  EXPECT_EQ(ReadFile(Path("enc.zip")), encrypted);
  EXPECT_EQ(ReadFile(Path("plain.zip")), plain);
  EXPECT_EQ(FolderListing(), listing);
}

}  // namespace
