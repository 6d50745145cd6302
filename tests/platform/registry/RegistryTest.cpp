/*
 * Tests the registry calls against a store kept in a folder. Each test points the store at a new
 * folder, creates keys under the predefined roots, and works through handles that carry the access
 * rights they were opened with. Names are matched without regard to case, sizes are in bytes and
 * include the terminator, and changes must survive dropping the store and reading its file again.
 */
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

using namespace platform;

namespace {

// SetUp must choose the folder before a key is touched, so that the tests stay out of any other
// store. The random suffix keeps runs at the same time apart. TearDown resets the store before it
// deletes the folder under it.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("registry-test-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    SetRegistryFolder(folder_.c_str());
  }
  void TearDown() override {
    ResetRegistry();
    std::filesystem::remove_all(folder_);
  }
  // Returns null if the call fails, after recording the failure, so the test carries on with a
  // null key.
  HKEY Create(HKEY root, const char16_t* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, access, nullptr, &key, nullptr), ERROR_SUCCESS);
    return key;
  }
  // The size is in bytes and counts the terminator: for "12345" it is (5 + 1) * 2 = 12.
  static LSTATUS SetText(HKEY key, const char16_t* name, const std::u16string& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * 2));
  }
  std::filesystem::path folder_;
};

TEST_F(Registry, ReadsAreBoundedByTheGivenSize) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Test");
  ASSERT_EQ(SetText(key, u"Version", u"12345"), ERROR_SUCCESS);  // 12 bytes with the terminator
  BYTE buffer[16];
  struct Case {
    DWORD room;
    LSTATUS status;
    DWORD sizeAfter;
    // Tells whether the value may reach the buffer. A room of 11 is one byte short, and then
    // nothing is copied, though the size still reports the 12 bytes needed.
    bool copied;
  } cases[] = {{12, ERROR_SUCCESS, 12, true}, {16, ERROR_SUCCESS, 12, true}, {11, ERROR_MORE_DATA, 12, false},
               {0, ERROR_MORE_DATA, 12, false}};
  for (const Case& c : cases) {
    // The 0xEE filling shows both whether the first byte was written and whether byte 12, just
    // past the value, was left alone.
    std::fill(std::begin(buffer), std::end(buffer), BYTE{0xEE});
    DWORD size = c.room, type = 0;
    // Asks for the name in capitals, though it was stored as "Version".
    EXPECT_EQ(RegQueryValueExW(key, u"VERSION", nullptr, &type, buffer, &size), c.status) << c.room;
    EXPECT_EQ(size, c.sizeAfter);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(buffer[0] == '1', c.copied) << c.room;
    EXPECT_EQ(buffer[12], 0xEE) << "nothing written past the value";
  }
  DWORD size = 0;
  // A null buffer asks for the size alone and succeeds, unlike a real buffer with a room of 0.
  EXPECT_EQ(RegQueryValueExW(key, u"Version", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, KeysValuesAndAccess) {
  HKEY missing = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nothing", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  DWORD disposition = 0;
  HKEY key = nullptr;
  // Creates both A and B in one call. The handle has write access alone, which the refused read
  // below depends on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A\\B", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  const DWORD value = 7;
  EXPECT_EQ(RegSetValueExW(key, u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  // A REG_DWORD must have four bytes. The refused call leaves the stored 7 in place, as the later
  // read shows.
  EXPECT_EQ(RegSetValueExW(key, u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 2),
            ERROR_INVALID_PARAMETER);
  DWORD read = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size),
            ERROR_ACCESS_DENIED);
  RegCloseKey(key);

  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\a", 0, KEY_READ, &parent), ERROR_SUCCESS);
  HKEY child = nullptr;
  // Opens relative to another key instead of a root, and again in a different case.
  ASSERT_EQ(RegOpenKeyExW(parent, u"b", 0, KEY_READ, &child), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(child, u"N", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
  EXPECT_EQ(read, 7u);
  EXPECT_EQ(RegDeleteValueW(child, u"n"), ERROR_ACCESS_DENIED);
  RegCloseKey(child);
  RegCloseKey(parent);
  // The second close must notice that the handle is no longer open.
  EXPECT_EQ(RegCloseKey(parent), ERROR_INVALID_HANDLE);

  // The same path now gives an existing key, with the write access needed to delete what the
  // read-only handle could not.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A\\B", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(RegDeleteValueW(key, u"N"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"N"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, StoreFileCarriesEveryChange) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Kept");
  ASSERT_EQ(SetText(key, u"Text", u"h\u00e9llo w\u00f6rld"), ERROR_SUCCESS);
  const DWORD value = 0xDEADBEEF;
  RegSetValueExW(key, u"Word", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  // A value set and then deleted must be missing after the reload too, so deletions have to reach
  // the file as well as additions.
  SetText(key, u"Gone", u"x");
  RegDeleteValueW(key, u"Gone");
  RegCloseKey(key);
  // The temporary file must be gone once the changes are stored.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "registry.dat.tmp"));

  // A fresh store read from the file.
  ResetRegistry();
  // Resetting dropped the store in memory, so what is found from here on can come from the file
  // alone.
  SetRegistryFolder(folder_.c_str());
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kept", 0, KEY_READ, &key), ERROR_SUCCESS);
  char16_t text[32] = {};
  DWORD size = sizeof text, type = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"h\u00e9llo w\u00f6rld");
  DWORD read = 0;
  size = 4;
  ASSERT_EQ(RegQueryValueExW(key, u"Word", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(read, 0xDEADBEEFu);
  EXPECT_EQ(RegQueryValueExW(key, u"Gone", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  HKEY other = nullptr;
  // The roots are kept apart in the file: a path stored under one must not appear under the other.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Kept", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
}

// Empty pieces of a path name no key: an empty sub-key opens the key itself,
// and a doubled or trailing backslash leads where the single one does.
TEST_F(Registry, EmptyPathPiecesNameNoKey) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Piece");
  ASSERT_EQ(SetText(key, u"v", u"x"), ERROR_SUCCESS);
  // The value v marks the key. Finding it through both spellings proves that the same key was
  // opened and not an empty one beside it.
  for (const char16_t* path : {u"Software\\Piece\\", u"Software\\\\Piece"}) {
    HKEY same = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &same), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(same, u"v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(same);
  }
  HKEY self = nullptr;
  // The empty path is taken relative to an open key, and gives a second handle that is closed
  // separately.
  ASSERT_EQ(RegOpenKeyExW(key, u"", 0, KEY_READ, &self), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(self, u"v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(self);
  RegCloseKey(key);
}

}  // namespace
