// The records the writer produces: exact bytes, flags, descriptors, times,
// attributes, encryption header, and its refusals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "ArchiveBytes.h"
#include "WriterFiles.h"
#include "archive/deflate/DeflateEngine.h"
#include "archive/zipformat/ZipCipher.h"
#include "archive/zipwrite/ZipWriter.h"
#include "case_names.h"

namespace {

// Sets TZ for the scope of a test: a zone 5:30 east of UTC makes local and
// UTC calendar times differ.
class ZoneEastOfUtc {
 public:
  ZoneEastOfUtc() {
    const char* old = getenv("TZ");
    // Remembers whether TZ existed at all, because an unset TZ and an empty one mean different
    // zones.
    had_ = old != nullptr;
    if (had_) old_ = old;
    // POSIX zone strings count hours west of UTC as positive, so -05:30 is a zone ahead of UTC.
    setenv("TZ", "XST-05:30", 1);
    tzset();
  }
  ~ZoneEastOfUtc() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_;
  std::string old_;
};

// Packs a calendar time as a zip record holds it, date in the upper 16 bits and time in the lower.
// For 2021-06-15 10:20:31 the date is 41 << 9 | 6 << 5 | 15 = 0x52CF and the time 10 << 11 | 20 <<
// 5 | 15 = 0x528F. Seconds are halved, so 31 reads back as 30.
uint32_t DosFields(const tm& c) {
  return static_cast<uint32_t>((c.tm_year - 80) << 9 | (c.tm_mon + 1) << 5 | c.tm_mday) << 16 |
         static_cast<uint32_t>(c.tm_hour << 11 | c.tm_min << 5 | c.tm_sec / 2);
}

// Compresses data with the engine directly, bypassing the writer, to get reference bytes for
// comparison with what an entry contains after decryption.
Bytes Deflated(const Bytes& data, int level) {
  struct Io : DeflateIo {
    const Bytes& in;
    size_t pos = 0;
    Bytes out;
    explicit Io(const Bytes& i) : in(i) {}
    int32_t ReadInput(uint8_t* dst, uint32_t size) override {
      // Hands out at most what is left; once pos reaches the end, the result 0 tells the engine
      // that the input is finished.
      size_t n = std::min<size_t>(size, in.size() - pos);
      std::copy_n(in.begin() + static_cast<long>(pos), n, dst);
      pos += n;
      return static_cast<int32_t>(n);
    }
    void WriteOutput(const uint8_t* src, uint32_t size) override { out.insert(out.end(), src, src + size); }
  } io(data);
  DeflateEngine engine;
  std::array<uint8_t, kDeflateOutputBufferBytes> buffer;
  engine.DeflateEntry(io, buffer, level);
  return io.out;
}

TEST(ZipWriterFormat, SmallArchiveIsExactlyTheseBytes) {
  ZoneEastOfUtc zone;
  ScratchDir dir;
  time_t before = time(nullptr);
  Bytes a = WriteArchive(Output::kFile, nullptr, dir, [](ZipWriter* h) {
    EXPECT_EQ(ZipWriterAddMemory(h, "a.txt", "abc", 3, 4), kZipOk);
  });
  time_t after = time(nullptr);
  // The local part takes 30 + 5 (name) + 17 (extra) + 5 (data) = 57 bytes, the central record 46 +
  // 5 + 9 = 60, and the end record 22, together 139.
  ASSERT_EQ(a.size(), 139u);

  // "Now": the UT times are the real UTC second count, the DOS fields show
  // the local calendar time of that same second.
  uint32_t now = Le32(a, 40);
  EXPECT_GE(static_cast<time_t>(now), before);
  EXPECT_LE(static_cast<time_t>(now), after);
  time_t now_t = now;
  tm local{};
  localtime_r(&now_t, &local);
  uint32_t dos = Le32(a, 10);
  EXPECT_EQ(dos, DosFields(local));

  auto le32 = [](uint32_t v) {
    return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  Bytes expected = {
      0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x08, 0x00};  // local header: version 20, flags 0, deflated
  auto append = [&](const Bytes& b) { expected.insert(expected.end(), b.begin(), b.end()); };
  append(le32(dos));
  append({0xC2, 0x41, 0x24, 0x35, 0x05, 0, 0, 0, 0x03, 0, 0, 0, 0x05, 0x00, 0x11, 0x00});  // CRC, sizes 5 and 3, name 5, extra 17
  append(ToBytes("a.txt"));
  append({'U', 'T', 0x0D, 0x00, 0x07});
  // An entry from memory has no file times, so modification, access and creation all hold the
  // moment of the add.
  append(le32(now));
  append(le32(now));
  append(le32(now));
  append({0x4B, 0x4C, 0x4A, 0x06, 0x00});  // the data
  append({0x50, 0x4B, 0x01, 0x02, 0x17, 0x0B, 0x14, 0x00, 0x00, 0x00, 0x08, 0x00});  // made by 0x0B17
  append(le32(dos));
  append({0xC2, 0x41, 0x24, 0x35, 0x05, 0, 0, 0, 0x03, 0, 0, 0, 0x05, 0x00, 0x09, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0, 0, 0, 0});  // external 0x80000000, offset 0
  append(ToBytes("a.txt"));
  // The central copy keeps the flag byte 7 of the local one but carries just the modification
  // time, hence the size 5.
  append({'U', 'T', 0x05, 0x00, 0x07});
  append(le32(now));
  // One entry here and in total, a directory of 0x3C = 60 bytes starting at offset 0x39 = 57.
  append({0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0x01, 0x00, 0x01, 0x00, 0x3C, 0, 0, 0, 0x39, 0, 0, 0, 0, 0});
  EXPECT_EQ(a, expected);
}

// One combination of output, password, name and level, with the flags both headers must carry.
// descriptor tells whether sizes and CRC are expected behind the data instead of in the local
// header.
struct FlagCase {
  const char* name;
  Output output;
  const char* password;
  const char* entry;  // a name ending in "/" is added as a folder
  int level;
  uint16_t local_flags, central_flags;
  bool descriptor;
};

// Flag values are sums: 1 for encryption, 8 for a descriptor, 0x800 for a UTF-8 name, and 4 or 2
// for the fast and maximum levels. 0x809 is thus an encrypted UTF-8 entry with a descriptor.
// Entries with a descriptor carry no level bits: level 8 gives 2 in a plain file, but 8 on a pipe
// and 9 with a password. Stored entries have none either, and a folder is not encrypted even when
// a password is set.
const FlagCase kFlagCases[] = {
    {"file_level4", Output::kFile, nullptr, "e.txt", 4, 0, 0, false},
    {"file_level1", Output::kFile, nullptr, "e.txt", 1, 4, 4, false},
    {"file_level8", Output::kFile, nullptr, "e.txt", 8, 2, 2, false},
    {"memory_level2", Output::kMemory, nullptr, "e.txt", 2, 4, 4, false},
    {"file_stored", Output::kFile, nullptr, "e.zip", 8, 0, 0, false},
    {"file_encrypted", Output::kFile, "secret", "e.txt", 8, 9, 9, true},
    {"memory_encrypted", Output::kMemory, "secret", "e.txt", 1, 9, 9, true},
    {"file_encrypted_stored", Output::kFile, "secret", "e.gz", 4, 9, 9, true},
    {"file_folder_with_password", Output::kFile, "secret", "d/", 4, 0, 0, false},
    {"pipe_level8", Output::kPipe, nullptr, "e.txt", 8, 8, 8, true},
    {"pipe_encrypted", Output::kPipe, "secret", "e.txt", 4, 9, 9, true},
    {"pipe_stored", Output::kPipe, nullptr, "e.ZIP", 4, 8, 8, true},
    {"pipe_folder", Output::kPipe, nullptr, "d/", 4, 8, 8, true},
    // Names beyond ASCII are UTF-8: flag bit 11 (0x800) says so.
    {"file_utf8_level8", Output::kFile, nullptr, "na\xC3\xAFve-\xC3\xBC.txt", 8, 0x802, 0x802, false},
    {"file_utf8_folder", Output::kFile, nullptr, "d\xC3\xAFr/", 4, 0x800, 0x800, false},
    {"file_utf8_encrypted", Output::kFile, "secret", "\xE2\x82\xAC.txt", 4, 0x809, 0x809, true},
    {"pipe_utf8_stored", Output::kPipe, nullptr, "\xC3\xBC.zip", 4, 0x808, 0x808, true},
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class ZipWriterFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ZipWriterFlags, HeaderIsCompletedInPlaceOrByADescriptor) {
  const FlagCase& c = GetParam();
  ScratchDir dir;
  Bytes data = SampleData(5000, 1);
  // The ending decides which add function is called; a folder has no data, so its CRC and size are
  // expected to be 0.
  bool folder = std::string(c.entry).back() == '/';
  Bytes a = WriteArchive(c.output, c.password, dir, [&](ZipWriter* h) {
    ZipResult r = folder ? ZipWriterAddFolder(h, c.entry)
                         : ZipWriterAddMemory(h, c.entry, data.data(), static_cast<uint32_t>(data.size()), c.level);
    EXPECT_EQ(r, kZipOk);
  });
  auto entries = ParseArchive(a);
  ASSERT_EQ(entries.size(), 1u);
  const ParsedEntry& e = entries[0];
  EXPECT_EQ(e.local_flags, c.local_flags);
  EXPECT_EQ(e.central_flags, c.central_flags);
  EXPECT_EQ(e.has_descriptor, c.descriptor);
  // With a descriptor the local CRC stays 0, as the header is not rewritten. Otherwise the writer
  // went back and filled it in, and it must equal the central one.
  EXPECT_EQ(e.local_crc, c.descriptor ? 0 : e.crc);
  EXPECT_EQ(e.crc, folder ? 0 : crc32(0, data.data(), static_cast<uInt>(data.size())));
  EXPECT_EQ(e.uncompressed_size, folder ? 0 : data.size());

  // The parser above checks the fields this test knows about; unzip -t then confirms that an
  // independent tool can decrypt, unpack and verify the entry.
  std::string archive = dir.Path("check.zip");
  WriteFile(archive, a);
  std::string output;
  std::string password = c.password != nullptr ? std::string(" -P ") + c.password : "";
  EXPECT_EQ(RunCommand("unzip -t" + password + " " + archive, &output), 0) << output;
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipWriterFlags, ::testing::ValuesIn(kFlagCases), CaseName());

// A predictable source that counts on across calls: the first 12 bytes are 0x40 to 0x4B and the
// next call continues at 0x4C. A header reused for a second entry would therefore show up as
// repeated bytes.
struct CountingRandom : ZipRandomSource {
  uint8_t next = 0x40;
  int calls = 0;
  void Fill(uint8_t* dst, size_t size) override {
    calls++;
    for (size_t i = 0; i < size; i++) dst[i] = next++;
  }
};

TEST(ZipWriterFormat, EncryptedEntryHasRandomHeaderCheckByteAndDescriptor) {
  ScratchDir dir;
  CountingRandom random;
  Bytes data = SampleData(3000, 2);
  Bytes a = WriteArchive(Output::kFile, "pw", dir, [&](ZipWriter* h) {
    // Must be set before the first add, which already draws header bytes. The source lives in the
    // test and so outlasts the writer, which WriteArchive closes before returning.
    h->SetRandomSource(&random);
    for (const char* name : {"one", "two"}) {
      EXPECT_EQ(ZipWriterAddMemory(h, name, data.data(), static_cast<uint32_t>(data.size()), 8), kZipOk);
    }
  });
  EXPECT_EQ(random.calls, 2);  // fresh bytes for every entry
  Bytes plain = Deflated(data, 8);
  auto entries = ParseArchive(a);
  ASSERT_EQ(entries.size(), 2u);
  for (size_t n = 0; n < 2; n++) {
    const ParsedEntry& e = entries[n];
    // Encryption does not change the length of the data; it just puts a 12-byte header in front,
    // and the compressed size counts it.
    EXPECT_EQ(e.compressed_size, plain.size() + 12);
    // The cipher's state moves on with every byte, so each entry needs a new cipher, and the
    // header must be decrypted before the body with that same object.
    ZipCipher cipher("pw");
    Bytes header;
    for (size_t i = 0; i < 12; i++) header.push_back(cipher.Decrypt(a[e.data_at + i]));
    // The twelfth random byte is left out here because the check byte replaces it. For the second
    // entry the bytes start at 0x40 + 12 = 0x4C.
    for (size_t i = 0; i < 11; i++) EXPECT_EQ(header[i], 0x40 + 12 * n + i);
    EXPECT_EQ(header[11], static_cast<uint8_t>(e.dos_time >> 8)) << "check byte: high byte of the DOS time";
    Bytes body;
    for (size_t i = 12; i < e.compressed_size; i++) body.push_back(cipher.Decrypt(a[e.data_at + i]));
    EXPECT_EQ(body, plain);
  }
}

TEST(ZipWriterFormat, FileEntryTakesTheFileTimesAndAttributes) {
  ZoneEastOfUtc zone;  // the DOS fields of a file stay in UTC
  ScratchDir dir;
  std::string plain = dir.Path("plain.txt"), locked = dir.Path("locked.txt"), probe = dir.Path("probe.bin");
  WriteFile(plain, ToBytes("some text"));
  WriteFile(locked, ToBytes("read only"));
  // Mode 0444 also grants reading to group and others, which lets the attribute check below show
  // that the owner's bits alone are stored.
  chmod(locked.c_str(), 0444);
  // Passes the execute probe: 0xAD 0x54, at 36 a pointer to "PE\0\0", and
  // 52 more bytes behind it.
  Bytes exe(100, 0);
  // The pointer 44 plus 4 signature bytes plus 52 makes exactly the 100 bytes of the file, so the
  // probe is met with nothing to spare.
  exe[0] = 0xAD, exe[1] = 0x54, exe[36] = 44, exe[44] = 'P', exe[45] = 'E';
  WriteFile(probe, exe);
  Bytes no_probe = exe;
  // Everything but the first two bytes equals probe.bin, so the different modes expected for e[2]
  // and e[3] come from those bytes alone.
  no_probe[0] = 'M', no_probe[1] = 'Z';
  WriteFile(dir.Path("mz.bin"), no_probe);

  const time_t kAccess = 1580702706;        // 2020-02-03 04:05:06 UTC
  const time_t kModification = 1623752431;  // 2021-06-15 10:20:31 UTC
  // utimensat takes the access time first and the modification time second. It runs after the file
  // is written, since writing would move the modification time again.
  timespec times[2] = {{kAccess, 0}, {kModification, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, plain.c_str(), times, 0), 0);

  Bytes a = WriteArchive(Output::kFile, nullptr, dir, [&](ZipWriter* h) {
    EXPECT_EQ(ZipWriterAddFile(h, "plain.txt", plain.c_str(), 4), kZipOk);
    EXPECT_EQ(ZipWriterAddFile(h, "locked.txt", locked.c_str(), 4), kZipOk);
    EXPECT_EQ(ZipWriterAddFile(h, "probe.bin", probe.c_str(), 4), kZipOk);
    EXPECT_EQ(ZipWriterAddFile(h, "mz.bin", dir.Path("mz.bin").c_str(), 4), kZipOk);
    EXPECT_EQ(ZipWriterAddFolder(h, "dir"), kZipOk);
  });
  auto e = ParseArchive(a);
  ASSERT_EQ(e.size(), 5u);
  // In the local zone the time would be 15:50:30, so this value also proves that file times are
  // not shifted into it.
  EXPECT_EQ(e[0].dos_time, 0x52CF528Fu);  // 2021-06-15, 10:20:30 in 2-second steps
  // Start of the extra field: 30 header bytes plus the 9 characters of "plain.txt". The times
  // begin 5 bytes further on, behind tag, size and flags, in the order modification, access,
  // creation.
  size_t ut = e[0].local_at + 30 + 9;
  EXPECT_EQ(Le32(a, ut + 5), static_cast<uint32_t>(kModification));
  EXPECT_EQ(Le32(a, ut + 9), static_cast<uint32_t>(kAccess));
  struct statx st{};
  ASSERT_EQ(statx(AT_FDCWD, plain.c_str(), 0, STATX_BTIME, &st), 0);
  // Not every file system records a birth time; without one the writer is expected to store the
  // modification time as the creation time.
  uint32_t creation = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : kModification;
  EXPECT_EQ(Le32(a, ut + 13), creation);
  EXPECT_EQ(Le32(a, e[0].central_at + 46 + 9 + 5), static_cast<uint32_t>(kModification));

  // The upper 16 bits are a Unix mode and the low byte DOS attributes. 0x8180 is a regular file
  // with mode 0600, 0x8100 has 0400, 0x81C0 has 0700, and 0x41C0 is a folder with 0700. In the low
  // byte 0x20 is archive, 0x01 read-only and 0x10 folder.
  EXPECT_EQ(e[0].external_attributes, 0x81800020u);  // regular, owner rw, archive
  EXPECT_EQ(e[1].external_attributes, 0x81000021u);  // owner r, read-only
  EXPECT_EQ(e[2].external_attributes, 0x81C00020u);  // owner rwx
  EXPECT_EQ(e[3].external_attributes, 0x81800020u);
  EXPECT_EQ(e[4].name, "dir/");
  EXPECT_EQ(e[4].method, 0);
  EXPECT_EQ(e[4].compressed_size, 0u);
  EXPECT_EQ(e[4].external_attributes, 0x41C00010u);
}

// DOS fields hold the years 1980 to 2107: a file time before or after them
// takes the nearest end, one inside them is kept, also in 2107 itself.
TEST(ZipWriterFormat, FileTimesOutsideTheDosYearsTakeTheNearestEnd) {
  ZoneEastOfUtc zone;
  ScratchDir dir;
  struct Case {
    const char* name;
    time_t modification;
    uint32_t dos_time;
  };
  // The year field has 7 bits counted from 1980, so it ends at 127, the year 2107. The last value
  // is 127 << 9 | 12 << 5 | 31 = 0xFF9F for the date and 23 << 11 | 59 << 5 | 29 = 0xBF7D for the
  // time. The two later times exceed 32 bits and need a 64-bit time_t.
  const Case cases[] = {
      {"1979.txt", 315532799, 0x00210000u},   // 1979-12-31 23:59:59 UTC: 1980-01-01 00:00:00
      {"2107.txt", 4337576431, 0xFECF528Fu},  // 2107-06-15 10:20:31 UTC: 10:20:30
      {"2108.txt", 4354819200, 0xFF9FBF7Du},  // 2108-01-01 00:00:00 UTC: 2107-12-31 23:59:58
  };
  for (const Case& c : cases) {
    WriteFile(dir.Path(c.name), ToBytes("t"));
    const timespec times[2] = {{c.modification, 0}, {c.modification, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.Path(c.name).c_str(), times, 0), 0) << c.name;
    // Reads the time back because a file system may clamp or wrap what it cannot hold; then the
    // writer would be given another time than the case expects, and the test is skipped.
    struct stat st{};
    ASSERT_EQ(stat(dir.Path(c.name).c_str(), &st), 0);
    if (st.st_mtime != c.modification) GTEST_SKIP() << "the file system keeps no time like " << c.name;
  }
  Bytes a = WriteArchive(Output::kFile, nullptr, dir, [&](ZipWriter* h) {
    for (const Case& c : cases) EXPECT_EQ(ZipWriterAddFile(h, c.name, dir.Path(c.name).c_str(), 4), kZipOk);
  });
  auto e = ParseArchive(a);
  ASSERT_EQ(e.size(), std::size(cases));
  for (size_t i = 0; i < e.size(); ++i) EXPECT_EQ(e[i].dos_time, cases[i].dos_time) << cases[i].name;
}

// Backslashes become slashes, a folder gets exactly one at its end, and the extension picks the
// method: 0 for archives, 8 for the rest. Case is ignored ("PHOTO.GZ"), just the last extension
// counts ("x.zip.txt" is compressed), and a bare "zip" without a dot is no extension.
TEST(ZipWriterFormat, NamesGetForwardSlashesAndArchivesAreStored) {
  struct NameCase {
    const char* given;
    bool folder;
    const char* stored;
    uint16_t method;
  };
  const NameCase kNames[] = {
      {"sub\\file.txt", false, "sub/file.txt", 8}, {"x.zip", false, "x.zip", 0},
      {"PHOTO.GZ", false, "PHOTO.GZ", 0},          {"a.b.TGZ", false, "a.b.TGZ", 0},
      {"old.Z", false, "old.Z", 0},                {"x.zip.txt", false, "x.zip.txt", 8},
      {"zip", false, "zip", 8},                    {"dir", true, "dir/", 0},
      {"sub\\dir\\", true, "sub/dir/", 0},         {"t.arj", false, "t.arj", 0},
  };
  ScratchDir dir;
  Bytes data = SampleData(2000, 3);
  Bytes a = WriteArchive(Output::kMemory, nullptr, dir, [&](ZipWriter* h) {
    for (const NameCase& n : kNames) {
      ZipResult r = n.folder ? ZipWriterAddFolder(h, n.given)
                             : ZipWriterAddMemory(h, n.given, data.data(), static_cast<uint32_t>(data.size()), 8);
      EXPECT_EQ(r, kZipOk) << n.given;
    }
  });
  auto e = ParseArchive(a);
  ASSERT_EQ(e.size(), std::size(kNames));
  for (size_t i = 0; i < e.size(); i++) {
    EXPECT_EQ(e[i].name, kNames[i].stored);
    EXPECT_EQ(e[i].method, kNames[i].method) << kNames[i].given;
  }
}

// An empty entry is stored with no data, also encrypted, on every output;
// an empty memory block stays refused.
TEST(ZipWriterFormat, EmptyEntryIsStoredWithNoData) {
  for (Output output : {Output::kFile, Output::kMemory, Output::kPipe}) {
    // The cast gives both list elements the type const char*; a plain nullptr beside a string
    // literal would leave the loop's list type undeducible.
    for (const char* password : {static_cast<const char*>(nullptr), "pw"}) {
      ScratchDir dir;
      Bytes a = WriteArchive(output, password, dir, [&](ZipWriter* h) {
        // A refused add leaves no trace: the single entry found below is the one from
        // ZipWriterAddEmpty.
        EXPECT_EQ(ZipWriterAddMemory(h, "none.txt", "x", 0, 8), kZipBadArgument);
        EXPECT_EQ(ZipWriterAddEmpty(h, "empty.txt"), kZipOk);
      });
      auto e = ParseArchive(a);
      ASSERT_EQ(e.size(), 1u);
      EXPECT_EQ(e[0].name, "empty.txt");
      EXPECT_EQ(e[0].method, 0);
      EXPECT_EQ(e[0].uncompressed_size, 0u);
      // The 12-byte encryption header is written even when there is nothing behind it to encrypt.
      EXPECT_EQ(e[0].compressed_size, password ? 12u : 0u);
      EXPECT_EQ(e[0].crc, 0u);
    }
  }
}

TEST(ZipWriterFormat, RefusalsLeaveTheArchiveUsable) {
  ScratchDir dir;
  // 259 characters is the longest name the writer accepts. The test adds one character to it, uses
  // it for a folder, where the added "/" makes 260, and finally stores it as it is.
  std::string long_name(259, 'n');
  Bytes a = WriteArchive(Output::kFile, nullptr, dir, [&](ZipWriter* h) {
    EXPECT_EQ(ZipWriterAddMemory(h, "", "x", 1, 4), kZipBadArgument);
    EXPECT_EQ(ZipWriterAddMemory(h, nullptr, "x", 1, 4), kZipBadArgument);
    EXPECT_EQ(ZipWriterAddMemory(h, "m", nullptr, 1, 4), kZipBadArgument);
    EXPECT_EQ(ZipWriterAddMemory(h, "m", "x", 0, 4), kZipBadArgument);
    EXPECT_EQ(ZipWriterAdd(h, "m", "x", 1, 5, 4), kZipBadArgument);
    EXPECT_EQ(ZipWriterAddFile(h, "f", dir.Path("missing").c_str(), 4), kZipOpenFailed);
    EXPECT_EQ(ZipWriterAddFile(h, "f", dir.path().c_str(), 4), kZipOpenFailed);  // a folder
    EXPECT_EQ(ZipWriterAddMemory(h, (long_name + "x").c_str(), "x", 1, 4), kZipBadArgument);
    EXPECT_EQ(ZipWriterAddFolder(h, long_name.c_str()), kZipBadArgument);  // no room for the "/"
    // The result of the last refusal can still be read here; the successful add at the end of this
    // block must replace it with kZipOk.
    EXPECT_EQ(LastWriterResult.load(), kZipBadArgument);
    // A failed compression writes its local header but is not listed, and
    // does not stop the writer.
    EXPECT_EQ(ZipWriterAddMemory(h, "level0", "abc", 3, 0), kZipWriteFailed);
    EXPECT_EQ(ZipWriterAddMemory(h, "level9", "abc", 3, 9), kZipWriteFailed);
    EXPECT_EQ(ZipWriterAddMemory(h, long_name.c_str(), "abc", 3, 4), kZipOk);
    EXPECT_EQ(LastWriterResult.load(), kZipOk);
  });
  // The parser reaches entries through the directory, so the one entry found proves that none of
  // the refused or failed adds was listed.
  auto e = ParseArchive(a);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].name, long_name);
  std::string archive = dir.Path("check.zip"), output;
  WriteFile(archive, a);
  EXPECT_EQ(RunCommand("unzip -t " + archive, &output), 0) << output;
}

