#include "platform/files/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace platform {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/files_test_XXXXXX";
    dir_ = mkdtemp(pattern);
    ResetFileHooks();
  }
  void TearDown() override {
    ResetFileHooks();
    EXPECT_EQ(OpenFileCount(), 0);
    std::system(("rm -rf " + dir_).c_str());
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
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
    CloseHandle(first);
  }
  // A refused create-always truncates nothing.
  HANDLE reader = CreateFileA(f.c_str(), R, SR, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(CreateFileA(f.c_str(), R | W, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(reader, nullptr), 4u);
  CloseHandle(reader);
}

TEST_F(FilesTest, DispositionsAndErrors) {
  const std::string f = path("new");
  const DWORD RW = GENERIC_READ | GENERIC_WRITE;
  EXPECT_EQ(CreateFileA(f.c_str(), RW, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CreateFileA(path("no/such").c_str(), RW, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CreateFileA(dir_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  HANDLE h = CreateFileA(f.c_str(), RW, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "abcdef", 6, &n, nullptr));
  EXPECT_EQ(n, 6u);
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
  EXPECT_TRUE(WriteFile(h, "12", 2, &n, nullptr));
  EXPECT_FALSE(WriteFile(h, "34", 2, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(n, 0u);
  SetFileFailure(FileCall::kWrite, 1, 0, 1);
  EXPECT_TRUE(WriteFile(h, "56", 2, &n, nullptr));
  EXPECT_EQ(n, 1u);
  ASSERT_EQ(WriteLogSize(), 4);  // every size the seam was given
  EXPECT_EQ(WriteLogEntry(0), 6u);
  EXPECT_EQ(WriteLogEntry(3), 2u);
  CloseHandle(h);
  EXPECT_FALSE(CloseHandle(h));
  h = CreateFileW(u"/tmp/../tmp/files_test_missing_\u00e9", GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFileFailure(FileCall::kRead, 1, ERROR_HANDLE_EOF);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  CloseHandle(h);
  unlink("/tmp/files_test_missing_\xC3\xA9");
}

// Errors the system gives, not scripted ones: a file used as a folder and a
// write to a full device.
TEST_F(FilesTest, SystemErrorsMapToTheirCodes) {
  write("f", "data");
  EXPECT_EQ(CreateFileA(path("f/x").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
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
  auto names = [&](const std::string& pattern) {
    std::vector<std::string> out;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
      return out;
    }
    do out.push_back(data.cFileName + std::string(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? "/" : ""));
    while (FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(path("*.txt")), (V{"a.txt", "b.txt"}));
  EXPECT_EQ(names(path("*.*")), (V{"a.txt", "b.txt", "c.dat", "noext", "sub/"}));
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

// A found entry's attributes: a folder, a plain file, a file its owner cannot
// write (read-only) and one he cannot read (still writable, so not read-only).
TEST_F(FilesTest, FoundEntriesCarryTheirAttributes) {
  write("plain", "1");
  write("locked", "12");
  write("unreadable", "123");
  chmod(path("locked").c_str(), 0444);
  chmod(path("unreadable").c_str(), 0200);
  mkdir(path("sub").c_str(), 0755);
  struct Case {
    const char* name;
    DWORD attributes;
  };
  const Case cases[] = {{"plain", FILE_ATTRIBUTE_NORMAL},
                        {"locked", FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_READONLY},
                        {"unreadable", FILE_ATTRIBUTE_NORMAL},
                        {"sub", FILE_ATTRIBUTE_DIRECTORY}};
  for (const Case& c : cases) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(path(c.name).c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(data.dwFileAttributes, c.attributes) << c.name;
    FindClose(h);
  }
}

}  // namespace
}  // namespace platform
