#include "archive/zipread/MakeFolders.h"

#include <sys/stat.h>

#include "archive/zipread/ZipNames.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(ToNativePath(path).c_str(), &st) == 0;
}

void MakeFolder(const std::string& path) {
  if (!Exists(path)) mkdir(ToNativePath(path).c_str(), 0777);
}

}  // namespace

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(ToNativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void MakeFolders(const std::string& base, std::string_view path) {
  if (!base.empty()) MakeFolder(base);
  if (path.empty()) return;
  const size_t last = path.find_last_of("\\/");
  if (last != std::string_view::npos && last > 0) MakeFolders(base, path.substr(0, last));
  MakeFolder(base + std::string(path));
}
