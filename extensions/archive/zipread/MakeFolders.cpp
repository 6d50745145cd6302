/*
 * Creates folder chains for extraction by recursing to the outermost folder first, skipping
 * whatever already exists.
 */
#include "archive/zipread/MakeFolders.h"

#include "archive/zipread/ZipNames.h"
#include "platform/files/Files.h"
#include "platform/files/Folders.h"

namespace {

bool Exists(const std::string& path) {
  return platform::GetFileAttributesA(path.c_str()) != platform::INVALID_FILE_ATTRIBUTES;
}

void MakeFolder(const std::string& path) {
  if (!Exists(path)) platform::CreateDirectoryA(path.c_str(), nullptr);
}

}  // namespace

bool IsFolder(const std::string& path) {
  const platform::DWORD attributes = platform::GetFileAttributesA(path.c_str());
  return attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_DIRECTORY);
}

// `base` and `path` are joined as they are, so a nonempty `base` must end in a separator. "out/"
// with "a/b" makes "out/", "out/a", then "out/a/b".
void MakeFolders(const std::string& base, std::string_view path) {
  if (!base.empty()) MakeFolder(base);
  if (path.empty()) return;
  const size_t last = path.find_last_of("\\/");
  if (last != std::string_view::npos && last > 0) MakeFolders(base, path.substr(0, last));
  MakeFolder(base + std::string(path));
}
