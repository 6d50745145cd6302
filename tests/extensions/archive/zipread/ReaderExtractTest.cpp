// Extracting entries to files under a base folder and into memory, with and
// without passwords, from archives of several tools, hostile and damaged ones.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ZipTestFixture.h"
#include "case_names.h"

namespace {

namespace fs = std::filesystem;

// Shared sample of 300 numbered lines, 10390 bytes in all. Because each line carries its own
// number, data taken from the wrong position in an entry does not compare equal.
const std::string kText = [] {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + " of some compressible text\n";
  return text;
}();

// Extracts every entry to its (sanitised) name under `base`.
std::vector<ZipResult> ExtractAll(UnzipHandle* handle, const std::string& base) {
  // Asking for item -1 puts the number of entries in `entry.index`; the loop then looks up each
  // entry for its name and hands that name back as the target. Results come back in archive order,
  // so callers compare them by position. The checks are EXPECT because gtest's ASSERT macros need
  // a function that returns void.
  std::vector<ZipResult> results;
  EXPECT_EQ(ReaderSetBaseDir(handle, base.c_str()), kZipOk);
  ZipEntry entry;
  EXPECT_EQ(ReaderItem(handle, -1, &entry), kZipOk);
  for (int32_t i = 0, n = entry.index; i < n; ++i) {
    EXPECT_EQ(ReaderItem(handle, i, &entry), kZipOk);
    results.push_back(ReaderExtract(handle, i, entry.name, 0, kZipDataFile));
  }
  return results;
}

// One archiver command per test instance. gtest finds PrintTo through the argument's type and
// prints the short name instead of the raw bytes of the struct.
struct ToolCase {
  const char* name;
  const char* command;  // makes tree.zip from the folder tree/
  friend void PrintTo(const ToolCase& tool, std::ostream* os) { *os << tool.name; }
};

// The commands run inside tree/ and write the archive one level up, so entry names are relative to
// tree/ and the archive does not pack itself.
constexpr ToolCase kTools[] = {
    {"InfoZipStored", "cd tree && zip -q -r -0 ../tree.zip ."},
    {"InfoZipDeflated", "cd tree && zip -q -r -9 ../tree.zip ."},
    {"SevenZipDeflated", "cd tree && 7z a -tzip -bd ../tree.zip . >/dev/null"},
    {"PythonStored", "cd tree && python3 -c \"import shutil; shutil.make_archive('../tree', 'zip', '.')\""},
};

class ExtractByToolTest : public ZipTestFixture, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ExtractByToolTest, ExtractsEveryEntryToItsFile) {
  WriteFile("tree/a.txt", kText);
  // The explicit length of 10 is needed because the data starts with a zero byte: built from the
  // bare literal, the string would be empty.
  WriteFile("tree/sub/deeper/b.bin", std::string("\0\1\2\3binary", 10));
  WriteFile("tree/empty.txt", "");
  // A folder with nothing in it can only reappear in the output through its own archive entry,
  // since no file below it would cause it to be made.
  fs::create_directories(dir_ / "tree/folder");
  Run(GetParam().command);
  OpenReader reader(Path("tree.zip"));
  ASSERT_NE(reader.handle, nullptr);
  for (ZipResult result : ExtractAll(reader.handle, Path("out"))) EXPECT_EQ(result, kZipOk);
  EXPECT_EQ(ReadFile(Path("out/a.txt")), kText);
  EXPECT_EQ(ReadFile(Path("out/sub/deeper/b.bin")), std::string("\0\1\2\3binary", 10));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "out/empty.txt"));
  EXPECT_EQ(fs::file_size(dir_ / "out/empty.txt"), 0u);
  EXPECT_TRUE(fs::is_directory(dir_ / "out/folder"));
}

INSTANTIATE_TEST_SUITE_P(Tools, ExtractByToolTest, ::testing::ValuesIn(kTools), CaseName());

class ReaderExtractTest : public ZipTestFixture {};

TEST_F(ReaderExtractTest, FilesGetTheEntryTimesAndReadOnlyFlag) {
  WriteFile("ro.txt", "read only");
  // The time has an even second, so it fits the two-second steps of a DOS timestamp exactly.
  Run("touch -d '2021-03-04 05:06:08 UTC' ro.txt && chmod 444 ro.txt && zip -q t.zip ro.txt");
  OpenReader reader(Path("t.zip"));
  ASSERT_EQ(ExtractAll(reader.handle, Path("out")), std::vector<ZipResult>{kZipOk});
  struct stat st;
  ASSERT_EQ(stat(Path("out/ro.txt").c_str(), &st), 0);
  // 2021-03-04 05:06:08 UTC in seconds since 1970: midnight is 1614816000, plus 18368 seconds.
  EXPECT_EQ(st.st_mtime, 1614834368);
  // 0222 covers the write bits of owner, group and others; none of them may be set.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(ReadFile(Path("out/ro.txt")), "read only");
}

