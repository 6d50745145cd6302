// Opening archives and describing their entries: counts, names, lookups,
// attributes, times, and the limits of the records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZipTestFixture.h"
#include "archive/zipread/ZipTime.h"

namespace {

class ReaderListTest : public ZipTestFixture {};

// Collects the stored names in directory order. Index -1 asks for the number of entries, which
// comes back in entry.index. A failed count query, as on a null handle, gives an empty list, so a
// comparison with the expected names fails instead of crashing.
std::vector<std::string> Names(UnzipHandle* handle) {
  ZipEntry entry;
  std::vector<std::string> names;
  if (ReaderItem(handle, -1, &entry) != kZipOk) return names;
  // The count is copied to n before the first read because every ReaderItem call overwrites entry,
  // including entry.index.
  for (int32_t i = 0, n = entry.index; i < n; ++i) {
    EXPECT_EQ(ReaderItem(handle, i, &entry), kZipOk);
    names.push_back(entry.name);
  }
  return names;
}

// zip -r stores the folder "sub/" as an entry of its own, so four files make five entries: valid
// indexes are 0 to 4 and 5 is the first one past the end.
TEST_F(ReaderListTest, CountQueryAndIndexRange) {
  WriteFile("a.txt", "alpha");
  WriteFile("b.txt", "beta");
  WriteFile("sub/c.txt", "gamma");
  WriteFile("empty.txt", "");
  Run("zip -q -r five.zip a.txt b.txt sub empty.txt");
  OpenReader reader(Path("five.zip"));
  ASSERT_NE(reader.handle, nullptr);
  EXPECT_EQ(Names(reader.handle), (std::vector<std::string>{"a.txt", "b.txt", "sub/", "sub/c.txt", "empty.txt"}));

  ZipEntry entry;
  // A leftover value that the count query has to clear; without it, the zero expected below could
  // simply be what the struct held before.
  entry.uncompressedSize = 77;
  EXPECT_EQ(ReaderItem(reader.handle, -1, &entry), kZipOk);
  EXPECT_EQ(entry.index, 5);
  EXPECT_STREQ(entry.name, "");
  EXPECT_EQ(entry.uncompressedSize, 0);

  // Fills entry with "sub/" and index 2 first, so the failing call after it must visibly reset
  // both index and name.
  ASSERT_EQ(ReaderItem(reader.handle, 2, &entry), kZipOk);
  EXPECT_EQ(ReaderItem(reader.handle, 5, &entry), kZipBadArgument);
  EXPECT_EQ(LastReaderResult, kZipBadArgument);
  EXPECT_EQ(entry.index, 0);
  EXPECT_STREQ(entry.name, "");
  // Of the negative indexes tried here, -1 is the count query, while -2 is an ordinary range
  // error.
  EXPECT_EQ(ReaderItem(reader.handle, -2, &entry), kZipBadArgument);

  // Backwards after forwards, and the cached entry again.
  ASSERT_EQ(ReaderItem(reader.handle, 3, &entry), kZipOk);
  // Going from index 3 back to 1 needs a reader that can move backwards in the directory. The size
  // 4 is the length of "beta", which shows that the whole record was read again and not just the
  // name.
  ASSERT_EQ(ReaderItem(reader.handle, 1, &entry), kZipOk);
  EXPECT_STREQ(entry.name, "b.txt");
  EXPECT_EQ(entry.uncompressedSize, 4);
  ASSERT_EQ(ReaderItem(reader.handle, 1, &entry), kZipOk);
  EXPECT_STREQ(entry.name, "b.txt");
  // A success overwrites the kZipBadArgument left by the refused indexes above.
  EXPECT_EQ(LastReaderResult, kZipOk);
}

// The meaning of external_attr depends on the host that made the entry. Hosts 0, 11, 14 and 7 use
// the low byte, cut to the bits in 0x37: 0xFF becomes 0x37 and 0xC1 becomes 0x01. Host 3 keeps a
// Unix mode in the upper 16 bits: 0x41ED is a folder (0x30), 0x81A4 a writable file (0x20), and
// 0x8124, mode 0444, a read-only file (0x21).
TEST_F(ReaderListTest, AttributesByHostSystem) {
  Python(R"(
zf = zipfile.ZipFile('attrs.zip', 'w')
for name, host, attr in [('dos_ro', 0, 0x21), ('dos_all', 0, 0xFF), ('unix_dir/', 3, 0x41ED0000),
                         ('unix_rw', 3, 0x81A40000), ('unix_ro', 3, 0x81240000), ('ntfs', 11, 0x16),
                         ('vfat', 14, 0xC1), ('mac', 7, 0x02)]:
    zi = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
    zi.create_system = host
    zi.external_attr = attr
    zf.writestr(zi, b'')
)");
  OpenReader reader(Path("attrs.zip"));
  ASSERT_NE(reader.handle, nullptr);
  // In the order of the Python list; a case added there needs its value at the same position here,
  // and a higher loop bound.
  const uint32_t expected[] = {0x21, 0x37, 0x30, 0x20, 0x21, 0x16, 0x01, 0x02};
  for (int32_t i = 0; i < 8; ++i) {
    ZipEntry entry;
    ASSERT_EQ(ReaderItem(reader.handle, i, &entry), kZipOk);
    EXPECT_EQ(entry.attributes, expected[i]) << entry.name;
  }
}

// EST5 is five hours behind UTC with no summer time, so the stored 12:00:30 must come out as
// 17:00:30 UTC. The seconds are even because DOS times count in steps of two. The archive holds
// this one time, and it serves for access and creation too.
TEST_F(ReaderListTest, DosTimesAreLocalTimes) {
  SetTimeZone("EST5");
  Python(R"(
zipfile.ZipFile('dos.zip', 'w').writestr(zipfile.ZipInfo('f', (2020, 6, 15, 12, 0, 30)), b'x')
)");
  OpenReader reader(Path("dos.zip"));
  ZipEntry entry;
  ASSERT_EQ(ReaderItem(reader.handle, 0, &entry), kZipOk);
  const FileTime utc = UtcFileTime(2020, 6, 15, 17, 0, 30);
  EXPECT_EQ(entry.modificationTime, utc);
  EXPECT_EQ(entry.accessTime, utc);
  EXPECT_EQ(entry.creationTime, utc);
}

TEST_F(ReaderListTest, ExtendedTimestampsReplaceDosTimes) {
  // The zone has to be set before zip runs. The child process inherits TZ and writes the DOS time
  // in it, 00:06:08 for 05:06:08 UTC, and the reader must convert back with the same zone to get
  // the creation time expected below.
  SetTimeZone("EST5");
  WriteFile("t.txt", "times");
  Run("touch -m -d '2021-03-04 05:06:08 UTC' t.txt && touch -a -d '2022-01-02 03:04:05 UTC' t.txt && zip -q t.zip t.txt");
  OpenReader reader(Path("t.zip"));
  ZipEntry entry;
  ASSERT_EQ(ReaderItem(reader.handle, 0, &entry), kZipOk);
  EXPECT_EQ(entry.modificationTime, UtcFileTime(2021, 3, 4, 5, 6, 8));
  EXPECT_EQ(entry.accessTime, UtcFileTime(2022, 1, 2, 3, 4, 5));
  EXPECT_EQ(entry.creationTime, UtcFileTime(2021, 3, 4, 5, 6, 8));  // from the DOS time
}

TEST_F(ReaderListTest, ExtendedTimestampIsReadOnlyWithinItsDeclaredSize) {
  // With UTC0 the DOS time 2020-01-01 00:00:00 converts to the same UTC time, so a fallback to it
  // is easy to tell from the extended time 1000000000, which lies in 2001.
  SetTimeZone("UTC0");
  // 'short': the block claims 13 bytes, the field ends after the modification time.
  // 'bounded': the block claims 5 bytes, so the next block's bytes are no access time.
  Python(R"(
zf = zipfile.ZipFile('ut.zip', 'w')
for name, extra in [('short', b'UT' + struct.pack('<HBi', 13, 7, 1000000000)),
                    ('bounded', b'UT' + struct.pack('<HBi', 5, 7, 1000000000) + b'XX' + struct.pack('<Hii', 8, 5, 6))]:
    zi = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
    zi.extra = extra
    zf.writestr(zi, b'data')
)");
  OpenReader reader(Path("ut.zip"));
  for (int32_t i = 0; i < 2; ++i) {
    ZipEntry entry;
    ASSERT_EQ(ReaderItem(reader.handle, i, &entry), kZipOk);
    EXPECT_EQ(entry.modificationTime, UnixSecondsToFileTime(1000000000)) << entry.name;
    // The flag byte 7 announces three times, but in both entries just the modification time is
    // really there. Access and creation must therefore fall back to the DOS time. In 'bounded',
    // reading on past the 5 bytes would run into the following XX block.
    EXPECT_EQ(entry.accessTime, UtcFileTime(2020, 1, 1, 0, 0, 0)) << entry.name;
    EXPECT_EQ(entry.creationTime, UtcFileTime(2020, 1, 1, 0, 0, 0)) << entry.name;
  }
}

TEST_F(ReaderListTest, FindByNameWithAndWithoutCase) {
  Python(R"(
zf = zipfile.ZipFile('find.zip', 'w')
for name in ['Readme.TXT', 'sub/readme.txt', 'other']:
    zf.writestr(name, name)
)");
  OpenReader reader(Path("find.zip"));
  // 99 is neither a valid index here nor the -1 of a failed search, so each outcome must have been
  // written by ReaderFind.
  int32_t index = 99;
  ZipEntry entry;
  // The third argument true ignores case. The whole stored name is compared: 'sub/readme.txt' ends
  // in the same text but does not match.
  EXPECT_EQ(ReaderFind(reader.handle, "readme.txt", true, &index, &entry), kZipOk);
  EXPECT_EQ(index, 0);
  EXPECT_STREQ(entry.name, "Readme.TXT");
  // The entry pointer may be null when just the index is wanted.
  EXPECT_EQ(ReaderFind(reader.handle, "sub/readme.txt", false, &index, nullptr), kZipOk);
  EXPECT_EQ(index, 1);

  // The same letters as entry 0 in another case, now searched with case respected. A miss resets
  // both outputs, index to -1 and entry to an empty name with index -1.
  EXPECT_EQ(ReaderFind(reader.handle, "README.TXT", false, &index, &entry), kZipNotFound);
  EXPECT_EQ(LastReaderResult, kZipNotFound);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(entry.index, -1);
  EXPECT_STREQ(entry.name, "");
  // An empty name or one of 300 characters is a bad argument and not a miss, so callers can tell
  // an unusable name from an absent one.
  EXPECT_EQ(ReaderFind(reader.handle, "", true, &index, &entry), kZipBadArgument);
  EXPECT_EQ(ReaderFind(reader.handle, std::string(300, 'n').c_str(), true, &index, &entry), kZipBadArgument);
  EXPECT_EQ(index, -1);

  // The lookup moved the reader; listing still works from any position.
  EXPECT_EQ(Names(reader.handle), (std::vector<std::string>{"Readme.TXT", "sub/readme.txt", "other"}));
}

// One oversized record does not make the archive unreadable: opening succeeds and entry 0 can be
// listed, while entries 1 and 2 are refused one by one. Names of 259 characters still fit. The
// patch writes at offset 24 of a directory record, its uncompressed size.
TEST_F(ReaderListTest, RecordsThatDoNotFitAreRefused) {
  Python(R"(
zf = zipfile.ZipFile('limits.zip', 'w')
zf.writestr('n' * 259, b'fits')
zf.writestr('n' * 300, b'too long')
zf.writestr('big', b'x' * 100, zipfile.ZIP_DEFLATED)
zf.close()
data = bytearray(open('limits.zip', 'rb').read())
# The third directory record claims 2 GiB uncompressed.
at = [i for i in range(len(data)) if data[i:i+4] == b'PK\x01\x02'][2]
data[at+24:at+28] = struct.pack('<I', 0x80000000)
open('limits.zip', 'wb').write(data)
)");
  OpenReader reader(Path("limits.zip"));
  ASSERT_NE(reader.handle, nullptr);
  ZipEntry entry;
  ASSERT_EQ(ReaderItem(reader.handle, 0, &entry), kZipOk);
  EXPECT_EQ(std::string(entry.name), std::string(259, 'n'));
  EXPECT_EQ(ReaderItem(reader.handle, 1, &entry), kZipBadArgument);
  // 0x80000000 is one more than the largest signed 32-bit number, so this size has no place in the
  // entry's signed size field.
  EXPECT_EQ(ReaderItem(reader.handle, 2, &entry), kZipOpenFailed);
  uint8_t block[200];
  // Extraction is refused with the same result as listing, although the data itself is just 100
  // bytes.
  EXPECT_EQ(ReaderExtract(reader.handle, 2, block, sizeof block, kZipDataMemory), kZipOpenFailed);
}

// The first local header starts at offset 0 and its CRC-32 at offset 14. Flipping that byte leaves
// the directory record as it was, so the two copies of the CRC differ.
TEST_F(ReaderListTest, LocalHeaderMustAgreeWithItsDirectoryRecord) {
  Python(R"(
zipfile.ZipFile('local.zip', 'w').writestr('f', b'content')
data = bytearray(open('local.zip', 'rb').read())
data[14] ^= 0xFF  # the local header's CRC-32
open('local.zip', 'wb').write(data)
)");
  OpenReader reader(Path("local.zip"));
  ZipEntry entry;
  EXPECT_EQ(ReaderItem(reader.handle, 0, &entry), kZipBadLocalHeader);
}

// Covers a missing file, text without an end record, a folder, and a ZIP64 archive. For the last
// one the script keeps the entry and directory bytes of plain.zip, puts the real count, size and
// offset in a ZIP64 record and fills those fields of the ordinary end record with 0xFFFF and
// 0xFFFFFFFF.
TEST_F(ReaderListTest, OpenRefusesWhatIsNoReadableArchive) {
  WriteFile("text.zip", "this is not an archive, only some text that is long enough to search");
  std::filesystem::create_directory(dir_ / "folder.zip");
  Python(R"(
zf = zipfile.ZipFile('plain.zip', 'w')
zf.writestr('f', b'content')
zf.close()
data = open('plain.zip', 'rb').read()
eocd = data.rfind(b'PK\x05\x06')
count, size, offset = struct.unpack('<HII', data[eocd+10:eocd+20])
body = data[:eocd]
z64 = struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, count, count, size, offset)
locator = struct.pack('<IIQI', 0x07064b50, 0, len(body), 1)
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
open('zip64.zip', 'wb').write(body + z64 + locator + end)
)");
  for (const char* name : {"missing.zip", "text.zip", "folder.zip", "zip64.zip"}) {
    // Reset in each round, so the failure seen below was set by this call and not left by the
    // previous name.
    LastReaderResult = kZipOk;
    EXPECT_EQ(ReaderOpen(Path(name).c_str(), nullptr), nullptr) << name;
    EXPECT_EQ(LastReaderResult, kZipOpenFailed) << name;
  }
  EXPECT_EQ(ReaderOpen(nullptr, nullptr), nullptr);
  // The archive that zip64.zip was built from opens, so the refusal above comes from the changed
  // end and not from the entry.
  OpenReader plain(Path("plain.zip"));
  EXPECT_NE(plain.handle, nullptr);
  EXPECT_EQ(LastReaderResult, kZipOk);
}

// Each call that takes a reader must check it before use and report kZipBadArgument, whatever the
// other arguments are.
TEST_F(ReaderListTest, NullReaderIsRefused) {
  ZipEntry entry;
  int32_t index;
  LastReaderResult = kZipOk;
  EXPECT_EQ(ReaderItem(nullptr, 0, &entry), kZipBadArgument);
  EXPECT_EQ(LastReaderResult, kZipBadArgument);
  EXPECT_EQ(ReaderFind(nullptr, "a", false, &index, &entry), kZipBadArgument);
  EXPECT_EQ(ReaderExtract(nullptr, 0, &entry, 1, kZipDataMemory), kZipBadArgument);
  EXPECT_EQ(ReaderSetBaseDir(nullptr, "x"), kZipBadArgument);
  EXPECT_EQ(ReaderClose(nullptr), kZipBadArgument);
}

}  // namespace
