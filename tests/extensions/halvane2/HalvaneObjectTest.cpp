// The browser object driven as the host drives it: Halvane2.kvx loaded by the
// test host, with a frame window, the registry kept in a temporary folder and
// the shell browser library's version scripted.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TestHost.h"
#include "platform/browser/BrowserInterfaces.h"
#include "platform/browser/ShellLibrary.h"
#include "platform/com/Com.h"
#include "platform/modules/Modules.h"
#include "platform/registry/Registry.h"
#include "platform/windows/Window.h"

using namespace platform;

namespace {

// Both EmulationValues and SetDword address this path under HKEY_CURRENT_USER.
constexpr char16_t kEmulationKey[] =
    u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";

// The block is 28 bytes, the editDataSize the module announces. Width and height are 16-bit values
// at offsets 20 and 22, and the other bytes stay zero.
std::vector<uint8_t> EditData(int16_t width, int16_t height) {
  std::vector<uint8_t> data(28, 0);
  std::memcpy(&data[20], &width, 2);
  std::memcpy(&data[22], &height, 2);
  return data;
}

// Every REG_DWORD value under the emulation key, by name.
std::map<std::u16string, DWORD> EmulationValues() {
  // A missing key gives an empty map, the same answer as a key holding none of the names below, so
  // a test cannot tell the two apart.
  std::map<std::u16string, DWORD> values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kEmulationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  // A name has to be in this list to show up in the map, so a case that expects a new name needs
  // it added here as well.
  for (const char16_t* name : {u"pimak.exe", u"solvik.exe", u"cremno.exe", u"tarvid.exe", u"other.exe", u"App.exe"}) {
    DWORD value = 0, size = sizeof value, type = 0;
    // A failed query leaves the name out instead of storing 0. The emulation cases rely on that:
    // kThree(0) means three values that exist and are zero, {} means that nothing was written.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS) {
      values[name] = value;
    }
  }
  RegCloseKey(key);
  return values;
}

