// The registry: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE with their keys and
// REG_SZ / REG_DWORD values, in memory. Once a folder is named, the store is
// read from its file and every change is written back atomically (a temporary
// file renamed over it), so another process sees each complete state.
// Key and value names compare without case (ASCII).
#pragma once

#include "platform/base/Types.h"

namespace platform {

struct HKEY__;
using HKEY = HKEY__*;
using LSTATUS = int32_t;
using REGSAM = DWORD;

inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001});
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002});

constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
constexpr LSTATUS ERROR_MORE_DATA = 234;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Creates the key and its parents as needed; `disposition` may be null.
LSTATUS RegCreateKeyExW(HKEY root, const WCHAR* subKey, DWORD reserved, WCHAR* keyClass, DWORD options,
                        REGSAM access, void* security, HKEY* result, DWORD* disposition);
LSTATUS RegOpenKeyExW(HKEY root, const WCHAR* subKey, DWORD options, REGSAM access, HKEY* result);
LSTATUS RegCloseKey(HKEY key);
// Copies at most *size bytes: a value larger than *size copies nothing and
// answers ERROR_MORE_DATA. *size becomes the value's size; null data asks
// for the size only. A REG_SZ value's size counts its terminator.
LSTATUS RegQueryValueExW(HKEY key, const WCHAR* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Stores `size` bytes; a REG_DWORD must be 4 bytes.
LSTATUS RegSetValueExW(HKEY key, const WCHAR* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValueW(HKEY key, const WCHAR* name);

// Test seam: the folder whose file holds the store ("registry.dat"); the
// store is reloaded from it (empty when there is none). Null keeps the store
// in memory only. ResetRegistry empties the store and forgets the folder.
void SetRegistryFolder(const char* folder);
void ResetRegistry();

}  // namespace platform
