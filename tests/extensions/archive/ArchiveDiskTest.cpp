// Full disks and failing writes, scripted through the platform's file seam:
// every failure is reported and loses nothing that was there before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "platform/files/Files.h"

namespace {

using platform::FileCall;

constexpr const char kPasswordError[] = "Invalid Archive Password.";

class ArchiveDiskTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    Python(
        "with zipfile.ZipFile('in.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "  z.writestr('a.txt', 'alpha ' * 5000)\n");
    Events();
  }
  void TearDown() override {
    platform::ResetFileHooks();
    ArchiveFixture::TearDown();
  }
  // The nth write from now fails as on a full disk.
  static void DiskFullAtWrite(uint32_t nth) { platform::SetFileFailure(FileCall::kWrite, nth, platform::ERROR_DISK_FULL); }
};

// The partial file goes, and the failure is reported as any failed unzip.
TEST_F(ArchiveDiskTest, ExtractionOntoAFullDisk) {
  DiskFullAtWrite(2);  // the first 16 KB fit
  Act(kActExtractArchive, {T(Path("in.zip")), T(Path("out"))});
  EXPECT_EQ(Events(), "6+ 1- 0+ 2+");
  EXPECT_EQ(Text(kExpLastError), kPasswordError);
  EXPECT_EQ(FolderListing("out"), std::vector<std::string>{});
}

TEST_F(ArchiveDiskTest, AddingToANewArchiveOntoAFullDisk) {
  WriteFile("b.txt", SampleText(100));
  Act(kActCreate, {T(Path("new.zip"))});
  QueueFiles({"b.txt"});
  Events();
  DiskFullAtWrite(1);  // the local header
  Act(kActAddFilesToNew);
  EXPECT_EQ(Events(), "3+ 0+ 2+");
  EXPECT_EQ(Text(kExpLastError), "An error occured while trying to add a file.");
  Act(kActClose);
}

// A rewrite that cannot write its new archive leaves the old one and nothing else.
TEST_F(ArchiveDiskTest, RewriteOntoAFullDiskKeepsTheOldArchive) {
  WriteFile("b.txt", SampleText(100));
  const std::string old = ReadFile(Path("in.zip"));
  QueueFiles({"b.txt"});
  Events();
  DiskFullAtWrite(1);
  Act(kActAddFilesToExisting, {T(Path("in.zip"))});
  EXPECT_EQ(Events(), "3+ 0+ 2+");
  EXPECT_EQ(Text(kExpLastError), "An error occured while trying to add a file to an existing archive.");
  EXPECT_EQ(ReadFile(Path("in.zip")), old);
  EXPECT_EQ(FolderListing(), (std::vector<std::string>{"b.txt", "in.zip"}));
}

// A list cut short by a full disk is no list: it is reported as one that
// cannot be created.
TEST_F(ArchiveDiskTest, NameListOntoAFullDisk) {
  DiskFullAtWrite(1);
  Act(kActNameList, {T(Path("in.zip")), T(Path("list.txt")), T("")});
  EXPECT_EQ(Events(), "0+");
  EXPECT_EQ(Text(kExpLastError), "An error occured while trying to create a filename generated list.");
}

}  // namespace
