// The prototype table through the exports: which record a request gets, and
// how the display-driver modules beside the library are loaded, refused,
// reloaded and unloaded. The library's own path is pointed at a folder
// holding the fixture module (or a variant of it).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "korvex/KorvexOrdinals.h"
#include "platform/modules/Modules.h"
#include "runtime/surface/SurfaceHandle.h"

namespace {

class SurfacePrototypeTest : public testing::Test {
 protected:
  void SetUp() override {
    korvex_ord_594();
    platform::ClearLoadLibraryLog();
  }
  void TearDown() override {
    korvex_ord_984();
    platform::SetOwnModulePathOverride(nullptr);
    korvex_ord_461();
  }

  // The library's own file, as if it were in `folder`.
  static void LibraryIn(const std::string& folder) {
    platform::SetOwnModulePathOverride((folder + "/libkorvex.so").c_str());
  }

  static cSurfaceHandle* Get(int32_t depth, int32_t type, int32_t kind, int32_t* match = nullptr) {
    cSurfaceHandle* out = nullptr;
    const int32_t found = korvex_ord_172(&out, depth, type, kind);
    if (match) *match = found;
    EXPECT_NE(out, nullptr);
    return out;
  }
};

// A fixture module kept resident by the test, so its log can be read.
class ResidentModule {
 public:
  explicit ResidentModule(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(handle_, nullptr) << dlerror();
  }
  ~ResidentModule() { Close(); }
  void Close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }
  std::string Log() {
    return reinterpret_cast<const char* (*)()>(dlsym(handle_, "FixtureLog"))();
  }

 private:
  void* handle_;
};

bool Resident(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(SurfacePrototypeTest, RequestsWithoutADriverModule) {
  enum Record { kMemory, kSection, kDC };
  struct Case {
    int32_t depth, type, kind;
    Record record;
    int32_t record_depth;
    int32_t match;
  };
  const Case cases[] = {
      {24, 0, 0, kMemory, 24, 1}, {12, 0, 0, kMemory, 15, 0}, {4, 3, 0, kSection, 8, 0},
      {16, 2, 0, kDC, 16, 1},     {32, 4, 0, kSection, 32, 1}, {40, 0, 0, kMemory, 32, 0},
      {-3, 0, 0, kMemory, 8, 0},  {8, 9, 0, kSection, 8, 1},  {15, 1, 0, kSection, 15, 1},
      {20, 7, 3, kSection, 24, 0}, {16, 2, 7, kDC, 16, 1},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.depth) + "/" + std::to_string(c.type) + "/" + std::to_string(c.kind);
    int32_t match = -1;
    cSurfaceHandle* got = Get(c.depth, c.type, c.kind, &match);
    EXPECT_EQ(match, c.match) << name;
    cSurfaceHandle* expected = c.record == kMemory  ? Get(c.record_depth, 0, 0)
                               : c.record == kSection ? Get(c.record_depth, 3, 0)
                                                      : Get(c.record_depth, 2, 0);
    EXPECT_EQ(got, expected) << name;
    if (c.record == kMemory) {
      EXPECT_EQ(korvex_ord_487(got), c.record_depth) << name;
    }
  }
  // Nine records per depth class are distinct.
  EXPECT_NE(Get(24, 0, 0), Get(24, 3, 0));
  EXPECT_NE(Get(24, 3, 0), Get(24, 2, 0));
  EXPECT_NE(Get(24, 0, 0), Get(16, 0, 0));
  // No out pointer: nothing stored, the answer still given.
  EXPECT_EQ(korvex_ord_172(nullptr, 24, 0, 0), 1);
  EXPECT_EQ(platform::LoadLibraryLogSize(), 0);
}

TEST_F(SurfacePrototypeTest, AMissingModuleIsTriedOnceUntilUnloaded) {
  char folder[] = "/tmp/korvex-drivers-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  LibraryIn(folder);
  int32_t match = -1;
  EXPECT_EQ(Get(32, 4, 5, &match), Get(32, 2, 0));
  EXPECT_EQ(match, 1);
  EXPECT_EQ(Get(16, 5, 5, &match), Get(16, 3, 0));
  EXPECT_EQ(Get(24, 2, 5), Get(24, 2, 0));
  EXPECT_EQ(Get(24, 1, 5), Get(24, 3, 0));
  ASSERT_EQ(platform::LoadLibraryLogSize(), 1);
  EXPECT_EQ(std::string(platform::LoadLibraryLogEntry(0)), std::string("A:") + folder + "/tzm2d3d9.dll");
  Get(32, 4, 6);
  ASSERT_EQ(platform::LoadLibraryLogSize(), 2);
  EXPECT_EQ(std::string(platform::LoadLibraryLogEntry(1)), std::string("A:") + folder + "/tzm2d3d8.dll");

  korvex_ord_984();
  Get(32, 4, 5);
  EXPECT_EQ(platform::LoadLibraryLogSize(), 3);
  rmdir(folder);
}

TEST_F(SurfacePrototypeTest, NoLoadWithoutAFolderAndNoFailureRemembered) {
  platform::SetOwnModulePathOverride("");  // own path unreadable
  EXPECT_EQ(Get(32, 4, 5), Get(32, 2, 0));
  platform::SetOwnModulePathOverride("libkorvex.so");  // no folder part
  EXPECT_EQ(Get(32, 4, 5), Get(32, 2, 0));
  EXPECT_EQ(platform::LoadLibraryLogSize(), 0);
  // Nothing was marked failed: with a folder, the module loads at once.
  LibraryIn(std::string(FIXTURE_DIR) + "/drivers");
  EXPECT_EQ(korvex_ord_573(Get(32, 4, 5)), 4);
}