TEST(ZipWriterFormat, HandleAndCreationErrors) {
  ScratchDir dir;
  EXPECT_EQ(ZipWriterAddMemory(nullptr, "a", "x", 1, 4), kZipBadArgument);
  EXPECT_EQ(WriterClose(nullptr), kZipBadArgument);
  // The parent folder does not exist and the writer does not create it, so opening the output
  // fails.
  EXPECT_EQ(WriterCreate(dir.Path("no/such/folder.zip").c_str(), 0, nullptr, kZipDataFile), nullptr);
  EXPECT_EQ(LastWriterResult.load(), kZipOpenFailed);
  // Memory output with a capacity of 0 is reported as full memory, whereas an output kind that is
  // neither file nor memory is a bad argument.
  EXPECT_EQ(WriterCreate(nullptr, 0, nullptr, kZipDataMemory), nullptr);
  EXPECT_EQ(LastWriterResult.load(), kZipMemoryFull);
  EXPECT_EQ(WriterCreate(nullptr, 100, nullptr, kZipDataFolder), nullptr);
  EXPECT_EQ(LastWriterResult.load(), kZipBadArgument);

  ZipWriter* file_writer = WriterCreate(dir.Path("w.zip").c_str(), 0, "", kZipDataFile);
  ASSERT_NE(file_writer, nullptr);
  const uint8_t* start;
  uint32_t length;
  // Asking a file writer for its memory is an error of that call alone: the writer can still be
  // closed successfully.
  EXPECT_EQ(WriterMemory(file_writer, &start, &length), kZipNotInMemory);
  EXPECT_EQ(WriterClose(file_writer), kZipOk);

  EXPECT_EQ(ZipWriterAddFolder(nullptr, "d"), kZipBadArgument);
  EXPECT_EQ(WriterMemory(nullptr, &start, &length), kZipBadArgument);
  EXPECT_EQ(WriterClose(nullptr), kZipBadArgument);
}

