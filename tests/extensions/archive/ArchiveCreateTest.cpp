// Queues, new archives, compression levels and the password, through the host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "case_names.h"

namespace {

// events is the whole string expected from Events(), so an empty one also asserts that nothing was
// reported.
struct QueueCase {
  const char* name;
  const char* path;
  const char* wildcard;
  int queued;
  const char* events;
  friend void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }
};

// A name whose extension is empty passes both tests and is queued twice; the
// second report finds the latch already taken.
constexpr QueueCase kQueueCases[] = {
    {"WildcardEqualsExtension", "C:\\data\\photo.jpg", "jpg", 1, "9+"},
    {"WildcardCaseCounts", "C:\\data\\photo.jpg", "JPG", 0, ""},
    {"EmptyWildcardTakesAny", "C:\\data\\photo.jpg", "", 1, "9+"},
    {"NoSeparatorNoDot", "notes", "", 1, "9+"},
    {"TrailingDotPassesBothTests", "dir/file.", "", 2, "9+ 9-"},
    {"ExtensionIsTakenFromThePath", "dir.txt/file", "txt/file", 1, "9+"},
};

class QueueFileTest : public ArchiveFixture, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(QueueFileTest, QueuesByWildcard) {
  const QueueCase& c = GetParam();
  Act(kActQueueFile, {T(c.path), T(c.wildcard)});
  EXPECT_EQ(Events(), c.events);
  EXPECT_EQ(Number(kExpFilesInQueue), c.queued);
  // The path is kept as the last one queued even when the wildcard turned the file away, as in
  // WildcardCaseCounts, where the queue stays empty.
  EXPECT_EQ(Text(kExpLastFileQueued), c.path);
}

INSTANTIATE_TEST_SUITE_P(Cases, QueueFileTest, ::testing::ValuesIn(kQueueCases), CaseName());

// Queues a file that does not exist ahead of a real one, to show that only the part after the last
// separator, backslash or slash, names the entry and that one failure does not spoil the archive.
TEST_F(ArchiveFixture, EntryNameIsThePathAfterItsLastSeparator) {
  Act(kActCreate, {T(Path("names.zip"))});
  WriteFile("dir/real.txt", "real");
  Act(kActQueueFile, {T("C:\\data\\photo.jpg"), T("")});
  Act(kActQueueFile, {T(Path("dir/real.txt")), T("")});
  Act(kActAddFilesToNew);
  // The missing photo fails after the real file was added.
  EXPECT_EQ(Events(), "1+ 9+ 9- 3+ 3- 0+ 2+");
  // The failed photo still sets the last name added; its 3- comes before the 0+ of the error
  // above.
  EXPECT_EQ(Text(kExpLastFileAdded), "photo.jpg");
  EXPECT_EQ(Text(kExpLastError), "An error occured while trying to add a file.");
  Act(kActClose);
  EXPECT_EQ(Entries(Path("names.zip")), (std::vector<ArchivedFile>{{"real.txt", "real"}}));
}

// Adding takes files from the end of the queue, so a, b, c go in as c, b, a, and a.txt is the last
// one reported.
TEST_F(ArchiveFixture, QueuedFilesAreAddedLastQueuedFirst) {
  WriteFile("a.txt", SampleText(50, "a"));
  WriteFile("b.txt", "bee");
  // An empty file must come out as an entry of no bytes.
  WriteFile("c.txt", "");
  Act(kActCreate, {T(Path("new.zip"))});
  EXPECT_EQ(Events(), "1+");
  EXPECT_TRUE(Condition(1));
  QueueFiles({"a.txt", "b.txt", "c.txt"});
  EXPECT_EQ(Events(), "9+ 9- 9-");
  Act(kActAddFilesToNew);
  EXPECT_EQ(Events(), "3+ 3- 3- 2+");
  EXPECT_EQ(Number(kExpFilesInQueue), 0);
  EXPECT_EQ(Text(kExpLastFileAdded), "a.txt");
  // The archive stays open until Close Archive finishes it.
  EXPECT_TRUE(Condition(1));
  Act(kActClose);
  EXPECT_EQ(Events(), "1-");
  EXPECT_EQ(Entries(Path("new.zip")),
            (std::vector<ArchivedFile>{{"c.txt", ""}, {"b.txt", "bee"}, {"a.txt", SampleText(50, "a")}}));
}

