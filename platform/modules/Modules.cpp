/*
 * Answers module calls from tables kept in memory first, then from the dynamic loader. A load
 * looks for a built-in library by folded name before trying dlopen, and the handle it returns
 * decides later whether GetProcAddress and FreeLibrary go to the built-in record or to dlsym and
 * dlclose. Strings are held per module and id, and are copied out under the lock before they are
 * cut to the caller's buffer. Scripted answers for the version query and the module path take
 * precedence over the real ones.
 */
#include "platform/modules/Modules.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/codepage/CodePage.h"

namespace platform {
namespace {
std::atomic<bool> g_version_fails{false};
// Guards the string, library and log tables and the scripted path; the two atomics are used
// without it.
std::mutex g_mutex;
std::map<std::pair<HMODULE, UINT>, std::u16string> g_strings;
std::vector<std::string> g_load_log;
std::atomic<UINT> g_error_mode{0};
// Kept apart from the path, since an empty scripted path is itself an answer and differs from no
// script.
bool g_own_path_scripted = false;
std::string g_own_path;

std::string to_utf8(const WCHAR* text) {
  // The length of -1 makes the count include the NUL, so "ab" needs 3 units; the resize below
  // trims the result back to 2. A failed conversion gives an empty string.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(strlen(out.c_str()));
  return out;
}

// A built-in library's handle is the address of its record here.
struct BuiltinLibrary {
  BuiltinLookup lookup = nullptr;
};
std::map<std::string, BuiltinLibrary> g_builtins;

// Only ASCII letters are folded; the bytes of multi-byte UTF-8 characters pass unchanged.
std::string folded(const char* name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The pointer stays valid after the lock is released because map nodes do not move and records are
// not erased.
BuiltinLibrary* find_builtin(HMODULE module) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto& [name, library] : g_builtins) {
    if (reinterpret_cast<HMODULE>(&library) == module) return &library;
  }
  return nullptr;
}

HMODULE load(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_builtins.find(folded(path.c_str()));
    if (it != g_builtins.end() && it->second.lookup) return reinterpret_cast<HMODULE>(&it->second);
  }
  // Called without the lock: the loaded object's static initialisers may register strings or
  // libraries, which takes the same mutex. A removed built-in name also ends up here.
  return reinterpret_cast<HMODULE>(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
}

bool find_string(HMODULE module, UINT id, std::u16string& text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_strings.find({module, id});
  if (it == g_strings.end()) return false;
  text = it->second;
  return true;
}
}  // namespace

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  // The size must match exactly; on failure the record is left untouched.
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) || g_version_fails) return FALSE;
  info->dwMajorVersion = 6;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 7601;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}

void SetVersionQueryFailure(bool fail) { g_version_fails = fail; }

std::string GetOwnModulePath(const void* address) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_own_path_scripted) return g_own_path;
  }
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

void SetOwnModulePathOverride(const char* path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_own_path_scripted = path != nullptr;
  g_own_path = path ? path : "";
}

UINT SetErrorMode(UINT mode) { return g_error_mode.exchange(mode); }

HMODULE LoadLibraryA(const char* path) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Logged before the attempt, so failed loads and null paths appear too.
    g_load_log.push_back(std::string("A:") + (path ? path : "(null)"));
  }
  return path ? load(path) : nullptr;
}

HMODULE LoadLibraryW(const WCHAR* path) {
  const std::string utf8 = path ? to_utf8(path) : std::string();
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_load_log.push_back("W:" + (path ? utf8 : std::string("(null)")));
  }
  return path ? load(utf8) : nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  // Tested first because a built-in handle is a record's address, which dlclose must not be given.
  if (find_builtin(module)) return TRUE;
  return module && dlclose(module) == 0 ? TRUE : FALSE;
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  // A removed library's handle is still recognised here and answers null for each name, without
  // reaching dlsym.
  if (BuiltinLibrary* builtin = find_builtin(module)) return builtin->lookup ? builtin->lookup(name) : nullptr;
  return dlsym(module, name);
}

void RegisterBuiltinLibrary(const char* name, BuiltinLookup lookup) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Records stay (with a null lookup) so that a handle never dangles.
  g_builtins[folded(name)].lookup = lookup;
}

void SetModuleString(HMODULE module, UINT id, const WCHAR* text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (text) g_strings[{module, id}] = text;
  else g_strings.erase({module, id});
}

void ClearModuleStrings() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_strings.clear();
}

int LoadStringW(HMODULE module, UINT id, WCHAR* buffer, int size) {
  if (!buffer || size < 1) return 0;
  std::u16string text;
  if (!find_string(module, id, text)) {
    buffer[0] = 0;
    return 0;
  }
  size_t keep = text.size() < size_t(size) ? text.size() : size_t(size - 1);
  // Avoids leaving half a surrogate pair. For "a" plus one pair (3 units) and a size of 3, keep
  // starts at 2, the unit before the cut is a high surrogate, and keep drops to 1.
  if (keep < text.size() && keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] < 0xDC00) --keep;
  memcpy(buffer, text.data(), keep * sizeof(WCHAR));
  buffer[keep] = 0;
  return int(keep);
}

int LoadStringA(HMODULE module, UINT id, char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  std::u16string text;
  buffer[0] = 0;
  if (!find_string(module, id, text)) return 0;
  const std::string utf8 = to_utf8(text.c_str());
  // The cut then moves back while it would fall on a continuation byte: "aé" is the bytes 61 C3
  // A9, so a size of 3 starts at 2, meets A9 and keeps 1.
  size_t keep = utf8.size() < size_t(size) ? utf8.size() : size_t(size - 1);
  while (keep < utf8.size() && keep > 0 && (uint8_t(utf8[keep]) & 0xC0) == 0x80) --keep;
  memcpy(buffer, utf8.data(), keep);
  buffer[keep] = 0;
  return int(keep);
}

int LoadLibraryLogSize() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return int(g_load_log.size());
}

const char* LoadLibraryLogEntry(int i) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The text belongs to the log, so copy it if it is needed beyond the next load or clear.
  return i >= 0 && size_t(i) < g_load_log.size() ? g_load_log[size_t(i)].c_str() : nullptr;
}

void ClearLoadLibraryLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_load_log.clear();
}

}  // namespace platform