// The deflate option bits: fast for levels 1 and 2, maximum for level 8.
TEST(ZipWriterFormat, CompressionOptionBitsFollowTheLevel) {
  // Indexed by level, so the first element is just a filler. Entry number level - 1 in the archive
  // belongs to each level.
  const uint16_t kExpected[9] = {0, 4, 4, 0, 0, 0, 0, 0, 2};
  ScratchDir dir;
  Bytes data = SampleData(3000, 5);
  Bytes a = WriteArchive(Output::kMemory, nullptr, dir, [&](ZipWriter* h) {
    // All eight adds use the same name; the writer accepts duplicates and lists each one.
    for (int level = 1; level <= 8; level++)
      EXPECT_EQ(ZipWriterAddMemory(h, "e.txt", data.data(), static_cast<uint32_t>(data.size()), level), kZipOk);
  });
  auto e = ParseArchive(a);
  ASSERT_EQ(e.size(), 8u);
  for (int level = 1; level <= 8; level++) {
    EXPECT_EQ(e[level - 1].central_flags, kExpected[level]) << "level " << level;
    EXPECT_EQ(e[level - 1].local_flags, kExpected[level]) << "level " << level;
  }
}

TEST(ZipWriterFormat, EmptyPasswordMeansNoEncryption) {
  ScratchDir dir;
  // The empty string goes to the writer as it is, unlike the null pointer other tests pass, and
  // must have the same effect.
  Bytes a = WriteArchive(Output::kFile, "", dir, [](ZipWriter* h) {
    EXPECT_EQ(ZipWriterAddMemory(h, "a", "abc", 3, 4), kZipOk);
  });
  auto e = ParseArchive(a);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].central_flags, 0);
}

