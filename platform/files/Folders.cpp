/*
 * Turns Win32-style folder calls into POSIX ones. A path first goes through NativePath, and a
 * failing call leaves its translated errno as the thread's last error beside its failure value.
 */
#include "platform/files/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/files/Files.h"
#include "platform/files/FilesInternal.h"

namespace platform {

using files_internal::AttributesOf;
using files_internal::ErrorOfErrno;
using files_internal::NativePath;

DWORD GetFileAttributesA(const char* path) {
  const std::string p = NativePath(path);
  struct stat info;
  if (p.empty() || lstat(p.c_str(), &info) != 0) {
    SetLastError(p.empty() ? ERROR_PATH_NOT_FOUND : ErrorOfErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISLNK(info.st_mode)) {
    struct stat target;
    // lstat saw the link itself; this stat follows it. A dangling link fails here and reads as a
    // plain reparse point, not as an error.
    const bool folder = stat(p.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    return FILE_ATTRIBUTE_REPARSE_POINT | (folder ? FILE_ATTRIBUTE_DIRECTORY : 0);
  }
  return AttributesOf(info);
}

BOOL CreateDirectoryA(const char* path, void*) {
  const std::string p = NativePath(path);
  if (p.empty() || mkdir(p.c_str(), 0777) != 0) {
    const int e = p.empty() ? ENOENT : errno;
    SetLastError(e == ENOENT ? ERROR_PATH_NOT_FOUND : e == EEXIST ? ERROR_ALREADY_EXISTS : ErrorOfErrno(e));
    return FALSE;
  }
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) {
    SetLastError(ErrorOfErrno(errno));
    return 0;
  }
  const DWORD length = DWORD(strlen(cwd));
  // For "/tmp" a size of 4 returns 5 and writes nothing; a size of 5 copies the NUL too and
  // returns 4.
  if (!buffer || size <= length) return length + 1;
  memcpy(buffer, cwd, length + 1);
  return length;
}

}  // namespace platform
