// Folders and what a path names: attributes by path, making folders, and the
// current folder. Paths are UTF-8; backslashes are taken as separators.
#pragma once

#include "platform/base/Types.h"

namespace platform {

// The attributes of what `path` names (those of platform/files/Files.h); a
// symbolic link reads as FILE_ATTRIBUTE_REPARSE_POINT, with
// FILE_ATTRIBUTE_DIRECTORY when it leads to a folder. INVALID_FILE_ATTRIBUTES
// with the last error set when nothing is there.
DWORD GetFileAttributesA(const char* path);
// Makes one folder (security is ignored); FALSE with ERROR_ALREADY_EXISTS
// when something is there, ERROR_PATH_NOT_FOUND when its parent is missing.
BOOL CreateDirectoryA(const char* path, void* security);
// The current folder's path into `buffer` of `size` bytes: its length when
// it fits with its NUL, otherwise the size needed (NUL included) and nothing
// written; 0 on failure.
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);

}  // namespace platform