TEST(ZipWriterFormat, MemoryOutputNeverUsesItsLastByte) {
  // One entry "a.txt" of "abc" takes 57 bytes.
  for (uint32_t capacity : {57u, 58u}) {
    // The 57 bytes are 30 + 5 + 17 + 5, as in the exact archive above. A capacity of 57 would hold
    // them exactly and is still refused; 58 is enough.
    ZipWriter* h = WriterCreate(nullptr, capacity, nullptr, kZipDataMemory);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ZipWriterAddMemory(h, "a.txt", "abc", 3, 4), capacity == 57 ? kZipMemoryFull : kZipOk);
    WriterClose(h);
  }
}

TEST(ZipWriterFormat, FullMemoryStopsTheWriter) {
  // The first entry takes 57 of the 100 bytes and leaves 43, too few for the second one of the
  // same size. From then on the writer is stopped, and even a shorter name is answered with
  // kZipWriterFailed.
  ZipWriter* h = WriterCreate(nullptr, 100, nullptr, kZipDataMemory);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ZipWriterAddMemory(h, "a.txt", "abc", 3, 4), kZipOk);
  EXPECT_EQ(ZipWriterAddMemory(h, "b.txt", "abc", 3, 4), kZipMemoryFull);
  EXPECT_EQ(ZipWriterAddMemory(h, "c", "abc", 3, 4), kZipWriterFailed);
  const uint8_t* start = nullptr;
  uint32_t length = 0;
  // The directory for the first entry needs 60 + 22 = 82 bytes. The call fails but still hands out
  // the start of the memory.
  EXPECT_EQ(WriterMemory(h, &start, &length), kZipWriteFailed);  // the directory did not fit
  EXPECT_NE(start, nullptr);
  // The earlier failure takes precedence: the answer is still kZipWriterFailed, not
  // kZipDirectoryWritten.
  EXPECT_EQ(ZipWriterAddMemory(h, "d", "abc", 3, 4), kZipWriterFailed);
  EXPECT_EQ(WriterClose(h), kZipOk);
}

