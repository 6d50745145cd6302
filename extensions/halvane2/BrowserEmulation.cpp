/*
 * Works out which browser version is installed and stores a matching emulation number for the host
 * programs in the current user's registry. The version goes from ProbeBrowserVersion through
 * EffectiveBrowserVersion to EmulationValue as one number with the major part in the upper 16
 * bits. SplitAppPath supplies the extension that picks the programs. Writing and deleting use the
 * same program list, so pass both the same extension.
 */
#include "halvane2/BrowserEmulation.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "platform/browser/ShellLibrary.h"
#include "platform/modules/Modules.h"
#include "platform/registry/Registry.h"

namespace halvane2 {

using namespace platform;

namespace {

constexpr char16_t kEmulationKey[] =
    u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr char16_t kBrowserKey[] = u"SOFTWARE\\Microsoft\\Internet Explorer";
// 14 characters and the terminator: a longer "Version" does not fit.
constexpr DWORD kVersionBytes = 30;

// The host programs whose browser controls the values apply to.
std::vector<const char16_t*> ProgramsFor(const std::u16string& extension) {
  // The match is exact: the dot is required and the case counts. Any other extension, even an
  // empty one, gets the three-program list.
  if (extension == u".dxq") return {u"pimak.exe"};
  return {u"solvik.exe", u"cremno.exe", u"tarvid.exe"};
}

// The installed browser's major version from its "Version" text; 0 when unreadable.
uint32_t InstalledMajorVersion() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kBrowserKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  BYTE data[kVersionBytes] = {};
  DWORD size = kVersionBytes;
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExW(key, u"Version", nullptr, &type, data, &size);
  RegCloseKey(key);
  // A text too long for the buffer makes the query fail, and so ends here as 0 as well.
  if (status != ERROR_SUCCESS || type != REG_SZ) return 0;
  uint32_t major = 0;
  // Builds each character from two bytes, low byte first, and stops at the first non-digit:
  // "9.0.1" gives 9. The cap of 0xFFFF keeps the later shift by 16 within 32 bits.
  for (DWORD i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (c < u'0' || c > u'9') break;
    major = std::min<uint32_t>(major * 10 + (c - u'0'), 0xFFFF);
  }
  return major;
}

}  // namespace

AppFileName SplitAppPath(const char16_t* path) {
  const std::u16string full = path ? path : u"";
  // The folder is cut off before the dot is sought, so a dot in a folder name can't pass for an
  // extension. "C:\a.b\tool.v2.exe" gives "tool.v2" and ".exe".
  const size_t slash = full.find_last_of(u"\\/");
  const std::u16string file = slash == std::u16string::npos ? full : full.substr(slash + 1);
  const size_t dot = file.rfind(u'.');
  if (dot == std::u16string::npos) return {file, u""};
  return {file.substr(0, dot), file.substr(dot)};
}

uint32_t ProbeBrowserVersion() {
  HMODULE library = LoadLibraryA(kShellBrowserLibrary);
  if (!library) return 0;
  uint32_t version = 0;
  if (auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(library, "DllGetVersion"))) {
    DLLVERSIONINFO info{};
    // DllGetVersion reads the size to tell which struct it was given, so it must be set before the
    // call.
    info.cbSize = sizeof info;
    if (getVersion(&info) >= 0) version = (info.dwMajorVersion & 0xFFFF) << 16 | (info.dwMinorVersion & 0xFFFF);
  }
  FreeLibrary(library);
  return version;
}

uint32_t EffectiveBrowserVersion(uint32_t probed) {
  if (probed != 0x60000) return probed;
  // Only the major part is raised: an installed 8 gives 0x80000. An unreadable version counts as
  // 0, and max then keeps 0x60000.
  return std::max(InstalledMajorVersion() << 16, probed);
}

// Matches whole versions with minor 0: 0x80000 gives 8000, while 0x80001 or a major above 11 gives
// 0. The signed 64-bit type leaves room for -1 beside the 32-bit values.
int64_t EmulationValue(uint32_t version) {
  if (version < 0x70000) return -1;
  // Versions 10 and 11 are (10 << 16) and (11 << 16), like the others.
  switch (version) {
    case 7u << 16: return 7000;
    case 8u << 16: return 8000;
    case 9u << 16: return 9000;
    case 10u << 16: return 10001;
    case 11u << 16: return 11001;
    default: return 0;
  }
}

bool WriteEmulationValues(const std::u16string& extension, uint32_t value) {
  HKEY key = nullptr;
  // Creates the key when it is missing and opens it otherwise. True means that the key was
  // available; the outcome of the single writes is not part of the answer.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kEmulationKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  for (const char16_t* program : ProgramsFor(extension)) {
    RegSetValueExW(key, program, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  RegCloseKey(key);
  return true;
}

void DeleteEmulationValues(const std::u16string& extension) {
  HKEY key = nullptr;
  // Opens without creating, so a missing key is left missing and there is nothing to delete.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kEmulationKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  for (const char16_t* program : ProgramsFor(extension)) RegDeleteValueW(key, program);
  RegCloseKey(key);
}

}  // namespace halvane2
