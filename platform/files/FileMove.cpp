#include "platform/files/FileMove.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepage/CodePage.h"
#include "platform/files/Files.h"

namespace platform {

namespace {

constexpr DWORD kErrorAlreadyExists = 183;

std::string Native(const char* path) {
  std::string p(path ? path : "");
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

std::string Native(const WCHAR* path) {
  if (!path) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, path, -1, out.data(), n, nullptr, nullptr);
  out.resize(out.find('\0') == std::string::npos ? out.size() : out.find('\0'));
  return Native(out.c_str());
}

DWORD ErrorOf(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_ACCESS_DENIED;
  }
}

BOOL Move(const std::string& from, const std::string& to, DWORD flags) {
  struct stat st;
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && stat(to.c_str(), &st) == 0) {
    SetLastError(kErrorAlreadyExists);
    return 0;
  }
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    SetLastError(ErrorOf(errno));
    return 0;
  }
  return 1;
}

BOOL Delete(const std::string& path) {
  if (unlink(path.c_str()) != 0) {
    SetLastError(ErrorOf(errno));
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
