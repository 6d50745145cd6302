#include "archive/zipread/ZipNames.h"

namespace {

bool StartsWithParent(const std::string& name) {
  return name.size() >= 3 && name[0] == '.' && name[1] == '.' && IsZipSeparator(name[2]);
}

bool EndsWithParent(const std::string& name) {
  if (name == "..") return true;
  const size_t n = name.size();
  return n >= 3 && name[n - 1] == '.' && name[n - 2] == '.' && IsZipSeparator(name[n - 3]);
}

// Drops everything up to and including the first inner "..": the four spellings
// are tried in this order, each for its first occurrence.
bool DropThroughInnerParent(std::string& name) {
  for (const char* pattern : {"\\..\\", "\\../", "/../", "/..\\"}) {
    const size_t at = name.find(pattern);
    if (at != std::string::npos) {
      name.erase(0, at + 4);
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsZipSeparator(char c) { return c == '\\' || c == '/'; }

std::string SanitizeZipName(std::string_view stored) {
  std::string name(stored);
  for (;;) {
    if (name.size() >= 2 && name[1] == ':') {
      name.erase(0, 2);
    } else if (!name.empty() && IsZipSeparator(name[0])) {
      name.erase(0, 1);
    } else if (StartsWithParent(name)) {
      name.erase(0, 3);
    } else if (DropThroughInnerParent(name)) {
    } else if (EndsWithParent(name)) {
      // "a/.." would name the base's parent once joined; keep "a/".
      name.erase(name.size() - 2);
    } else {
      return name;
    }
  }
}

std::string ToNativePath(std::string_view path) {
  std::string native(path);
  for (char& c : native)
    if (c == '\\') c = '/';
  return native;
}