TEST(ZipWriterFormat, DataBeyondTheMemoryStopsTheWriter) {
  Bytes data = SampleData(5000, 5);
  ZipWriter* h = WriterCreate(nullptr, 1000, nullptr, kZipDataMemory);
  ASSERT_NE(h, nullptr);
  // The .zip name makes the writer store the data, so 5000 bytes must exceed the 1000 available
  // whatever the compression would achieve. Here the space runs out within the data.
  EXPECT_EQ(ZipWriterAddMemory(h, "big.zip", data.data(), 5000, 1), kZipMemoryFull);  // stored
  EXPECT_EQ(ZipWriterAddMemory(h, "small", "abc", 3, 1), kZipWriterFailed);
  EXPECT_EQ(WriterClose(h), kZipOk);  // the bare end record still fits
}

TEST(ZipWriterFormat, FullDiskStopsTheWriter) {
  // This Linux device opens normally but fails each write as if the disk were full, so creation
  // succeeds and the error appears in the add. Closing reports it as well, unlike the memory
  // cases, where the end record can still fit.
  ZipWriter* h = WriterCreate("/dev/full", 0, nullptr, kZipDataFile);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ZipWriterAddMemory(h, "a", "abc", 3, 4), kZipWriteFailed);
  EXPECT_EQ(ZipWriterAddMemory(h, "b", "abc", 3, 4), kZipWriterFailed);
  EXPECT_EQ(WriterClose(h), kZipWriteFailed);
}

