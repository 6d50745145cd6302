/*
 * Exercises the Windows module calls on top of the system's shared libraries, along with the
 * strings and resources a test registers for a module. Libraries and symbols come from real files,
 * while strings and resources are put in by hand under a module handle and must be found under
 * that handle alone. Overrides and registered data outlive a single test, so the tests take back
 * what they set.
 */
#include "platform/modules/Modules.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/modules/Resources.h"

namespace platform {
namespace {

// Goes through the wide and the narrow loader. A missing symbol, a missing file and a null name
// must each give null and not crash.
TEST(ModulesTest, LoadingAndSymbols) {
  HMODULE maths = LoadLibraryW(u"libm.so.6");
  ASSERT_NE(maths, nullptr);
  using Cos = double (*)(double);
  auto cosine = reinterpret_cast<Cos>(GetProcAddress(maths, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(GetProcAddress(maths, "no_such_symbol"), nullptr);
  EXPECT_TRUE(FreeLibrary(maths));
  EXPECT_EQ(LoadLibraryA("/no/such/module.so"), nullptr);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(ModulesTest, StringTablesCutToTheBuffer) {
  ClearModuleStrings();
  // A made-up handle is enough: it serves as the key of the string table and no library is loaded
  // for it.
  HMODULE module = reinterpret_cast<HMODULE>(0x40);
  SetModuleString(module, 5, u"\u00e9t\u00e9");  // 3 characters, 5 bytes of UTF-8
  char a[8];
  EXPECT_EQ(LoadStringA(module, 5, a, 8), 5);
  EXPECT_STREQ(a, "\xC3\xA9t\xC3\xA9");
  // Five bytes leave room for four and the terminator. The first two characters take three, and
  // the last needs two more, so the cut falls before it and no half character is left.
  EXPECT_EQ(LoadStringA(module, 5, a, 5), 3);  // the last character would not fit whole
  EXPECT_STREQ(a, "\xC3\xA9t");
  WCHAR w[3];
  EXPECT_EQ(LoadStringW(module, 5, w, 3), 2);
  EXPECT_EQ(std::u16string(w), u"\u00e9t");
  // With a buffer size of 0 there is no room even for a terminator, so the marker must survive.
  a[0] = 'z';
  EXPECT_EQ(LoadStringA(module, 5, a, 0), 0);
  EXPECT_EQ(a[0], 'z');
  EXPECT_EQ(LoadStringW(module, 6, w, 3), 0);
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(LoadStringW(nullptr, 5, w, 3), 0);  // strings belong to their module
  ClearModuleStrings();
}

TEST(ModulesTest, VersionQuery) {
  OSVERSIONINFOW info{};
  EXPECT_FALSE(GetVersionExW(&info));  // the size field must be set
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  SetVersionQueryFailure(true);
  EXPECT_FALSE(GetVersionExW(&info));
  SetVersionQueryFailure(false);
}

TEST(ModulesTest, OwnPathAndErrorMode) {
  // libplatform's own file, through one of its functions.
  const std::string own = GetOwnModulePath(reinterpret_cast<const void*>(&GetOwnModulePath));
  EXPECT_NE(own.find("platform"), std::string::npos) << own;
  EXPECT_EQ(own[0], '/');
  // While set, the override answers whatever address is asked, null included. An empty path is
  // still an override; passing nullptr removes it.
  SetOwnModulePathOverride("/tmp/x/lib.so");
  EXPECT_EQ(GetOwnModulePath(nullptr), "/tmp/x/lib.so");
  SetOwnModulePathOverride("");
  EXPECT_EQ(GetOwnModulePath(reinterpret_cast<const void*>(&GetOwnModulePath)), "");
  SetOwnModulePathOverride(nullptr);
  EXPECT_EQ(GetOwnModulePath(reinterpret_cast<const void*>(&GetOwnModulePath)), own);

  const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // SetErrorMode returns the mode it replaces, so putting the old one back also reads the value
  // just set: 0x0001 | 0x8000.
  EXPECT_EQ(SetErrorMode(before), 0x8001u);
}

// A module finds its own handle from any of its addresses: the one a host
// gets from LoadLibrary, so both name the same resources.
TEST(ModulesTest, ResourcesOfTheModuleHoldingAnAddress) {
  HMODULE maths = LoadLibraryA("libm.so.6");
  ASSERT_NE(maths, nullptr);
  EXPECT_EQ(ModuleOfAddress(GetProcAddress(maths, "cos")), maths);
  // The handle dlopen gives for a null name stands for the main program.
  void* program = dlopen(nullptr, RTLD_NOW);
  const void* own = reinterpret_cast<const void*>(&ModuleOfAddress);
  // Takes a reference of its own on the library, given back below once the handles are compared.
  HMODULE platform_library = LoadLibraryA(GetOwnModulePath(own).c_str());
  EXPECT_EQ(ModuleOfAddress(own), platform_library);
  FreeLibrary(platform_library);
  // A static variable lies in the test program's own image, so its address must lead to the
  // program and not to the library under test.
  static const int here = 0;
  EXPECT_EQ(ModuleOfAddress(&here), reinterpret_cast<HMODULE>(program));
  EXPECT_EQ(ModuleOfAddress(nullptr), nullptr);

  const uint8_t word[4] = {1, 2, 3, 4};
  SetModuleResource(maths, RT_RCDATA, MAKEINTRESOURCEW(200), word, sizeof word);
  HRSRC found = FindResourceW(maths, MAKEINTRESOURCEW(200), RT_RCDATA);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(maths, found), 4u);
  EXPECT_EQ(memcmp(LockResource(LoadResource(maths, found)), word, 4), 0);
  EXPECT_EQ(FindResourceW(maths, MAKEINTRESOURCEW(200), RT_DIALOG), nullptr);  // another type
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(200), RT_RCDATA), nullptr);  // another module
  // Null data of size 0 removes the entry, which also leaves nothing behind for other users of the
  // same library handle.
  SetModuleResource(maths, RT_RCDATA, MAKEINTRESOURCEW(200), nullptr, 0);
  EXPECT_EQ(FindResourceW(maths, MAKEINTRESOURCEW(200), RT_RCDATA), nullptr);
  FreeLibrary(maths);
}

}  // namespace
}  // namespace platform