TEST_F(ReaderExtractTest, MemoryExtractionContinuesAcrossCalls) {
  WriteFile("a.txt", kText);
  WriteFile("empty.txt", "");
  Run("zip -q m.zip a.txt empty.txt");
  OpenReader reader(Path("m.zip"));
  const uint32_t size = static_cast<uint32_t>(kText.size());
  std::vector<char> block(size + 10);

  // With 10390 bytes, the first call takes 5195 and reports that more is left. The second goes on
  // from there, and since it takes the last byte it returns kZipOk at once, without a further
  // empty call.
  EXPECT_EQ(ReaderExtract(reader.handle, 0, block.data(), size / 2, kZipDataMemory), kZipMoreData);
  EXPECT_EQ(ReaderExtract(reader.handle, 0, block.data() + size / 2, size - size / 2, kZipDataMemory), kZipOk);
  EXPECT_EQ(std::string(block.data(), size), kText);

  // The whole entry in one call, with an exact and a larger block.
  for (uint32_t length : {size, size + 10}) {
    // Clears what the previous extraction left, so that old bytes cannot satisfy the comparison.
    std::fill(block.begin(), block.end(), 0);
    EXPECT_EQ(ReaderExtract(reader.handle, 0, block.data(), length, kZipDataMemory), kZipOk);
    EXPECT_EQ(std::string(block.data(), size), kText);
  }

  // A lookup in between closes the entry: the next call starts over.
  EXPECT_EQ(ReaderExtract(reader.handle, 0, block.data(), 10, kZipDataMemory), kZipMoreData);
  ZipEntry entry;
  ASSERT_EQ(ReaderItem(reader.handle, 1, &entry), kZipOk);
  EXPECT_EQ(ReaderExtract(reader.handle, 0, block.data(), 10, kZipDataMemory), kZipMoreData);
  EXPECT_EQ(std::string(block.data(), 10), kText.substr(0, 10));

  // An empty entry is complete without any buffer, so a null block of length 0 gives kZipOk and
  // not kZipMoreData.
  EXPECT_EQ(ReaderExtract(reader.handle, 1, nullptr, 0, kZipDataMemory), kZipOk);
}

TEST_F(ReaderExtractTest, MemoryExtractionOfNoBytesClosesTheEntry) {
  WriteFile("a.txt", kText);
  Run("zip -q m.zip a.txt");
  OpenReader reader(Path("m.zip"));
  char block[10];
  // Asking for no bytes gives kZipOk although the entry has data, and doing it again changes
  // nothing. A caller therefore cannot take kZipOk from such a call as a sign that the entry was
  // read.
  EXPECT_EQ(ReaderExtract(reader.handle, 0, block, 0, kZipDataMemory), kZipOk);
  EXPECT_EQ(ReaderExtract(reader.handle, 0, block, 0, kZipDataMemory), kZipOk);
  // Part-way through, a call for no bytes closes the entry: the next call starts over.
  EXPECT_EQ(ReaderExtract(reader.handle, 0, block, sizeof block, kZipDataMemory), kZipMoreData);
  EXPECT_EQ(ReaderExtract(reader.handle, 0, block, 0, kZipDataMemory), kZipOk);
  EXPECT_EQ(ReaderExtract(reader.handle, 0, block, sizeof block, kZipDataMemory), kZipMoreData);
  EXPECT_EQ(std::string(block, sizeof block), kText.substr(0, sizeof block));
}