TEST(ZipWriterFormat, NothingIsAddedAfterTheDirectory) {
  ZipWriter* h = WriterCreate(nullptr, 1000, nullptr, kZipDataMemory);
  ASSERT_NE(h, nullptr);
  const uint8_t* start;
  uint32_t length;
  // Asking for the memory writes the directory and thereby finishes the archive, so the add that
  // follows is refused. The second request returns the same 22 bytes and does not append another
  // end record.
  EXPECT_EQ(WriterMemory(h, &start, &length), kZipOk);
  EXPECT_EQ(length, 22u);  // the end record alone
  EXPECT_EQ(ZipWriterAddMemory(h, "a", "abc", 3, 4), kZipDirectoryWritten);
  EXPECT_EQ(WriterMemory(h, &start, &length), kZipOk);
  EXPECT_EQ(length, 22u);
  EXPECT_EQ(WriterClose(h), kZipOk);
}

TEST(ZipWriterFormat, PipeInputIsReadToItsEnd) {
  ScratchDir dir;
  std::string pipe_path = dir.Path("input.pipe");
  ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
  Bytes data = SampleData(300000, 4);
  // The feeding thread must exist before the add, since opening a FIFO waits for the other side.
  // 300000 bytes are more than a Linux pipe holds by default, so they arrive in several pieces and
  // the size is not known in advance.
  std::thread feed([&] { WriteFile(pipe_path, data); });
  Bytes a = WriteArchive(Output::kFile, nullptr, dir, [&](ZipWriter* h) {
    EXPECT_EQ(ZipWriterAddFile(h, "piped", pipe_path.c_str(), 4), kZipOk);
  });
  feed.join();
  auto e = ParseArchive(a);
  ASSERT_EQ(e.size(), 1u);
  // A pipe is not a regular file, so the entry gets the same attributes as one added from memory.
  EXPECT_EQ(e[0].external_attributes, 0x80000000u);
  EXPECT_EQ(e[0].uncompressed_size, data.size());
  EXPECT_EQ(e[0].crc, crc32(0, data.data(), static_cast<uInt>(data.size())));
  // What matters here is the output: it is a regular file, so the local header can be completed in
  // place although the input was a pipe.
  EXPECT_EQ(e[0].local_crc, e[0].crc);  // the header was rewritten
}

