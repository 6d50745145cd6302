// Internal to platform/files: what the files, moves and folders share.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/files/Files.h"

namespace platform::files_internal {

// The path with backslashes turned into slashes; "" for null.
std::string NativePath(const char* path);
// The UTF-8 form of a UTF-16 path; "" for null.
std::string Utf8Path(const WCHAR* path);
// The error code of a failed system call's errno.
DWORD ErrorOfErrno(int error);
// FILE_ATTRIBUTE_ARCHIVE or _DIRECTORY, with _READONLY when the owner may not write.
DWORD AttributesOf(const struct stat& info);

}  // namespace platform::files_internal