TEST_F(ReaderExtractTest, BadArgumentsAreRefused) {
  WriteFile("a.txt", "a");
  Run("zip -q a.zip a.txt");
  OpenReader reader(Path("a.zip"));
  char block[4];
  // In order: a mode that extraction does not take, an index past the only entry, a negative
  // index, a missing target name, and a target that ends in a slash and so names no file. The same
  // parameter serves as output block and as target name, hence the const_casts.
  EXPECT_EQ(ReaderExtract(reader.handle, 0, block, 4, kZipDataFolder), kZipBadArgument);
  EXPECT_EQ(ReaderExtract(reader.handle, 1, block, 4, kZipDataMemory), kZipBadArgument);
  EXPECT_EQ(ReaderExtract(reader.handle, -1, const_cast<char*>("x"), 0, kZipDataFile), kZipBadArgument);
  EXPECT_EQ(ReaderExtract(reader.handle, 0, nullptr, 0, kZipDataFile), kZipBadArgument);
  EXPECT_EQ(ReaderExtract(reader.handle, 0, const_cast<char*>("sub/"), 0, kZipDataFile), kZipBadArgument);
  EXPECT_EQ(ReaderSetBaseDir(reader.handle, std::string(300, 'd').c_str()), kZipBadArgument);
  ASSERT_EQ(ReaderSetBaseDir(reader.handle, Path("out").c_str()), kZipOk);
  // Here the base folder is valid and the 259-character name alone causes the refusal. The
  // temporary string lives until the end of the full expression, so its pointer stays valid during
  // the call.
  EXPECT_EQ(ReaderExtract(reader.handle, 0, std::string(259, 'f').data(), 0, kZipDataFile), kZipBadArgument);
  // Neither setting the base folder nor a refused extraction creates it on disk, and no created
  // file is recorded.
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  EXPECT_STREQ(ReaderCreatedFile(reader.handle), "");
  EXPECT_STREQ(ReaderCreatedFile(nullptr), "");
}

struct PasswordCase {
  const char* name;
  const char* command;  // makes enc.zip from a.txt with the password "secret"
  friend void PrintTo(const PasswordCase& tool, std::ostream* os) { *os << tool.name; }
};

// Info-ZIP writes a data descriptor (check byte from the DOS time), 7z does
// not (check byte from the CRC-32).
constexpr PasswordCase kPasswordTools[] = {
    {"InfoZip", "zip -q -P secret enc.zip a.txt"},
    {"SevenZip", "7z a -tzip -bd -psecret -mem=ZipCrypto enc.zip a.txt >/dev/null"},
};

class PasswordTest : public ZipTestFixture, public ::testing::WithParamInterface<PasswordCase> {
 protected:
  // Overriding SetUp hides the base version, so it has to be called explicitly before the files
  // are made.
  void SetUp() override {
    ZipTestFixture::SetUp();
    WriteFile("a.txt", kText);
    Run(GetParam().command);
  }
};

TEST_P(PasswordTest, RightPasswordDecrypts) {
  OpenReader reader(Path("enc.zip"), "secret");
  EXPECT_EQ(ExtractAll(reader.handle, Path("out")), std::vector<ZipResult>{kZipOk});
  EXPECT_EQ(ReadFile(Path("out/a.txt")), kText);
  // The same reader then extracts the entry again into memory, so decryption must start afresh
  // after a complete pass over the data.
  std::vector<char> block(kText.size());
  EXPECT_EQ(ReaderExtract(reader.handle, 0, block.data(), block.size(), kZipDataMemory), kZipOk);
  EXPECT_EQ(std::string(block.begin(), block.end()), kText);
}

TEST_P(PasswordTest, WrongOrMissingPasswordIsReportedAndLeavesThePartialFile) {
  // The cast gives all three items the type const char*; with a bare nullptr the list would have
  // no common type to deduce.
  for (const char* password : {"wrong", "", static_cast<const char*>(nullptr)}) {
    // Removes the file of the previous password, which would otherwise satisfy the existence check
    // below.
    fs::remove_all(dir_ / "out");
    OpenReader reader(Path("enc.zip"), password);
    EXPECT_EQ(ExtractAll(reader.handle, Path("out")), std::vector<ZipResult>{kZipWrongPassword});
    EXPECT_EQ(LastReaderResult, kZipWrongPassword);
    // The target is created before the password is found to be wrong, so an empty file stays
    // behind. ReaderCreatedFile gives its full path, which lets a caller find it.
    EXPECT_TRUE(fs::exists(dir_ / "out/a.txt"));
    EXPECT_EQ(fs::file_size(dir_ / "out/a.txt"), 0u);
    EXPECT_STREQ(ReaderCreatedFile(reader.handle), Path("out/a.txt").c_str());
    char block[16];
    EXPECT_EQ(ReaderExtract(reader.handle, 0, block, sizeof block, kZipDataMemory), kZipWrongPassword);
  }
}

