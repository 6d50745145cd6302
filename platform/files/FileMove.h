// Renaming files: MoveFileEx with replacement, so a file can be written
// beside its final name and put in place only when complete.
#pragma once

#include "platform/base/Types.h"

namespace platform {

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;

// Moves `from` to `to` (replacing it only with MOVEFILE_REPLACE_EXISTING);
// 0 with the last error set on failure.
BOOL MoveFileExA(const char* from, const char* to, DWORD flags);
BOOL MoveFileExW(const WCHAR* from, const WCHAR* to, DWORD flags);
BOOL DeleteFileA(const char* path);
BOOL DeleteFileW(const WCHAR* path);

}  // namespace platform