TEST_F(SurfacePrototypeTest, FixtureModulesSupplyTheirPrototypes) {
  const std::string folder = std::string(FIXTURE_DIR) + "/drivers";
  LibraryIn(folder);
  ResidentModule nine(folder + "/tzm2d3d9.dll");
  for (int32_t kind : {5, 6}) {
    for (int32_t type = 4; type <= 7; ++type) {
      int32_t match = -1;
      cSurfaceHandle* record = Get(32, type, kind, &match);
      EXPECT_EQ(match, 1);
      EXPECT_EQ(korvex_ord_573(record), type);
      EXPECT_EQ(korvex_ord_493(record), kind);
      EXPECT_EQ(korvex_ord_487(record), 32);
    }
    int32_t match = -1;
    EXPECT_EQ(Get(24, 6, kind, &match), Get(32, 6, kind));  // the module's depth, not the one asked for
    EXPECT_EQ(match, 0);
    // GDI types from a loaded module: the DIB-section record, of the depth asked.
    EXPECT_EQ(Get(24, 2, kind, &match), Get(24, 3, 0));
    EXPECT_EQ(match, 1);
    EXPECT_EQ(Get(24, 1, kind), Get(24, 3, 0));
  }
  EXPECT_EQ(platform::LoadLibraryLogSize(), 2);  // once per module

  // A surface made from a module record is the module's.
  cSurfaceHandle* made = korvex_ord_173();
  ASSERT_NE(korvex_ord_372(made, 20, 10, Get(32, 5, 5)), nullptr);
  EXPECT_EQ(korvex_ord_493(made), 5);
  korvex_ord_174(made);

  // Unloading clears the records; the module's surfaces are not deleted.
  cSurfaceHandle* record = Get(32, 4, 5);
  korvex_ord_984();
  EXPECT_EQ(korvex_ord_610(record), 0);
  EXPECT_EQ(Count(nine.Log(), "Delete"), 1);  // only the surface made above
  EXPECT_EQ(Count(nine.Log(), "SEInitialize"), 1);
  nine.Close();
  EXPECT_FALSE(Resident(folder + "/tzm2d3d9.dll"));
  EXPECT_FALSE(Resident(folder + "/tzm2d3d8.dll"));
}

TEST_F(SurfacePrototypeTest, RefusedModulesAreNotRetried) {
  for (const char* variant : {"no_free", "init_fails"}) {
    const std::string folder = std::string(FIXTURE_DIR) + "/drivers-" + variant;
    LibraryIn(folder);
    platform::ClearLoadLibraryLog();
    int32_t match = -1;
    EXPECT_EQ(Get(32, 4, 5, &match), Get(32, 2, 0)) << variant;
    EXPECT_EQ(match, 1);
    EXPECT_EQ(Get(32, 6, 5), Get(32, 3, 0)) << variant;
    EXPECT_EQ(platform::LoadLibraryLogSize(), 1) << variant;
    EXPECT_FALSE(Resident(folder + "/tzm2d3d9.dll")) << variant;
    korvex_ord_984();
    Get(32, 4, 5);
    EXPECT_EQ(platform::LoadLibraryLogSize(), 2) << variant;
    korvex_ord_984();
  }
}

TEST_F(SurfacePrototypeTest, AModuleWithoutTypeFourIsInitialisedOnEveryRequest) {
  const std::string folder = std::string(FIXTURE_DIR) + "/drivers-no_type4";
  const std::string path = folder + "/tzm2d3d9.dll";
  LibraryIn(folder);
  ResidentModule module(path);
  for (int round = 1; round <= 3; ++round) {
    int32_t match = -1;
    EXPECT_EQ(Get(32, 5, 5, &match), Get(32, 3, 0));
    EXPECT_EQ(match, 1);
    EXPECT_EQ(Count(module.Log(), "SEInitialize"), round);
    // Types 5-7 replaced each time: the previous three deleted.
    EXPECT_EQ(Count(module.Log(), "Delete"), 3 * (round - 1));
  }
  EXPECT_EQ(platform::LoadLibraryLogSize(), 3);
  // One reference held at a time: unloading and closing ours unloads it.
  korvex_ord_984();
  module.Close();
  EXPECT_FALSE(Resident(path));
}

TEST_F(SurfacePrototypeTest, TinyDriverSurfacesComeFromTheDIBSectionRecord) {
  LibraryIn(std::string(FIXTURE_DIR) + "/drivers");
  struct Case {
    int32_t type, width;
    int32_t kind;  // GetKind of the surface made: 1 for a DIB section
  };
  const Case cases[] = {{4, 4, 1}, {4, 9, 4}, {5, 4, 5}, {6, 8, 6}};
  for (const Case& c : cases) {
    cSurfaceHandle* made = korvex_ord_173();
    ASSERT_NE(korvex_ord_372(made, c.width, 4, Get(32, c.type, 5)), nullptr);
    EXPECT_EQ(korvex_ord_573(made), c.kind) << c.type << " " << c.width;
    korvex_ord_174(made);
  }
}

}  // namespace
