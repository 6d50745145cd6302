/*
 * Runs the Win32-style file calls against real files in a temporary folder and checks results,
 * last-error codes and what is left on disk. The fixture makes a new folder for each test and
 * removes it afterwards, once no handle is left open. Scripted failures and the write log are
 * shared by the process, so they are reset on both sides of a test. The tests go from sharing and
 * opening through searches, attributes and times to replacement files, which stay out of sight
 * until they are committed.
 */
#include "platform/files/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/Folders.h"

namespace platform {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/files_test_XXXXXX";
    dir_ = mkdtemp(pattern);
    ResetFileHooks();
  }
  void TearDown() override {
    ResetFileHooks();
    // A handle that a test forgot to close fails that test here.
    EXPECT_EQ(OpenFileCount(), 0);
    std::system(("rm -rf " + dir_).c_str());
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the test opens it.
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string dir_;
};

TEST_F(FilesTest, ShareModesAmongThisProcesssHandles) {
  write("f", "data");
  const std::string f = path("f");
  struct Case {
    DWORD access1, share1, access2, share2;
    bool opens;
  };
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  // Two opens coexist only if each one's access is allowed by the other's share mode. With {W, SR,
  // R, SR} the second open does not share the writing that the first already has, so it is
  // refused; adding SW to its share mode lets it in.
  const Case cases[] = {
      {R, SR, R, SR, true},          {R, SR, R, 0, false},       {R, 0, R, SR, false},
      {R, SR, W, SR, false},         {R, SR | SW, W, SR, true},  {W, SR, R, SR, false},
      {W, SR, R, SR | SW, true},     {R | W, SR, R, SR | SW, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/"
                                    << c.share2);
    HANDLE first = CreateFileA(f.c_str(), c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = CreateFileA(f.c_str(), c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens);
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    else EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Both handles are closed before the next case, since one left open would take part in its
    // sharing check.
    CloseHandle(first);
  }
  // A refused create-always truncates nothing.
  HANDLE reader = CreateFileA(f.c_str(), R, SR, nullptr, OPEN_EXISTING, 0, nullptr);
  // This open conflicts with the reader, which does not share writing. The size of 4 read
  // afterwards shows that sharing is checked before the file is emptied.
  EXPECT_EQ(CreateFileA(f.c_str(), R | W, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(reader, nullptr), 4u);
  CloseHandle(reader);
}

TEST_F(FilesTest, DispositionsAndErrors) {
  const std::string f = path("new");
  const DWORD RW = GENERIC_READ | GENERIC_WRITE;
  EXPECT_EQ(CreateFileA(f.c_str(), RW, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing folder on the way gives the same code as a missing file here, whereas
  // CreateDirectoryA answers ERROR_PATH_NOT_FOUND for such a path.
  EXPECT_EQ(CreateFileA(path("no/such").c_str(), RW, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CreateFileA(dir_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  HANDLE h = CreateFileA(f.c_str(), RW, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "abcdef", 6, &n, nullptr));
  EXPECT_EQ(n, 6u);
  // The write left the position at 6, so two back is 4. Seeking 7 back from the end would give -1:
  // it is refused and the position stays at 4, which leaves "ef" to read.
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 4u);
  EXPECT_EQ(SetFilePointer(h, -7, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 4u);
  char buf[8] = {};
  EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(n, 2u);
  EXPECT_STREQ(buf, "ef");
  EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));  // at the end: TRUE, nothing
  EXPECT_EQ(n, 0u);
  CloseHandle(h);
  EXPECT_EQ(CreateFileA(f.c_str(), RW, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

  // Access is enforced per handle.
  h = CreateFileA(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
  h = CreateFileA(f.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // Scripted failures: error 112 moving nothing, a short write, error 38.
  SetFileFailure(FileCall::kWrite, 2, ERROR_DISK_FULL);
  // The count of 2 lets this write through and fails the next one.
  EXPECT_TRUE(WriteFile(h, "12", 2, &n, nullptr));
  EXPECT_FALSE(WriteFile(h, "34", 2, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(n, 0u);
  // Error 0 with a limit of 1 makes a short write: the call succeeds but moves one of the two
  // bytes.
  SetFileFailure(FileCall::kWrite, 1, 0, 1);
  EXPECT_TRUE(WriteFile(h, "56", 2, &n, nullptr));
  EXPECT_EQ(n, 1u);
  // The sizes are 6, 2, 2 and 2. The write refused for lack of access is not logged, while the
  // scripted failure is, and the short write is logged with the 2 bytes asked for.
  ASSERT_EQ(WriteLogSize(), 4);  // every size the seam was given
  EXPECT_EQ(WriteLogEntry(0), 6u);
  EXPECT_EQ(WriteLogEntry(3), 2u);
  CloseHandle(h);
  // A closed handle is no longer known, so closing it again fails.
  EXPECT_FALSE(CloseHandle(h));
  // A wide name with a step up and back down into the test's folder.
  const std::string folder = dir_.substr(dir_.rfind('/') + 1);
  // Copying byte by byte into UTF-16 is enough for an ASCII folder path; the accented letter is
  // there to test the conversion of the name to UTF-8.
  const std::u16string missing = std::u16string(dir_.begin(), dir_.end()) + u"/../" +
                                 std::u16string(folder.begin(), folder.end()) + u"/missing_\u00e9";
  h = CreateFileW(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The new file is empty, so an unscripted read would return TRUE with no bytes; FALSE can only
  // come from the script.
  SetFileFailure(FileCall::kRead, 1, ERROR_HANDLE_EOF);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  CloseHandle(h);
  EXPECT_TRUE(std::ifstream(path("missing_\xC3\xA9")).good());
}

// Errors the system gives, not scripted ones: a file used as a folder and a
// write to a full device.
TEST_F(FilesTest, SystemErrorsMapToTheirCodes) {
  write("f", "data");
  // Here "f" exists but is no folder, which gives a different code from a missing name.
  EXPECT_EQ(CreateFileA(path("f/x").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // The device /dev/full refuses every write for lack of space. The count starts at 99 to show
  // that a failed write sets it to 0.
  HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(full, INVALID_HANDLE_VALUE);
  DWORD n = 99;
  EXPECT_FALSE(WriteFile(full, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(n, 0u);
  CloseHandle(full);
}

TEST_F(FilesTest, SearchesAreSortedAndAPlainPathMatchesItself) {
  for (const char* name : {"b.txt", "a.txt", "c.dat", "noext"}) write(name, "12345");
  mkdir(path("sub").c_str(), 0755);
  // Collects the names a pattern finds, with a slash added to folders. A search with no match must
  // fail at once with ERROR_FILE_NOT_FOUND, and one that has matches must end with
  // ERROR_NO_MORE_FILES.
  auto names = [&](const std::string& pattern) {
    std::vector<std::string> out;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
      return out;
    }
    // FindFirstFileA already delivers the first entry, so it is stored before the next one is
    // asked for.
    do out.push_back(data.cFileName + std::string(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? "/" : ""));
    while (FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(path("*.txt")), (V{"a.txt", "b.txt"}));
  // The pattern *.* also takes names without a dot, and the entries "." and ".." are not reported.
  EXPECT_EQ(names(path("*.*")), (V{"a.txt", "b.txt", "c.dat", "noext", "sub/"}));
  // A backslash works as a separator too.
  EXPECT_EQ(names(dir_ + "\\?.dat"), (V{"c.dat"}));
  EXPECT_EQ(names(path("noext")), (V{"noext"}));
  EXPECT_EQ(names(path("sub")), (V{"sub/"}));
  EXPECT_EQ(names(path("sub/")), (V{"sub/"}));
  EXPECT_EQ(names(path("missing")), V{});
  EXPECT_EQ(names(path("*.none")), V{});
  EXPECT_EQ(names(""), V{});

  WIN32_FIND_DATAW wide;
  const std::u16string pattern(std::u16string(dir_.begin(), dir_.end()) + u"/a.*");
  HANDLE h = FindFirstFileW(pattern.c_str(), &wide);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(wide.cFileName), u"a.txt");
  EXPECT_EQ(wide.nFileSizeLow, 5u);
  EXPECT_EQ(wide.cAlternateFileName[0], 0);
  EXPECT_FALSE(FindNextFileW(h, &wide));
  EXPECT_TRUE(FindClose(h));
}

TEST_F(FilesTest, FoldersAttributesAndTheCurrentFolder) {
  write("f", "data");
  chmod(path("f").c_str(), 0444);
  symlink(path("f").c_str(), path("link").c_str());
  symlink(dir_.c_str(), path("folder-link").c_str());
  EXPECT_EQ(GetFileAttributesA(path("f").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileAttributesA(dir_.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  // A link is described as itself: its target is a read-only file, yet neither of that file's
  // attributes shows. A link to a folder adds the directory flag.
  EXPECT_EQ(GetFileAttributesA(path("link").c_str()), FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA(path("folder-link").c_str()), FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(path("missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  EXPECT_TRUE(CreateDirectoryA((dir_ + "\\sub").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(path("sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA(path("no/such").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  char here[4096];
  ASSERT_TRUE(getcwd(here, sizeof here));
  char tiny[2] = {'x', 0};
  // The two results differ in meaning: too small a buffer gets the length with the terminator, a
  // sufficient one the length without it. For "/tmp" that is 5 and 4.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), strlen(here) + 1);  // the size needed, nothing written
  EXPECT_EQ(tiny[0], 'x');
  char out[4096];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof out, out), strlen(here));
  EXPECT_STREQ(out, here);
}

// Extraction needs: times set by handle, links not followed, read-only
// creations; archives need file information and the kind of file.
TEST_F(FilesTest, TimesLinksAndFileInformation) {
  HANDLE h = CreateFileA(path("t").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A FILETIME counts steps of 100 nanoseconds from 1601; 11644473600 is the number of seconds
  // from then to 1970.
  const uint64_t ticks = (1600000000ull + 11644473600ull) * 10000000ull + 5;  // 2020-09-13, 0.5 microsecond
  const FILETIME modified{DWORD(ticks), DWORD(ticks >> 32)};
  // One second later than the write time, so that mixing up the two would show.
  const FILETIME accessed{DWORD(ticks + 10000000), DWORD((ticks + 10000000) >> 32)};
  EXPECT_TRUE(SetFileTime(h, &modified, &accessed, &modified));
  DWORD n;
  WriteFile(h, "abc", 3, &n, nullptr);
  // Null leaves a time as it is: the access time set above is still expected below.
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &modified));  // the write moved it
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(info.nFileSizeLow, 3u);
  EXPECT_EQ(info.ftLastWriteTime.dwLowDateTime, modified.dwLowDateTime);
  EXPECT_EQ(info.ftLastAccessTime.dwLowDateTime, accessed.dwLowDateTime);
  EXPECT_EQ(GetFileType(h), FILE_TYPE_DISK);
  CloseHandle(h);
  struct stat st;
  ASSERT_EQ(stat(path("t").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
  // An address that was never handed out as a handle is answered with the unknown type.
  EXPECT_EQ(GetFileType(reinterpret_cast<HANDLE>(&st)), FILE_TYPE_UNKNOWN);

  h = CreateFileA("/dev/null", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(GetFileType(h), FILE_TYPE_CHAR);
  CloseHandle(h);

  // A link is not followed when the caller says so, and a read-only creation
  // over an existing file makes it read-only.
  write("target", "keep");
  symlink(path("target").c_str(), path("link").c_str());
  const DWORD no_links = FILE_ATTRIBUTE_READONLY | FILE_FLAG_OPEN_REPARSE_POINT;
  // The same flags are refused on the link but accepted on its target below, so it is the link
  // that causes the error.
  EXPECT_EQ(CreateFileA(path("link").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, no_links, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  h = CreateFileA(path("target").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, no_links, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA(path("target").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
}

// A replacement takes its place only when committed, with the old file's
// permissions; abandoned or failed, it leaves the folder as it was.
TEST_F(FilesTest, ReplacementFilesAppearWholeOrNotAtAll) {
  write("a", "old");
  // The mode 0640 is checked again after the commit, to show that the new file takes over the old
  // one's permissions.
  chmod(path("a").c_str(), 0640);
  symlink(path("a").c_str(), path("link").c_str());
  auto listing = [&] {
    std::vector<std::string> out;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(path("*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
      do out.push_back(data.cFileName);
      while (FindNextFileA(h, &data));
      FindClose(h);
    }
    return out;
  };
  // Every later listing is compared with this one, so a leftover temporary file under any name
  // would be noticed.
  const std::vector<std::string> before = listing();
  auto content = [&](const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  HANDLE h = CreateReplacementFileA(path("link").c_str());
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  EXPECT_TRUE(WriteFile(h, "new", 3, &n, nullptr));
  EXPECT_EQ(listing(), before);  // nothing to see while written
  CloseHandle(h);                // abandoned
  EXPECT_EQ(content("a"), "old");

  h = CreateReplacementFileA(path("link").c_str());
  SetFileFailure(FileCall::kWrite, 1, ERROR_DISK_FULL);
  EXPECT_FALSE(WriteFile(h, "new", 3, &n, nullptr));
  // Closing without a commit discards the replacement, here after a failed write.
  CloseHandle(h);
  EXPECT_EQ(listing(), before);

  h = CreateReplacementFileA(path("link").c_str());
  WriteFile(h, "new", 3, &n, nullptr);
  EXPECT_TRUE(CommitReplacementFile(h));
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(content("a"), "new");  // through the link, which stays
  struct stat st;
  // lstat looks at the link itself, while the stat below follows it to the file that was replaced.
  ASSERT_EQ(lstat(path("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(path("a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(CommitReplacementFile(h));  // closed by the commit

  // A process that ends while it writes one (as when it is killed) leaves
  // the old file and nothing else.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE orphan = CreateReplacementFileA(path("a").c_str());
    DWORD written;
    WriteFile(orphan, "partial", 7, &written, nullptr);
    // _exit leaves without running the fixture's TearDown, which would delete the folder the
    // parent still uses, and without an explicit close of the handle. The exit code tells the
    // parent whether the replacement could be opened at all.
    _exit(orphan != INVALID_HANDLE_VALUE ? 0 : 1);
  }
  int status = 0;
  // The child must have ended before the folder is listed, or the check could run while it is
  // still writing.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(content("a"), "new");
}

// A found entry's attributes: a folder, a plain file, a file its owner cannot
// write (read-only) and one he cannot read (still writable, so not read-only).
TEST_F(FilesTest, FoundEntriesCarryTheirAttributes) {
  write("plain", "1");
  write("locked", "12");
  write("unreadable", "123");
  chmod(path("locked").c_str(), 0444);
  // Mode 0200 keeps the owner's write bit and drops the read bit, while 0444 does the reverse;
  // only the latter counts as read-only.
  chmod(path("unreadable").c_str(), 0200);
  mkdir(path("sub").c_str(), 0755);
  struct Case {
    const char* name;
    DWORD attributes;
  };
  const Case cases[] = {{"plain", FILE_ATTRIBUTE_ARCHIVE},
                        {"locked", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
                        {"unreadable", FILE_ATTRIBUTE_ARCHIVE},
                        {"sub", FILE_ATTRIBUTE_DIRECTORY}};
  for (const Case& c : cases) {
    WIN32_FIND_DATAA data;
    // A path without wildcards finds the entry itself, so one call per case is enough.
    HANDLE h = FindFirstFileA(path(c.name).c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(data.dwFileAttributes, c.attributes) << c.name;
    FindClose(h);
  }
}

}  // namespace
}  // namespace platform