TEST_F(ArchiveFixture, QueuedFoldersBecomeFolderEntries) {
  Act(kActCreate, {T(Path("folders.zip"))});
  Act(kActQueueFolder, {T("x")});
  Act(kActQueueFolder, {T("y\\z")});
  EXPECT_EQ(Events(), "1+ 10+ 10-");
  EXPECT_EQ(Text(kExpLastQueuedFolder), "y\\z");
  // Clearing reports event 11 but leaves the folder count at 2, and the add below still finds both
  // folders.
  Act(kActClearQueue);
  EXPECT_EQ(Events(), "11+");
  EXPECT_EQ(Number(kExpFoldersInQueue), 2);
  Act(kActAddFoldersToNew);
  EXPECT_EQ(Events(), "4+ 4- 2+");
  EXPECT_EQ(Number(kExpFoldersInQueue), 0);
  EXPECT_EQ(Text(kExpLastFolderAdded), "x");
  Act(kActClose);
  // Folder entries end in a slash, and the backslash of y\z becomes one too; the order is last
  // queued first.
  EXPECT_EQ(Entries(Path("folders.zip")), (std::vector<ArchivedFile>{{"y/z/", ""}, {"x/", ""}}));
}

TEST_F(ArchiveFixture, AddingWithoutAnArchiveFailsForEveryFile) {
  WriteFile("a.txt", "a");
  QueueFiles({"a.txt", "a.txt"});
  // Reads off the events of the queueing, so the next check sees just those of the adding.
  Events();
  Act(kActAddFilesToNew);
  // Each of the two files gives a 3 and then a 0, while 2 comes once, after the last.
  EXPECT_EQ(Events(), "3+ 0+ 3- 0- 2+");
  EXPECT_EQ(Text(kExpLastError), "An error occured while trying to add a file.");
}

// A new archive first finishes the one held before.
TEST_F(ArchiveFixture, CreatingAnotherArchiveFinishesTheFirst) {
  WriteFile("a.txt", "first");
  Act(kActCreate, {T(Path("one.zip"))});
  QueueFiles({"a.txt"});
  Act(kActAddFilesToNew);
  EXPECT_EQ(Events(), "1+ 9+ 3+ 2+");
  Act(kActCreate, {T(Path("two.zip"))});
  EXPECT_EQ(Events(), "1+");
  // one.zip is read before any Close, so it is complete only if creating two.zip finished it.
  EXPECT_EQ(Entries(Path("one.zip")), (std::vector<ArchivedFile>{{"a.txt", "first"}}));
  Act(kActClose);
  EXPECT_EQ(Events(), "1-");
  // No entries: only the end record.
  EXPECT_EQ(ReadFile(Path("two.zip")), std::string("PK\x05\x06") + std::string(18, '\0'));
}

struct LevelCase {
  const char* name;
  int action;
  intptr_t custom;  // for Custom
  uint16_t flags;   // the entry's general-purpose flags
  friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }
};

// "Store" is the fastest deflate level, not storing; levels 1 and 2 mark the
// entry with flag 4, level 8 with flag 2.
constexpr LevelCase kLevelCases[] = {
    {"Store", kActStore, 0, 4},         {"Fast", kActFast, 0, 4},          {"Good", kActGood, 0, 0},
    {"Best", kActBest, 0, 2},           {"CustomAboveEight", kActCustom, 12, 2}, {"CustomTwo", kActCustom, 2, 4},
};