void SetDword(HKEY root, const char16_t* path, const char16_t* name, DWORD value) {
  HKEY key = nullptr;
  // ASSERT_EQ returns from this helper only, so after a failure here the calling test still goes
  // on.
  ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

void SetBrowserVersionText(const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and takes in the terminating null: "9.0" is stored as (3 + 1) * 2 = 8
  // bytes.
  RegSetValueExW(key, u"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * 2));
  RegCloseKey(key);
}

LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

class HalvaneObject : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random suffix gives each test a registry folder of its own, so runs side by side do not
    // share a store.
    folder_ = std::filesystem::temp_directory_path() / ("halvane-object-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    // The registry folder, the shell library probe and the navigation mode are set before the
    // module is loaded, so that nothing left by an earlier test can influence it.
    SetRegistryFolder(folder_.c_str());
    ResetShellLibraryProbe();
    SetNavigationCompletion(NavigationCompletion::Synchronous);
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = u"HalvaneTestFrame";
    RegisterClassW(&wc);
    frame_ = CreateWindowExW(0, u"HalvaneTestFrame", u"", WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    host_ = std::make_unique<TestHost>(HALVANE_MODULE, TestHost::Texts::Wide);
    // A failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(host_->loaded());
    host_->runHeader().frameWindow = frame_;
    // The header takes a bare pointer, which is why the text is a member of the fixture: it has to
    // outlive the instances made from it.
    host_->runHeader().app->appPath = appPath_.c_str();
  }
  void TearDown() override {
    // The host goes first, while the frame window and the registry folder its instances used still
    // exist.
    host_.reset();
    DestroyWindow(frame_);
    UnregisterClassW(u"HalvaneTestFrame", nullptr);
    // The navigation mode and the probe are set through free functions, not through the host, so
    // dropping the host does not undo them.
    SetNavigationCompletion(NavigationCompletion::AtNextPump);
    ResetShellLibraryProbe();
    ResetRegistry();
    std::filesystem::remove_all(folder_);
  }
  HostInstance* Make(int32_t x = 30, int32_t y = 40) { return host_->Create(EditData(200, 100), x, y); }
  struct Fields {
    int32_t hostWord, browserWidth, browserHeight;
    HWND container;
    int32_t controlId, errorValue, ready;
    uint32_t style;
  };
  // The fields are copied out of the raw run data by offset, so a change of the module's layout
  // has to be followed here. The container handle takes the eight bytes from 0xC0 up to the
  // control id at 0xC8.
  static Fields Read(HostInstance* instance) {
    Fields f{};
    const uint8_t* d = instance->runData();
    std::memcpy(&f.hostWord, d + 0xB0, 4);
    std::memcpy(&f.browserWidth, d + 0xB8, 4);
    std::memcpy(&f.browserHeight, d + 0xBC, 4);
    std::memcpy(&f.container, d + 0xC0, sizeof(HWND));
    std::memcpy(&f.controlId, d + 0xC8, 4);
    std::memcpy(&f.errorValue, d + 0xCC, 4);
    std::memcpy(&f.ready, d + 0xD0, 4);
    std::memcpy(&f.style, d + 0xD4, 4);
    return f;
  }
  // The browser window is found as the container's first child, so the result is null when the
  // container has none.
  static HWND Browser(HWND container) { return GetWindow(container, GW_CHILD); }

  std::filesystem::path folder_;
  std::u16string appPath_ = u"C:\\Games\\App.exe";
  HWND frame_ = nullptr;
  std::unique_ptr<TestHost> host_;
};

TEST_F(HalvaneObject, AnnouncesItsInterface) {
  EXPECT_EQ(host_->GetInfos(7), 270);
  EXPECT_EQ(host_->GetInfos(8), 1);
  EXPECT_EQ(host_->GetInfos(3), 0);
  const RunObjectInfos& infos = host_->infos();
  EXPECT_EQ(infos.conditionCount, 7);
  EXPECT_EQ(infos.actionCount, 27);
  EXPECT_EQ(infos.expressionCount, 19);
  EXPECT_EQ(infos.editDataSize, 28);
  EXPECT_EQ(infos.options, 0x81u);
  EXPECT_EQ(infos.identifier, 0x484C5632u);
  // Each routine table ends with a null entry directly after its last routine: seven conditions
  // take the indexes 0 to 6, and index 7 is null.
  EXPECT_EQ(infos.conditionRoutines[7], nullptr);
  EXPECT_EQ(infos.actionRoutines[27], nullptr);
  EXPECT_EQ(infos.expressionRoutines[19], nullptr);
  for (int i = 0; i < 27; ++i) EXPECT_NE(infos.actionRoutines[i], nullptr) << i;
  for (int i = 0; i < 19; ++i) EXPECT_NE(infos.expressionRoutines[i], nullptr) << i;
  // Symbol gives an untyped address, so each cast has to repeat the exported function's signature.
  // The null arguments show that the size does not depend on them.
  auto dataSize = reinterpret_cast<int32_t (*)(void*, void*)>(host_->Symbol("GetRunObjectDataSize"));
  EXPECT_EQ(dataSize(nullptr, nullptr), 2328);
  EXPECT_EQ(reinterpret_cast<int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t)>(host_->Symbol("SetEditSize"))(
                0, 0, 0, 0),
            1);
  EXPECT_NE(host_->Symbol("EditorDisplay"), nullptr);
}

TEST_F(HalvaneObject, CreatePlacesContainerAndLargerBrowser) {
  // An origin other than 0, 0 makes a create that forgets to subtract it fail the position checks
  // below.
  host_->runHeader().displayX = 10;
  host_->runHeader().displayY = 5;
  const size_t windowsBefore = WindowCount();
  HostInstance* instance = Make(30, 40);
  ASSERT_NE(instance, nullptr);
  const Fields f = Read(instance);
  EXPECT_EQ(f.hostWord, 192);
  EXPECT_EQ(f.ready, 1);
  EXPECT_EQ(f.controlId, 103);
  EXPECT_EQ(f.style, 0x54300000u);
  // The browser is 17 pixels larger than the object each way, 200 + 17 and 100 + 17, so its right
  // and bottom strips lie outside the container and are clipped.
  EXPECT_EQ(f.browserWidth, 217);
  EXPECT_EQ(f.browserHeight, 117);
  EXPECT_EQ(instance->run()->x, 30);
  EXPECT_EQ(instance->run()->width, 200);
  ASSERT_TRUE(IsWindow(f.container));
  EXPECT_EQ(GetParent(f.container), frame_);
  // The container's user data holds the address of the instance's run data, which leads from the
  // window back to the object.
  EXPECT_EQ(GetWindowLongPtrW(f.container, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(instance->run()));
  EXPECT_TRUE(IsWindowVisible(f.container));
  RECT rect{};
  GetWindowRect(f.container, &rect);
  // Left is 30 - 10 = 20 and top is 40 - 5 = 35.
  EXPECT_EQ(rect.left, 20);
  EXPECT_EQ(rect.top, 35);
  GetClientRect(f.container, &rect);
  EXPECT_EQ(rect.right, 200);
  EXPECT_EQ(rect.bottom, 100);
  HWND browser = Browser(f.container);
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(browser, GWLP_ID), 103);
  GetClientRect(browser, &rect);
  EXPECT_EQ(rect.right, 217);
  EXPECT_EQ(rect.bottom, 117);
  EXPECT_EQ(GetFocus(), browser);
  EXPECT_EQ(instance->hooks().size(), 1u);

  // DisplayRunObject follows the header; window positions are frame minus origin.
  instance->run()->x = 100;
  instance->run()->height = 50;
  // Only x and height were changed: left becomes 100 - 10 = 90, top stays at 35 and the client
  // height follows to 50.
  EXPECT_EQ(host_->Display(instance), 0);
  RECT moved{};
  GetWindowRect(f.container, &moved);
  EXPECT_EQ(moved.left, 90);
  EXPECT_EQ(moved.top, 35);
  GetClientRect(f.container, &rect);
  EXPECT_EQ(rect.bottom, 50);

  host_->Destroy(instance);
  EXPECT_FALSE(IsWindow(f.container));
  EXPECT_FALSE(IsWindow(browser));
  // The count catches any window beyond the container and the browser that Destroy might leave
  // behind.
  EXPECT_EQ(WindowCount(), windowsBefore);
}

TEST_F(HalvaneObject, RefusedCreateUndoesEverything) {
  // This handle belongs to no window, so the container cannot get its parent and the create has to
  // fail.
  host_->runHeader().frameWindow = reinterpret_cast<WindowHandle>(uintptr_t{0xDEAD0});
  const size_t windows = WindowCount();
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(WindowCount(), windows);
  // A refused create gives no instance to destroy, so it has to take back its emulation values
  // itself.
  EXPECT_TRUE(EmulationValues().empty());
}

// One row of the version table: what the shell library and the registry answer, the application
// path, and the values that must then exist. The unrelated "other.exe" is added by the loop and is
// not part of `written`.
struct EmulationCase {
  const char* what;
  ShellLibraryProbe probe;
  const char16_t* installedVersion;  // "Version" under the browser's key, or null
  const char16_t* appPath;
  std::map<std::u16string, DWORD> written;
};

// The defaults describe a library that is present, exports its version entry and succeeds, so a
// row names only what differs.
ShellLibraryProbe Probe(DWORD major, DWORD minor, bool present = true, bool entry = true, HRESULT result = 0) {
  ShellLibraryProbe probe;
  probe.present = present;
  probe.hasEntry = entry;
  probe.result = result;
  probe.major = major;
  probe.minor = minor;
  return probe;
}

// A function in spite of its name: it gives the same value to the three names written for an
// ordinary application path.
const std::map<std::u16string, DWORD> kThree(DWORD v) {
  return {{u"solvik.exe", v}, {u"cremno.exe", v}, {u"tarvid.exe", v}};
}

TEST_F(HalvaneObject, EmulationValuesFollowTheBrowserVersion) {
  // The installed version text counts only for 6.0, and there by its length: 14 characters give
  // 8000, 15 give nothing. Versions outside the table, such as 12.0 and 8.1, write 0, while 6.1
  // writes nothing at all. The extension is compared with case: ".dxq" selects pimak.exe alone,
  // ".DXQ" the usual three.
  const EmulationCase cases[] = {
      {"6.0 and a 14-character 8.x", Probe(6, 0), u"8.0.6001.18702", u"C:\\a\\App.exe", kThree(8000)},
      {"6.0 and a 15-character version", Probe(6, 0), u"8.0.6001.187020", u"C:\\a\\App.exe", {}},
      {"6.0 and no version", Probe(6, 0), nullptr, u"C:\\a\\App.exe", {}},
      {"7.0", Probe(7, 0), nullptr, u"C:\\a\\App.exe", kThree(7000)},
      {"9.0", Probe(9, 0), nullptr, u"C:\\a\\App.exe", kThree(9000)},
      {"10.0", Probe(10, 0), nullptr, u"C:\\a\\App.exe", kThree(10001)},
      {"11.0", Probe(11, 0), nullptr, u"C:\\a\\App.exe", kThree(11001)},
      {"12.0", Probe(12, 0), nullptr, u"C:\\a\\App.exe", kThree(0)},
      {"8.1 is not in the table", Probe(8, 1), nullptr, u"C:\\a\\App.exe", kThree(0)},
      {"6.1", Probe(6, 1), u"9.0", u"C:\\a\\App.exe", {}},
      {".dxq", Probe(11, 0), nullptr, u"C:\\a\\App.dxq", {{u"pimak.exe", 11001}}},
      {".DXQ", Probe(11, 0), nullptr, u"C:\\a\\App.DXQ", kThree(11001)},
      {"no extension", Probe(11, 0), nullptr, u"App", kThree(11001)},
      {"library absent", Probe(11, 0, false), nullptr, u"C:\\a\\App.exe", {}},
      {"no DllGetVersion", Probe(11, 0, true, false), nullptr, u"C:\\a\\App.exe", {}},
      {"negative answer", Probe(11, 0, true, true, -1), nullptr, u"C:\\a\\App.exe", {}},
  };
  for (const EmulationCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRegistry();
    SetRegistryFolder(folder_.c_str());
    // This value stands for another program's setting. It has to survive both the create and the
    // destroy unchanged.
    SetDword(HKEY_CURRENT_USER, kEmulationKey, u"other.exe", 42);
    if (c.installedVersion) SetBrowserVersionText(c.installedVersion);
    SetShellLibraryProbe(c.probe);
    std::u16string path = c.appPath;
    host_->runHeader().app->appPath = path.c_str();

    HostInstance* instance = Make();
    ASSERT_NE(instance, nullptr);
    std::map<std::u16string, DWORD> expected = c.written;
    expected[u"other.exe"] = 42;
    EXPECT_EQ(EmulationValues(), expected);
    // The store file holds the same state for a reader starting afresh.
    SetRegistryFolder(folder_.c_str());
    EXPECT_EQ(EmulationValues(), expected);

    host_->Destroy(instance);
    const std::map<std::u16string, DWORD> kept = {{u"other.exe", 42}};
    EXPECT_EQ(EmulationValues(), kept);
    // Opening the folder again shows that the removal reached the store file and not just the
    // state in memory.
    SetRegistryFolder(folder_.c_str());
    EXPECT_EQ(EmulationValues(), kept);
  }
}

TEST_F(HalvaneObject, NullApplicationPathCountsAsEmpty) {
  host_->runHeader().app->appPath = nullptr;
  HostInstance* instance = Make();
  ASSERT_NE(instance, nullptr);
  // A null path has no extension, so the usual three names are written. 11001 is what the table
  // above gives for 11.0, the version the reset probe reports.
  EXPECT_EQ(EmulationValues(), kThree(11001));
  host_->Destroy(instance);
  EXPECT_TRUE(EmulationValues().empty());
}

TEST_F(HalvaneObject, InitializeDoesNotNest) {
  auto initialize = reinterpret_cast<int32_t (*)(void*, int32_t)>(host_->Symbol("Initialize"));
  auto free = reinterpret_cast<int32_t (*)(void*)>(host_->Symbol("Free"));
  InitializeHost record{};
  // The host has already initialized the module when it loaded it. A second Initialize therefore
  // leaves the depth as it is, and a single Free takes it one down.
  const int depth = OleInitializeDepth();
  EXPECT_EQ(initialize(&record, 0), 0);
  EXPECT_EQ(OleInitializeDepth(), depth);
  EXPECT_EQ(free(&record), 0);
  EXPECT_EQ(OleInitializeDepth(), depth - 1);
  EXPECT_EQ(Make(), nullptr) << "no container class after Free";
  // Initializing again registers the container class anew, so Make works, and leaves the module in
  // the state the host expects when it is dropped.
  EXPECT_EQ(initialize(&record, 1), 0);
  EXPECT_EQ(OleInitializeDepth(), depth);
  EXPECT_NE(Make(), nullptr);
}

TEST_F(HalvaneObject, InitializeRestoresCursorAndCapture) {
  auto initialize = reinterpret_cast<int32_t (*)(void*, int32_t)>(host_->Symbol("Initialize"));
  InitializeHost record{};
  record.window = frame_;
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  // A known cursor is set first, so that the check after the call can tell a restored cursor from
  // one that was replaced.
  SetCursor(arrow);
  initialize(&record, 0);
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(GetCapture(), nullptr);
  SetCursor(nullptr);
}

TEST_F(HalvaneObject, StringTableLivesWithTheModuleAndReloads) {
  auto module = static_cast<HMODULE>(host_->module());
  EXPECT_EQ(host_->RcData(200), (std::vector<uint8_t>{1, 0, 0, 0}));
  const struct {
    UINT id;
    std::u16string text;
  } entries[] = {{1, u"TZ2"},
                 {2, u"Halvane Object"},
                 {131, u"Object to display HTML or URL links."},
                 {25000, u"Load URL=%0"},
                 {25211, u"Set Zoom Level (0.10 .... 4.00)"},
                 {25263, u"File name"},
                 {26060, u"%o: On Progress"},
                 {27020, u"GetCurrentURL$("},
                 {27153, u"Index"},
                 {27180, u"GetUserAgent$("}};
  char16_t buffer[128];
  for (const auto& entry : entries) {
    // LoadStringW returns 0 for an id that is not in the table, so a missing text stops here
    // before the stale buffer is compared.
    ASSERT_GT(LoadStringW(module, entry.id, buffer, 128), 0) << entry.id;
    EXPECT_EQ(std::u16string(buffer), entry.text);
  }
  host_.reset();
  // The handle is used after the unload on purpose: the same lookup that succeeded above must now
  // find nothing.
  EXPECT_EQ(LoadStringW(module, 25000, buffer, 128), 0) << "the texts go with the module";

  // Loaded again, the module registers its classes anew and makes instances.
  host_ = std::make_unique<TestHost>(HALVANE_MODULE, TestHost::Texts::Wide);
  ASSERT_TRUE(host_->loaded());
  // The new host has a run header of its own, so the frame window set in SetUp has to be given
  // again.
  host_->runHeader().frameWindow = frame_;
  HostInstance* instance = Make();
  ASSERT_NE(instance, nullptr);
  host_->CallAction(instance, 1, {HostParam::Text("<p>again</p>"), HostParam::Int(0)}, false);
  host_->Destroy(instance);
}

using HalvaneObjectDeathTest = HalvaneObject;

TEST_F(HalvaneObjectDeathTest, OleFailureEndsTheProcessWithOne) {
  auto initialize = reinterpret_cast<int32_t (*)(void*, int32_t)>(host_->Symbol("Initialize"));
  auto free = reinterpret_cast<int32_t (*)(void*)>(host_->Symbol("Free"));
  InitializeHost record{};
  // Initialize does nothing while the module is initialized, so it is freed first. Otherwise the
  // call below would never reach OleInitialize and the process would not exit.
  free(&record);
  // The statement runs in a child process, so neither the scripted failure nor the exit touches
  // this one.
  EXPECT_EXIT(
      {
        SetOleInitializeFailure(static_cast<HRESULT>(0x80004005));
        initialize(&record, 1);
      },
      ::testing::ExitedWithCode(1), "");
  // The parent is still in the freed state and has to be initialized before TearDown drops the
  // host.
  initialize(&record, 1);
}

}  // namespace
