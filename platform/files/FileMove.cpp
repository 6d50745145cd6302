/*
 * Renames and deletes files: the narrow and wide entry points bring their paths to one native form
 * through Native, then Move and Delete each act through one POSIX call and turn errno into the
 * thread's last error. Of the flags, only MOVEFILE_REPLACE_EXISTING is looked at.
 */
#include "platform/files/FileMove.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepage/CodePage.h"
#include "platform/files/Files.h"
#include "platform/files/FilesInternal.h"

namespace platform {

namespace {

using files_internal::ErrorOfErrno;
using files_internal::NativePath;
using files_internal::Utf8Path;

std::string Native(const char* path) { return NativePath(path); }
std::string Native(const WCHAR* path) { return NativePath(Utf8Path(path).c_str()); }

BOOL Move(const std::string& from, const std::string& to, DWORD flags) {
  struct stat st;
  // rename replaces an existing file without asking, so when the flag is absent the target has to
  // be looked for first; finding one leaves both paths untouched.
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && stat(to.c_str(), &st) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return 0;
  }
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    SetLastError(ErrorOfErrno(errno));
    return 0;
  }
  return 1;
}

BOOL Delete(const std::string& path) {
  if (unlink(path.c_str()) != 0) {
    SetLastError(ErrorOfErrno(errno));
    return 0;
  }
  return 1;
}

}  // namespace

BOOL MoveFileExA(const char* from, const char* to, DWORD flags) { return Move(Native(from), Native(to), flags); }
BOOL MoveFileExW(const WCHAR* from, const WCHAR* to, DWORD flags) { return Move(Native(from), Native(to), flags); }
BOOL DeleteFileA(const char* path) { return Delete(Native(path)); }
BOOL DeleteFileW(const WCHAR* path) { return Delete(Native(path)); }

}  // namespace platform