class CompressionTest : public ArchiveFixture, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(CompressionTest, LevelReachesTheEntry) {
  const LevelCase& c = GetParam();
  // The level is chosen before the archive is created, and only Custom takes a number.
  if (c.action == kActCustom)
    Act(kActCustom, {I(c.custom)});
  else
    Act(c.action);
  WriteFile("text.txt", SampleText(200));
  Act(kActCreate, {T(Path("level.zip"))});
  QueueFiles({"text.txt"});
  Act(kActAddFilesToNew);
  Act(kActClose);
  const std::string bytes = ReadFile(Path("level.zip"));
  // Guards the reads of bytes 6 to 8 below.
  ASSERT_GT(bytes.size(), 10u);
  // In a zip local header the flags are the two bytes at offset 6, low byte first, so flags 4 are
  // the bytes 04 00. The method starts at offset 8, where 8 means deflate.
  EXPECT_EQ(static_cast<uint8_t>(bytes[6]) | static_cast<uint8_t>(bytes[7]) << 8, c.flags);
  EXPECT_EQ(bytes[8], 8) << "deflated";
  EXPECT_EQ(Entries(Path("level.zip")), (std::vector<ArchivedFile>{{"text.txt", SampleText(200)}}));
}

INSTANTIATE_TEST_SUITE_P(Levels, CompressionTest, ::testing::ValuesIn(kLevelCases), CaseName());

TEST_F(ArchiveFixture, CustomLevelZeroOrBelowFailsEveryDeflatedAdd) {
  WriteFile("text.txt", SampleText(20));
  for (intptr_t level : {0, -3}) {
    Act(kActCustom, {I(level)});
    Act(kActCreate, {T(Path("zero.zip"))});
    QueueFiles({"text.txt"});
    Events();
    Act(kActAddFilesToNew);
    // The second round sees one failure again, not two, so a failed file leaves the queue as well.
    EXPECT_EQ(Events(), "3+ 0+ 2+") << level;
    EXPECT_EQ(Text(kExpLastError), "An error occured while trying to add a file.");
    Act(kActClose);
    // Closing still leaves an archive that Python's zipfile can open, with no trace of the failed
    // file.
    Python("assert zipfile.ZipFile('zero.zip').namelist() == []\n");
  }
}

TEST_F(ArchiveFixture, PasswordEncryptsNewArchives) {
  Act(kActEncrypt, {T("secret")});
  EXPECT_EQ(Text(kExpPassword), "secret");
  WriteFile("a.txt", SampleText(30));
  Act(kActCreate, {T(Path("enc.zip"))});
  QueueFiles({"a.txt"});
  Act(kActAddFilesToNew);
  Act(kActClose);
  // Bit 0 of an entry's flags marks it as encrypted; reading it back with a separate zip reader
  // checks both the password and the content.
  Python(
      "z = zipfile.ZipFile('enc.zip')\n"
      "assert z.infolist()[0].flag_bits & 1\n"
      "assert z.read('a.txt', pwd=b'secret') == open('a.txt', 'rb').read()\n");
  // An empty password is none: the next archive is plain.
  Act(kActDecrypt, {T("")});
  EXPECT_EQ(Text(kExpPassword), "");
  Act(kActCreate, {T(Path("plain.zip"))});
  QueueFiles({"a.txt"});
  Act(kActAddFilesToNew);
  Act(kActClose);
  EXPECT_EQ(Entries(Path("plain.zip")), (std::vector<ArchivedFile>{{"a.txt", SampleText(30)}}));
}

// Every instance sees the one state of the process.
TEST_F(ArchiveFixture, InstancesShareTheState) {
  HostInstance* other = MakeInstance(true);
  Act(kActEncrypt, {T("shared")}, other);
  Act(kActQueueFile, {T("x/one"), T("")}, other);
  EXPECT_EQ(Text(kExpPassword), "shared");
  EXPECT_EQ(Number(kExpFilesInQueue), 1);
  EXPECT_EQ(Text(kExpLastFileQueued), "x/one");
  // Asking takes the latch: this instance asks first and gets true, though the file was queued
  // through the other, which then gets false. The checks must stay in this order.
  EXPECT_TRUE(Condition(9)) << "the latch is shared too";
  EXPECT_FALSE(Condition(9, other));
  EXPECT_EQ(Events(other), "9-");
  host.Destroy(other);
}

}  // namespace