// One wrong password in 256 passes the header's check byte; its data must fail too.
TEST_P(PasswordTest, EveryWrongPasswordIsReportedAsSuch) {
  std::vector<char> block(kText.size());
  // With one in 256 passing the check byte, about four of the 1000 passwords get as far as the
  // data. Those must also end in kZipWrongPassword and not in a codec error.
  for (int i = 0; i < 1000; ++i) {
    const std::string password = "wrong" + std::to_string(i);
    OpenReader reader(Path("enc.zip"), password.c_str());
    ASSERT_EQ(ReaderExtract(reader.handle, 0, block.data(), block.size(), kZipDataMemory), kZipWrongPassword)
        << password;
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, PasswordTest, ::testing::ValuesIn(kPasswordTools), CaseName());

TEST_F(ReaderExtractTest, NothingIsWrittenOutsideTheBaseFolder) {
  // The names try parent steps, an absolute path, a drive letter and backslashes, alone and mixed.
  // Each entry's data is its own name, so a file found on disk shows which entry it came from.
  Python(R"(
zf = zipfile.ZipFile('hostile.zip', 'w')
for name in ['../x.txt', '/abs.txt', 'C:\\..\\y.txt', 'a/../../b.txt', '..', 'sub/..\\..\\c.txt']:
    zf.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), name)
link = zipfile.ZipInfo('link.txt', (2020, 1, 1, 0, 0, 0))
link.create_system = 3
link.external_attr = 0xA1FF0000  # a symbolic link to /etc/passwd
zf.writestr(link, '/etc/passwd')
)");
  const std::string base = Path("base/inner");
  fs::create_directory(dir_ / "base");  // the base folder is made, its parents are not
  OpenReader reader(Path("hostile.zip"));
  // The returned results are not looked at; the test judges by what is on disk afterwards.
  ExtractAll(reader.handle, base);
  for (const char* name : {"x.txt", "abs.txt", "y.txt", "b.txt", "c.txt"})
    EXPECT_TRUE(fs::is_regular_file(base + "/" + name)) << name;
  EXPECT_EQ(ReadFile(base + "/x.txt"), "../x.txt");
  // The link entry becomes a regular file whose content is the link's target path.
  EXPECT_FALSE(fs::is_symlink(base + "/link.txt"));
  EXPECT_EQ(ReadFile(base + "/link.txt"), "/etc/passwd");

  // A caller's target obeys the same rules, and a link in the way is replaced.
  WriteFile("outside.txt", "keep");
  fs::create_symlink(dir_ / "outside.txt", base + "/trap.txt");
  // Entry 0 holds "../x.txt". If the link were followed, that text would replace "keep" in
  // outside.txt; instead the link itself gives way to a regular file.
  EXPECT_EQ(ReaderExtract(reader.handle, 0, const_cast<char*>("../../trap.txt"), 0, kZipDataFile), kZipOk);
  EXPECT_FALSE(fs::is_symlink(base + "/trap.txt"));
  EXPECT_EQ(ReadFile(base + "/trap.txt"), "../x.txt");
  EXPECT_EQ(ReadFile(Path("outside.txt")), "keep");

  for (const auto& item : fs::recursive_directory_iterator(dir_)) {
    const std::string path = item.path().string();
    // The archive and outside.txt rightly lie outside base/, so only paths below it are checked:
    // each must start with base/inner, which `rfind` at position 0 tests as a prefix.
    if (path.find("/base/") != std::string::npos) {
      EXPECT_EQ(path.rfind(base, 0), 0u) << path;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "base/x.txt"));
}

TEST_F(ReaderExtractTest, DataThatFailsItsCrcIsAnError) {
  // In the stored entry one data bit flips, turning "stored" into "stosed" under an unchanged
  // CRC-32. For the deflated one, offsets 14 and 16 are the CRC-32 fields of the local and central
  // headers; changed alike, they still agree with each other, so only checking the unpacked data
  // reveals the mismatch.
  Python(R"(
zf = zipfile.ZipFile('bad.zip', 'w')
zf.writestr('stored.txt', b'hello stored world')
zf.writestr('deflated.txt', b'hello deflated world ' * 20, zipfile.ZIP_DEFLATED)
zf.close()
data = bytearray(open('bad.zip', 'rb').read())
data[data.find(b'stored world') + 3] ^= 0x01
# The deflated entry keeps its data; both of its CRC-32 fields change alike.
local = data.find(b'PK\x03\x04', 10)
central = [i for i in range(len(data)) if data[i:i+4] == b'PK\x01\x02'][1]
data[local+14] ^= 0x01
data[central+16] ^= 0x01
open('bad.zip', 'wb').write(data)
)");
  OpenReader reader(Path("bad.zip"));
  EXPECT_EQ(ExtractAll(reader.handle, Path("out")), (std::vector<ZipResult>{kZipCodecFailed, kZipCodecFailed}));
  // Larger than either entry (18 and 420 bytes), so one call reaches the end of the data, where
  // the CRC-32 can be compared.
  char block[1000];
  EXPECT_EQ(ReaderExtract(reader.handle, 0, block, sizeof block, kZipDataMemory), kZipCodecFailed);
  EXPECT_EQ(ReaderExtract(reader.handle, 1, block, sizeof block, kZipDataMemory), kZipCodecFailed);
}

