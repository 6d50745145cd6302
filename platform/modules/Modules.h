// Modules: loading shared objects, per-module string tables, the version query.
#pragma once

#include <string>

#include "platform/base/Types.h"

namespace platform {

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;  // must be sizeof(OSVERSIONINFOW), 276
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276);

constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// Fills the record (version 6.1, NT) when its size field is right; FALSE
// otherwise or while the test hook makes the query fail.
BOOL GetVersionExW(OSVERSIONINFOW* info);
void SetVersionQueryFailure(bool fail);

// dlopen with the UTF-8 path (RTLD_NOW | RTLD_LOCAL); null when it fails
// or for a null path.
HMODULE LoadLibraryA(const char* path);
HMODULE LoadLibraryW(const WCHAR* path);
BOOL FreeLibrary(HMODULE module);
void* GetProcAddress(HMODULE module, const char* name);

// The full path of the shared object (or program) holding `address`; empty
// when it cannot be found or while a test scripts a failure.
std::string GetOwnModulePath(const void* address);
// Test seam: path answers every query; null goes back to dladdr; "" fails.
void SetOwnModulePathOverride(const char* path);

// The process error mode: kept and returned, it changes nothing here (no
// system dialog is ever shown).
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
UINT SetErrorMode(UINT mode);  // the previous mode

// String tables: a module's string `id` is registered by the module (or a
// test) and read back with LoadString.
void SetModuleString(HMODULE module, UINT id, const WCHAR* text);
void ClearModuleStrings();
// Copy string `id` into `buffer` of `size` units, cut to fit with its NUL
// inside (UTF-8 cut at a character boundary); returns the units copied, NUL
// not counted. 0 when there is no such string; a size below 1 writes nothing.
int LoadStringA(HMODULE module, UINT id, char* buffer, int size);
int LoadStringW(HMODULE module, UINT id, WCHAR* buffer, int size);

// Built-in libraries: a name (compared without case) that LoadLibraryA/W
// answer without the file system, resolving entries through `lookup`, which
// answers null for an entry it lacks. A later registration replaces the
// earlier; a null lookup removes the name. FreeLibrary of one does nothing.
using BuiltinLookup = void* (*)(const char* entry);
void RegisterBuiltinLibrary(const char* name, BuiltinLookup lookup);

// The version record of a library's DllGetVersion; cbSize must be 20.
struct DLLVERSIONINFO {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
static_assert(sizeof(DLLVERSIONINFO) == 20);
using DLLGETVERSIONPROC = HRESULT (*)(DLLVERSIONINFO* info);

// Test seam: every path LoadLibraryA/W was given, prefixed "A:" or "W:"
// (UTF-8), in call order; cleared by ClearLoadLibraryLog.
int LoadLibraryLogSize();
const char* LoadLibraryLogEntry(int i);
void ClearLoadLibraryLog();

}  // namespace platform
