/*
 * Runs the buffered and in-memory readers and writers and the C-style file calls against real
 * files in a temporary directory. Fixtures packed by Python give the readers bytes that the tested
 * code did not produce itself. Hooks in the platform layer log the sizes of writes and inject
 * failures, so the tests can see when a buffer is flushed and how a system error becomes a status.
 * That log and those failures are shared state, reset around each test by the fixture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "runtime/core/ErrorCodes.h"
#include "runtime/core/FileApi.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/core/Memory.h"

namespace korvex {
namespace {
using platform::HANDLE;
using platform::INVALID_HANDLE_VALUE;

// Runs a Python one-liner and returns what it prints. The script is placed between double quotes
// in a shell command, so it must use single quotes itself. If the pipe can't be opened the result
// is empty, and the exit status is not looked at.
std::string run_python(const std::string& script) {
  FILE* pipe = popen(("python3 -c \"" + script + "\"").c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t got;
  while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  if (pipe) pclose(pipe);
  return out;
}

// Turns pairs of hex digits into bytes, stopping at a newline or before an unpaired last digit:
// "12ab\n" gives 0x12, 0xAB. Text with other characters makes std::stoi throw or stop early.
std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
    bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The typed record both byte orders are written with: a byte, a word, a
// dword, a long, three words, two dwords (25 bytes).
struct Record {
  uint8_t b;
  uint16_t w;
  uint32_t d;
  uint32_t l;
  uint16_t words[3];
  uint32_t dwords[2];
};
// The long is the -2 that the script packs, seen as unsigned. The multi-byte values differ from
// their byte-swapped forms, so reading in the wrong order can't pass.
constexpr Record kExpected = {0x12, 0x3456, 0x789ABCDE, 0xFFFFFFFE, {1, 0x8002, 3}, {0xDEADBEEF, 5}};
// 1 + 2 + 4 + 4 + 6 + 8 bytes. The struct in memory is larger because of padding, which is why the
// fields are read one at a time.
constexpr uint32_t kRecordBytes = 25;

// Python's struct writes the fixtures: "<" and ">" forms, one per line.
const std::pair<std::string, std::string>& python_records() {
  // A function-local static, so Python is started once per process however many tests ask for the
  // records.
  static const auto records = [] {
    // The "<" and ">" prefixes also switch off Python's alignment padding, which keeps the packed
    // form at 25 bytes.
    const std::string out = run_python(
        "import struct; [print(struct.pack(o + 'BHIi3H2I', 0x12, 0x3456, 0x789ABCDE, -2, 1, 0x8002, 3, "
        "0xDEADBEEF, 5).hex()) for o in '<>']");
    // The first line is little-endian, the second big-endian. With no output at all, nl is npos
    // and nl + 1 wraps to 0, so both halves come out empty and the size checks in the test stop
    // it.
    const size_t nl = out.find('\n');
    return std::make_pair(from_hex(out.substr(0, nl)), from_hex(out.substr(nl + 1)));
  }();
  return records;
}

// Reads the record in the given byte order; returns the first nonzero status
// and fills what it read.
uint32_t read_record(CInputFile& f, bool big_endian, Record& r, int& fields) {
  // Goes up after each field that was read whole, so on an error it tells expect_record how many
  // fields hold data.
  fields = 0;
  uint32_t s;
  if ((s = f.ReadByte(&r.b))) return s;
  ++fields;
  if ((s = big_endian ? f.ReadWordBE(&r.w) : f.ReadWord(&r.w))) return s;
  ++fields;
  if ((s = big_endian ? f.ReadDwordBE(&r.d) : f.ReadDword(&r.d))) return s;
  ++fields;
  if ((s = big_endian ? f.ReadLongBE(&r.l) : f.ReadLong(&r.l))) return s;
  ++fields;
  if ((s = big_endian ? f.ReadWordsBE(r.words, 3) : f.ReadWords(r.words, 3))) return s;
  ++fields;
  // The little-endian side goes through ReadLongs, which gives the array form of the long reader a
  // run as well.
  if ((s = big_endian ? f.ReadDwordsBE(r.dwords, 2) : f.ReadLongs(r.dwords, 2))) return s;
  ++fields;
  return 0;
}

// Compares just the leading fields that were read; the later ones still hold the zeros the caller
// started with. The byte counts 6 and 8 cover three words and two dwords.
void expect_record(const Record& r, int fields) {
  if (fields > 0) {
    EXPECT_EQ(r.b, kExpected.b);
  }
  if (fields > 1) {
    EXPECT_EQ(r.w, kExpected.w);
  }
  if (fields > 2) {
    EXPECT_EQ(r.d, kExpected.d);
  }
  if (fields > 3) {
    EXPECT_EQ(r.l, kExpected.l);
  }
  if (fields > 4) {
    EXPECT_EQ(memcmp(r.words, kExpected.words, 6), 0);
  }
  if (fields > 5) {
    EXPECT_EQ(memcmp(r.dwords, kExpected.dwords, 8), 0);
  }
}

// Gives each test its own directory and clean file hooks. The locals of a test are destroyed
// before TearDown runs, so the open-handle count is taken after their destructors, and a handle a
// test forgets to close fails that test.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into its argument, so this has to be a writable array and not
    // a string literal.
    char pattern[] = "/tmp/korvex_files_XXXXXX";
    dir_ = mkdtemp(pattern);
    platform::ResetFileHooks();
  }
  void TearDown() override {
    platform::ResetFileHooks();
    EXPECT_EQ(platform::OpenFileCount(), 0);
    std::system(("rm -rf " + dir_).c_str());
  }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string p = dir_ + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when its path is returned. An existing file of that name is replaced.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Reads a whole file; one that can't be opened gives an empty string, not an error.
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

// Cuts the 25-byte record at each possible length, 0 to 25, and expects the same status and field
// count from both reader classes. This covers a file ending between fields as well as in the
// middle of one.
TEST_F(FilesTest, PythonRecordsReadThroughBothClassesAndEveryPrefix) {
  const auto& [le, be] = python_records();
  ASSERT_EQ(le.size(), kRecordBytes);
  ASSERT_EQ(be.size(), kRecordBytes);
  for (int big = 0; big < 2; ++big) {
    const std::string& bytes = big ? be : le;
    for (uint32_t n = 0; n <= kRecordBytes; ++n) {
      SCOPED_TRACE(testing::Message() << (big ? "big" : "little") << "-endian prefix " << n);
      const std::string path = write("r.bin", bytes.substr(0, n));
      // Fields that fit whole in the prefix read; the next one ends the file.
      const uint32_t ends[] = {1, 3, 7, 11, 17, 25};
      // The ends are running totals of the field sizes. With n = 10, the ends 1, 3 and 7 fit and
      // 11 does not, so three fields are whole and the fourth reports the end of the file.
      int whole = 0;
      while (whole < 6 && ends[whole] <= n) ++whole;
      const uint32_t expected_status = whole == 6 ? 0u : uint32_t(ErrEndOfFile);

      CInputBufFile buffered;
      ASSERT_EQ(buffered.OpenA(path.c_str()), 0u);
      EXPECT_EQ(buffered.GetSize(), n);
      Record r{};
      int fields;
      EXPECT_EQ(read_record(buffered, big, r, fields), expected_status);
      EXPECT_EQ(fields, whole);
      expect_record(r, fields);

      CInputMemFile memory;
      // The reader is given length n although the string goes on after it, so reading past the
      // stated length would show up as too many fields.
      memory.Open(bytes.data(), n);
      Record m{};
      EXPECT_EQ(read_record(memory, big, m, fields), expected_status);
      EXPECT_EQ(fields, whole);
      expect_record(m, fields);

      // The C API: the whole record or the end of the file.
      HANDLE h = FileOpenA(path.c_str(), 0);
      char raw[kRecordBytes];
      EXPECT_EQ(FileRead(h, raw, kRecordBytes), n == kRecordBytes ? 0u : uint32_t(ErrEndOfFile));
      FileClose(h);
    }
  }
}

// A failed single-value read leaves its output as it was. Array reads differ: they may already
// have stored part of the data, as the last dword case shows.
TEST_F(FilesTest, TypedReadsLeaveTheirOutputOnFailure) {
  const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  CInputMemFile f;
  f.Open(bytes, 5);
  uint32_t d = 0;
  // The same four bytes, 12 34 56 78, read as 0x12345678 high byte first and as 0x78563412 low
  // byte first.
  EXPECT_EQ(f.ReadDwordBE(&d), 0u);
  EXPECT_EQ(d, 0x12345678u);
  f.Seek(0, 0);
  EXPECT_EQ(f.ReadDword(&d), 0u);
  EXPECT_EQ(d, 0x78563412u);
  uint16_t w = 7;
  EXPECT_EQ(f.ReadWord(&w), uint32_t(ErrEndOfFile));  // one byte left
  EXPECT_EQ(w, 7);
  f.Seek(0, 0);
  uint16_t words[2] = {1, 2};
  // Counts that can't be turned into a 32-bit byte length are refused before anything is read.
  // 0x40000000 dwords are 2^32 bytes, which would wrap to 0 and look like a successful empty read.
  // The position stays at 0.
  EXPECT_EQ(f.ReadWordsBE(words, -1), uint32_t(ErrRead));
  EXPECT_EQ(f.ReadDwords(&d, 0x40000000), uint32_t(ErrRead));  // 2^32 bytes
  EXPECT_EQ(f.Tell(), 0u);
  uint32_t three[2] = {0, 0};
  // Eight bytes are wanted and five are there. They are consumed, so the position ends at 5, but
  // the byte swap is skipped.
  EXPECT_EQ(f.ReadDwordsBE(three, 2), uint32_t(ErrEndOfFile));
  EXPECT_EQ(three[0], 0x78563412u);  // unswapped after a failure
  EXPECT_EQ(f.Tell(), 5u);
  uint8_t b;
  EXPECT_EQ(f.ReadByte(&b), uint32_t(ErrEndOfFile));
}

TEST_F(FilesTest, BufferedReaderExamples) {
  std::string big(40000, '\0');
  // Multiplying by 7 makes neighbouring bytes differ and repeats after 256, so a read from a
  // slightly wrong offset fails the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
  const std::string path = write("big", big);

  CInputBufFile three;
  ASSERT_EQ(three.OpenA(write("three", "abc").c_str()), 0u);
  char out[40000];
  uint32_t count = 99;
  // A short read reports both the error and how much arrived, replacing the 99 in count.
  EXPECT_EQ(three.Read(out, 5, &count), uint32_t(ErrEndOfFile));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::string(out, 3), "abc");

  // A range: size 50, reads stop after it, seeks are relative and clamped.
  CInputBufFile range;
  ASSERT_EQ(range.OpenRangeA(path.c_str(), 100, 50), 0u);
  EXPECT_EQ(range.GetSize(), 50u);
  EXPECT_EQ(range.Tell(), 0u);
  EXPECT_EQ(range.Read(out, 60, &count), uint32_t(ErrEndOfFile));
  EXPECT_EQ(count, 50u);
  EXPECT_EQ(memcmp(out, big.data() + 100, 50), 0);
  // Positions count from the start of the range: 10 past the end clamps to 50, and 5 before the
  // start clamps to 0. Position 20 is therefore byte 120 of the file.
  EXPECT_EQ(range.Seek(10, 2), 50u);
  EXPECT_EQ(range.Seek(-5, 0), 0u);
  EXPECT_EQ(range.Seek(20, 0), 20u);
  uint8_t b;
  EXPECT_EQ(range.ReadByte(&b), 0u);
  EXPECT_EQ(b, uint8_t(big[120]));

  // Length 0: reads run to the end of the file, seeks land on the start.
  CInputBufFile open_ended;
  ASSERT_EQ(open_ended.OpenRangeA(path.c_str(), 39990, 0), 0u);
  // The file has 40000 bytes, so 10 remain from offset 39990.
  EXPECT_EQ(open_ended.Read(out, 20, &count), uint32_t(ErrEndOfFile));
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(open_ended.Seek(5, 0), 0u);

  // Seeking back within what the buffer delivered stays in the buffer.
  CInputBufFile f;
  ASSERT_EQ(f.OpenA(path.c_str()), 0u);
  ASSERT_EQ(f.ReadExact(out, 20), 0u);
  // left is the number of buffered bytes not yet handed out. Stepping back 10 adds 10 to it
  // without touching the file.
  EXPECT_EQ(f.left, kInputBufferBytes - 20);
  EXPECT_EQ(f.Seek(-10, 1), 10u);
  EXPECT_EQ(f.left, kInputBufferBytes - 10);
  // 10 - 30 lies before the start, so the position clamps to 0 and the buffer is dropped; the next
  // read has to fill it again.
  EXPECT_EQ(f.Seek(-30, 1), 0u);  // further back: from the file
  EXPECT_EQ(f.left, 0u);
  // Large reads go past the buffer in whole chunks and stay exact.
  ASSERT_EQ(f.ReadExact(out, 3), 0u);
  // The 3-byte read before it leaves a partly used buffer, so this one has to join the buffered
  // rest with data that is read directly, without a gap or a repeat.
  ASSERT_EQ(f.ReadExact(out + 3, 39000), 0u);
  EXPECT_EQ(memcmp(out, big.data(), 39003), 0);
  EXPECT_EQ(f.Tell(), 39003u);
  EXPECT_EQ(f.Seek(-3, 2), 39997u);
  void* tail = f.ReadAlloc(3);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(memcmp(tail, big.data() + 39997, 3), 0);
  // The block from ReadAlloc goes back through the reader that made it, since the memory reader
  // returns a pointer into its own data instead.
  f.FreeAlloc(tail);
  EXPECT_EQ(f.ReadAlloc(1), nullptr);

  // Detach hands the handle back at the reader's position.
  f.Seek(100, 0);
  f.ReadByte(&b);
  // The reader fetches ahead of its caller, so the file's own position may be past 101. Detach has
  // to move it back for the next user of the handle, and afterwards the reader owns none.
  HANDLE h = f.Detach();
  EXPECT_EQ(FileTell(h), 101u);
  EXPECT_EQ(f.Detach(), INVALID_HANDLE_VALUE);
  FileClose(h);

  // A reader attached to a handle takes its size; no buffer gives 0x40000009.
  h = FileOpenA(path.c_str(), 0);
  CInputBufFile attached;
  EXPECT_EQ(attached.Attach(h), 0u);
  EXPECT_EQ(attached.GetSize(), 40000u);
  EXPECT_EQ(attached.GetFileNameA(), nullptr);
  CInputBufFile unbuffered;
  // Setting the field directly skips the buffer that Attach would set up, so the read has nothing
  // to work with and fails.
  unbuffered.handle = h;
  EXPECT_EQ(unbuffered.ReadExact(out, 1), uint32_t(ErrStream));
  FileClose(attached.Detach());

  CInputBufFile missing;
  EXPECT_EQ(missing.OpenA((dir_ + "/none").c_str()), uint32_t(ErrCannotOpen));
  EXPECT_EQ(missing.handle, INVALID_HANDLE_VALUE);
}

TEST_F(FilesTest, MemoryReaderExamples) {
  CInputMemFile f;
  // The reader makes its own 10-byte block, which the test fills directly.
  ASSERT_EQ(f.Alloc(10), 0u);
  memcpy(f.block, "0123456789", 10);
  EXPECT_EQ(f.Seek(-3, 2), 7u);
  // Out-of-range targets clamp to the ends: 7 + 100 becomes 10, and 10 - 100 becomes 0.
  EXPECT_EQ(f.Seek(100, 1), 10u);
  EXPECT_EQ(f.Seek(-100, 1), 0u);
  EXPECT_EQ(f.Seek(4, 9), 0u);  // other origins leave it
  void* view = f.ReadAlloc(4);
  // ReadAlloc copies nothing here. The view points into the block, so it must not outlive it.
  EXPECT_EQ(view, f.block);
  EXPECT_EQ(f.Tell(), 4u);
  // Six bytes are left, so a request for seven is refused whole.
  EXPECT_EQ(f.ReadAlloc(7), nullptr);
  EXPECT_EQ(f.GetSize(), 10u);
  EXPECT_EQ(f.AttachHandle(nullptr), 0u);
  EXPECT_EQ(f.Detach(), INVALID_HANDLE_VALUE);

  CInputFile* made = CInputMemFile::New();
  ASSERT_NE(made, nullptr);
  // An object from New is ended with Delete through the base class and is not to be used
  // afterwards.
  made->Delete();
}

TEST_F(FilesTest, BufferedWritesReachTheSeamInWholeBuffers) {
  const std::string path = dir_ + "/out";
  std::string data(10000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 13);
  {
    COutputBufFile f;
    ASSERT_EQ(f.CreateA(path.c_str(), 4096), 0u);
    EXPECT_EQ(f.Write(data.data(), 10000), 0u);
    // 10000 bytes are two full buffers of 4096 and a rest of 1808. The rest stays in memory, yet
    // GetSize and Tell already count it.
    ASSERT_EQ(platform::WriteLogSize(), 2);
    EXPECT_EQ(platform::WriteLogEntry(0), 4096u);
    EXPECT_EQ(platform::WriteLogEntry(1), 4096u);
    EXPECT_EQ(f.buffered, 1808u);
    EXPECT_EQ(f.GetSize(), 10000u);
    EXPECT_EQ(f.Tell(), 10000u);

    // Inside the file, writes go straight to it; at the end, through the buffer again.
    EXPECT_EQ(f.Seek(0, 0), 0u);
    EXPECT_EQ(f.buffer_mode, 0);
    EXPECT_EQ(platform::WriteLogEntry(2), 1808u);  // flushed first
    const uint32_t head = 0xA1B2C3D4;
    EXPECT_EQ(f.WriteDwordBE(&head), 0u);
    EXPECT_EQ(platform::WriteLogEntry(3), 4u);
    // 5 past the end clamps to 10000. Being at the end is what turns buffering back on.
    EXPECT_EQ(f.Seek(5, 2), 10000u);
    EXPECT_EQ(f.buffer_mode, 1);
    const uint16_t tail = 0x0102;
    EXPECT_EQ(f.WriteWord(&tail), 0u);
    // Still four entries: the two bytes wait in the buffer until the writer is destroyed.
    EXPECT_EQ(platform::WriteLogSize(), 4);
    const std::string w = path + "\xC3\xA9";  // no such file
    EXPECT_STREQ(f.GetFileNameA(), path.c_str());
    EXPECT_EQ(std::u16string(f.GetFileNameW()).size(), path.size());
  }  // the destructor writes the last bytes
  std::string expected = data;
  // The big-endian dword overwrote the first four bytes with its high byte first, while the word
  // 0x0102 was appended low byte first.
  expected.replace(0, 4, "\xA1\xB2\xC3\xD4");
  expected += "\x02\x01";
  EXPECT_EQ(slurp(path), expected);

  // Buffer size 0 writes straight through.
  COutputBufFile direct;
  ASSERT_EQ(direct.CreateW(std::u16string(path.begin(), path.end()).c_str(), 0), 0u);
  // Clears the write log, so the entries counted below come from this writer.
  platform::ResetFileHooks();
  EXPECT_EQ(direct.Write("abc", 3), 0u);
  EXPECT_EQ(direct.Write("de", 2), 0u);
  ASSERT_EQ(platform::WriteLogSize(), 2);
  EXPECT_EQ(platform::WriteLogEntry(1), 2u);
  // A name from the wide path: the ANSI text, then the wide name after it.
  const char* ansi = direct.GetFileNameA();
  EXPECT_STREQ(ansi, path.c_str());
  // The wide copy starts right behind the narrow terminator, which may be an odd address, so it is
  // compared as bytes. The length includes the terminator, at two bytes a unit.
  const char16_t* after = reinterpret_cast<const char16_t*>(ansi + path.size() + 1);
  EXPECT_EQ(memcmp(after, direct.wide_name, (path.size() + 1) * 2), 0);
  EXPECT_EQ(direct.Seek(0, 0), 0u);
  EXPECT_EQ(direct.buffer_mode, 0);
  EXPECT_EQ(direct.Seek(0, 2), 5u);
  EXPECT_EQ(direct.buffer_mode, 0);  // no buffer to go back to

  COutputBufFile refused;
  EXPECT_EQ(refused.CreateA((dir_ + "/no/such").c_str(), 16), uint32_t(ErrCannotCreate));
}

// Each row arms one failure in the platform layer and checks the status it is turned into. An
// error of 0 with a partial count of 2 is a call that succeeds but moves two of the four bytes: a
// short read means end of file, a short write means a full disk.
TEST_F(FilesTest, ErrorsFromTheSeam) {
  const std::string path = write("e", "0123456789");
  // Mode 2 opens for reading and writing, as the same handle serves both kinds of row.
  HANDLE h = FileOpenA(path.c_str(), 2);
  char buf[16];
  struct Case {
    platform::FileCall call;
    platform::DWORD error, partial;
    uint32_t status;
  };
  const Case cases[] = {
      {platform::FileCall::kRead, platform::ERROR_HANDLE_EOF, 0xFFFFFFFF, ErrEndOfFile},
      {platform::FileCall::kRead, platform::ERROR_READ_FAULT, 0xFFFFFFFF, ErrRead},
      {platform::FileCall::kRead, 0, 2, ErrEndOfFile},
      {platform::FileCall::kWrite, platform::ERROR_DISK_FULL, 0xFFFFFFFF, ErrDiskFull},
      {platform::FileCall::kWrite, platform::ERROR_WRITE_FAULT, 0xFFFFFFFF, ErrWrite},
      {platform::FileCall::kWrite, 0, 2, ErrDiskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Starts each row at offset 0, since an earlier one may have moved the position; at the end of
    // the file a read would fail for another reason.
    FileSeek(h, 0);
    platform::SetFileFailure(c.call, 1, c.error, c.partial);
    if (c.call == platform::FileCall::kRead) EXPECT_EQ(FileRead(h, buf, 4), c.status);
    else EXPECT_EQ(FileWrite(h, "abcd", 4), c.status);
  }
  platform::SetFileFailure(platform::FileCall::kRead, 1, platform::ERROR_READ_FAULT);
  EXPECT_EQ(FileReadSome(h, buf, 4), -1);
  // The class reports a failed flush and keeps its bytes.
  COutputBufFile out;
  out.Attach(h, 8);
  // Three bytes fit in the 8-byte buffer, so nothing reaches the file until Flush.
  EXPECT_EQ(out.Write("xyz", 3), 0u);
  platform::SetFileFailure(platform::FileCall::kWrite, 1, platform::ERROR_DISK_FULL);
  EXPECT_EQ(out.Flush(), uint32_t(ErrDiskFull));
  EXPECT_EQ(out.buffered, 3u);
  // The failure was armed for one call. The kept bytes go out on this second try, so a caller can
  // flush again after making room.
  EXPECT_EQ(out.Flush(), 0u);
  FileClose(h);
}

// Checks for each mode word whether a second reader gets in and whether the handle can write. For
// example, mode 1 writes and shuts readers out, while mode 2 writes and lets them in.
TEST_F(FilesTest, ShareModesOfTheModeWord) {
  const std::string path = write("s", "data");
  struct Case {
    uint32_t mode;
    bool second_reader_opens, can_write;
  };
  const Case cases[] = {
      {0, true, false}, {0x40, true, false}, {0x12, false, false}, {0x20, false, false},
      {1, false, true}, {2, true, true},     {0x41, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    HANDLE h = FileOpenA(path.c_str(), c.mode);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 0x40 shares with readers and writers, so whether this open succeeds depends on what the
    // first handle allows.
    HANDLE other = FileOpenA(path.c_str(), 0x40);
    EXPECT_EQ(other != INVALID_HANDLE_VALUE, c.second_reader_opens);
    if (other != INVALID_HANDLE_VALUE) FileClose(other);
    EXPECT_EQ(FileWrite(h, "d", 1) == 0, c.can_write);
    FileClose(h);
  }
  // 0x40 lets a writer in beside it.
  HANDLE reader = FileOpenA(path.c_str(), 0x40);
  HANDLE writer = FileOpenA(path.c_str(), 0x42);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  FileClose(writer);
  EXPECT_EQ(FileCreateA(path.c_str()), INVALID_HANDLE_VALUE);  // exclusive
  FileClose(reader);
}

TEST_F(FilesTest, LengthPrefixedBlocksAndSmallCalls) {
  // A 16-bit length 3 with "abc", a 32-bit length 0, then a 32-bit length 9 with two bytes behind
  // it: 2 + 3 + 4 + 4 + 2 = 15. The size is passed because the text holds zero bytes, and the
  // literals are split so that the letters are not taken as hex digits.
  const std::string path = write("p", std::string("\x03\x00" "abc" "\x00\x00\x00\x00" "\x09\x00\x00\x00" "xy", 15));
  HANDLE h = FileOpenA(path.c_str(), 0);
  EXPECT_EQ(FileGetSize(h), 15u);
  char* text = nullptr;
  ASSERT_EQ(FileReadString16(h, &text), 0u);
  // The prefix counts three characters; the block has one more byte for the terminator added on
  // reading.
  EXPECT_EQ(MemSize(text), 4u);
  EXPECT_STREQ(text, "abc");
  FileFreeBlock(text);
  // A value that is neither null nor a real block, so the checks below prove the call stored its
  // result.
  void* block = reinterpret_cast<void*>(1);
  ASSERT_EQ(FileReadBlock32(h, &block), 0u);
  // Length 0 is a valid block of size 0 and not null, which keeps it apart from a failed read.
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(MemSize(block), 0u);
  FileFreeBlock(block);
  EXPECT_EQ(FileTell(h), 9u);
  // A length beyond the bytes left: end of file, no block.
  block = reinterpret_cast<void*>(1);
  EXPECT_EQ(FileReadBlock32(h, &block), uint32_t(ErrEndOfFile));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(FileReadBlock16(h, &block), uint32_t(ErrEndOfFile));  // one byte left for the prefix
  EXPECT_EQ(FileSeekEnd(h, -2), 13u);
  EXPECT_EQ(FileSeekCurrent(h, -1), 12u);
  EXPECT_EQ(FileSeek(h, 2), 2u);
  FileClose(h);

  EXPECT_EQ(FileExistsA(path.c_str()), 1);
  EXPECT_EQ(FileExistsA(dir_.c_str()), 1);
  // Wildcards are accepted, and a pattern that matches nothing counts as missing. A directory
  // counts as existing.
  EXPECT_EQ(FileExistsA((dir_ + "/*.none").c_str()), 0);
  EXPECT_EQ(FileExistsA((dir_ + "/missing").c_str()), 0);
  EXPECT_EQ(FileExistsA(nullptr), 0);
  EXPECT_EQ(FileExistsW(std::u16string(path.begin(), path.end()).c_str()), 1);
  EXPECT_EQ(FileOpenW(u"/no/such/file", 0), INVALID_HANDLE_VALUE);
}

// Covers the growing writer and the one over a fixed buffer. Capacity grows in steps of 512: one
// byte takes 512, 600 bytes take 1024, and 700 still fit.
TEST_F(FilesTest, MemoryWriterExamples) {
  COutputMemFile f;
  ASSERT_EQ(f.Create(512), 0u);
  char data[700];
  for (int i = 0; i < 700; ++i) data[i] = char(i);
  EXPECT_EQ(f.Write(data, 1), 0u);
  EXPECT_EQ(f.capacity, 512u);
  EXPECT_EQ(f.Write(data + 1, 599), 0u);
  EXPECT_EQ(f.capacity, 1024u);
  EXPECT_EQ(f.Write(data + 600, 100), 0u);
  EXPECT_EQ(f.Seek(-100, 2), 600u);
  EXPECT_EQ(f.Seek(50, 9), 600u);
  EXPECT_EQ(f.Seek(5000, 0), 700u);
  // The caller now owns the block, which is cut to the 700 bytes written and not the capacity of
  // 1024. The writer is empty but can be used again.
  void* out = f.DetachBlock();
  EXPECT_EQ(MemSize(out), 700u);
  EXPECT_EQ(memcmp(out, data, 700), 0);
  FreeAndNull(&out);
  EXPECT_EQ(f.GetSize(), 0u);
  EXPECT_EQ(f.Write("z", 1), 0u);  // a new block at offset 0
  EXPECT_EQ(f.Tell(), 1u);
  EXPECT_EQ(f.block[0], 'z');

  char fixed[16];
  COutputMemFile into;
  into.Open(fixed, 16);
  // A borrowed buffer can't grow. A write that doesn't fit is refused whole, leaving the position
  // at 0, while exactly 16 bytes do fit.
  EXPECT_EQ(into.Write(data, 17), uint32_t(ErrMemoryFileFull));
  EXPECT_EQ(into.Tell(), 0u);
  EXPECT_EQ(into.Write(data, 16), 0u);

  COutputMemFile zero_step;
  ASSERT_EQ(zero_step.Create(0), 0u);
  EXPECT_EQ(zero_step.Write(data, 3), 0u);
  // A step of 0 could never grow the block, so 512 is used in its place.
  EXPECT_EQ(zero_step.capacity, 512u);
  zero_step.cursor = zero_step.block + 0xFFFFFFF0u;  // an end past 32 bits
  // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which would seem to fit in the 512 bytes. The
  // writer has to notice the wrap before it copies.
  EXPECT_EQ(zero_step.Write(data, 0x20), uint32_t(ErrNoMemory));
  // Puts the cursor back inside the block before the writer is destroyed.
  zero_step.cursor = zero_step.block;
}

}  // namespace
}  // namespace korvex