TEST_F(ReaderExtractTest, FolderThatCannotBeMadeIsAnError) {
  WriteFile("d/f.txt", "f");
  Run("zip -q -r d.zip d");
  WriteFile("out/d", "a file where the folder should go");
  OpenReader reader(Path("d.zip"));
  // The folder entry d/ comes first and fails because a file has its name; d/f.txt then fails with
  // a different code, as its file cannot be opened below that path.
  EXPECT_EQ(ExtractAll(reader.handle, Path("out")), (std::vector<ZipResult>{kZipWriteFailed, kZipOpenFailed}));
}

// Keeps a good archive in memory with a stored entry, a folder and a deflated entry. The tests
// write altered copies of it to disk and leave `archive` itself unchanged.
class DamagedArchiveTest : public ZipTestFixture {
 protected:
  void SetUp() override {
    ZipTestFixture::SetUp();
    Python(R"(
zf = zipfile.ZipFile('good.zip', 'w')
zf.writestr('s.txt', b'stored bytes')
zf.writestr('d/', b'')
zf.writestr('z.txt', b'deflated bytes ' * 8, zipfile.ZIP_DEFLATED)
)");
    archive = ReadFile(Path("good.zip"));
  }

  std::string archive;
  // Indexed by entry number, so the order must match the writestr calls above; the folder counts
  // as an empty entry.
  const std::vector<std::string> contents = {"stored bytes", "", [] {
                                               std::string s;
                                               for (int i = 0; i < 8; ++i) s += "deflated bytes ";
                                               return s;
                                             }()};
};

TEST_F(DamagedArchiveTest, EveryTruncatedPrefixIsRefused) {
  // The end record closes the archive, so even a cut of one byte damages it. Without a handle to
  // ask, the reason is read from LastReaderResult.
  for (size_t length = 0; length < archive.size(); ++length) {
    WriteFile("cut.zip", archive.substr(0, length));
    OpenReader reader(Path("cut.zip"));
    EXPECT_EQ(reader.handle, nullptr) << length;
    EXPECT_EQ(LastReaderResult, kZipOpenFailed) << length;
  }
}

// Any single damaged byte: whatever succeeds still gives the original bytes.
TEST_F(DamagedArchiveTest, EveryDamagedByteIsRefusedOrHarmless) {
  for (size_t at = 0; at < archive.size(); ++at) {
    std::string damaged = archive;
    // XOR with a nonzero value changes the byte whatever it was, so no round tests an intact
    // archive by accident.
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    WriteFile("damaged.zip", damaged);
    OpenReader reader(Path("damaged.zip"));
    // Refusing to open, or to report the entry count, is an acceptable outcome for a damaged
    // archive.
    if (reader.handle == nullptr) continue;
    ZipEntry entry;
    if (ReaderItem(reader.handle, -1, &entry) != kZipOk) continue;
    ReaderSetBaseDir(reader.handle, Path("out").c_str());
    // A damaged count may claim more entries than exist; the limit of 3 keeps `contents[i]` in
    // range.
    for (int32_t i = 0, n = std::min(entry.index, 3); i < n; ++i) {
      // 200 bytes hold the longest original content, 8 times 15 or 120 bytes, so the comparison
      // below stays inside the block.
      std::vector<char> block(200);
      const ZipResult memory = ReaderExtract(reader.handle, i, block.data(), block.size(), kZipDataMemory);
      if (memory == kZipOk) {
        EXPECT_EQ(std::string(block.data(), contents[i].size()), contents[i]) << at;
      }
      // The lookup also closes an entry that the memory call left part-way, so the file extraction
      // starts from the beginning. Its fixed target name keeps a damaged entry name from choosing
      // the path; the result may be anything.
      if (ReaderItem(reader.handle, i, &entry) == kZipOk)
        ReaderExtract(reader.handle, i, const_cast<char*>("file"), 0, kZipDataFile);
    }
  }
}

}  // namespace