TEST(ZipWriterFormat, InputLongerThanItsSizeIsRefused) {
  ScratchDir dir;
  // A regular file that reports size 0 and yet has content.
  Bytes a = WriteArchive(Output::kFile, nullptr, dir, [](ZipWriter* h) {
    EXPECT_EQ(ZipWriterAddFile(h, "status", "/proc/self/status", 4), kZipSizeMismatch);
    // The second name takes the stored path and the first the compressed one; both must notice the
    // extra content. A mismatch drops the entry but does not stop the writer, so "after" is the
    // one entry listed.
    EXPECT_EQ(ZipWriterAddFile(h, "status.zip", "/proc/self/status", 4), kZipSizeMismatch);
    EXPECT_EQ(ZipWriterAddMemory(h, "after", "abc", 3, 4), kZipOk);
  });
  auto e = ParseArchive(a);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].name, "after");
}

TEST(ZipWriterFormat, InputsBeyondFourGigabytesAreRefused) {
  ScratchDir dir;
  std::string huge = dir.Path("huge.bin");
  // The first size is the largest 32-bit value, which the zip format reserves as its ZIP64 marker.
  // The second needs 33 bits and would turn into 0 if cut to 32, so it must be refused before any
  // such conversion.
  for (off_t size : {off_t{0xFFFFFFFF}, off_t{0x100000000}}) {
    int fd = open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);  // sparse: no disk space taken
    close(fd);
    Bytes a = WriteArchive(Output::kMemory, nullptr, dir, [&](ZipWriter* h) {
      EXPECT_EQ(ZipWriterAddFile(h, "huge", huge.c_str(), 1), kZipBadArgument);
      // The refusal happens without harm to the writer, and the small entry is the single one
      // listed.
      EXPECT_EQ(ZipWriterAddMemory(h, "small", "abc", 3, 1), kZipOk);
    });
    EXPECT_EQ(ParseArchive(a).size(), 1u);
  }
}

TEST(ZipWriterFormat, AtMost65535Entries) {
  ScratchDir dir;
  Bytes a = WriteArchive(Output::kMemory, nullptr, dir, [](ZipWriter* h) {
    // The end record counts entries in 16 bits, so 65535 is the highest number it can state.
    // ASSERT_EQ leaves the lambda at the first failure, which avoids thousands of repeated
    // messages.
    for (int i = 0; i < 65535; i++) {
      ASSERT_EQ(ZipWriterAddFolder(h, std::to_string(i).c_str()), kZipOk) << i;
    }
    EXPECT_EQ(ZipWriterAddFolder(h, "one-too-many"), kZipBadArgument);
  });
  auto e = ParseArchive(a);
  ASSERT_EQ(e.size(), 65535u);
  // Numbering starts at 0, so the last accepted folder is 65534; the refused one has left no entry
  // behind it.
  EXPECT_EQ(e.back().name, "65534/");
}

}  // namespace
