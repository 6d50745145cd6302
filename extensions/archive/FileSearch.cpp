/*
 * Splits the pattern at its last slash, lists that folder and measures the smallest matching name.
 * A last component without wildcards skips the listing and goes straight to stat. Wildcards in the
 * folder part are taken literally.
 */
#include "archive/FileSearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

namespace {

bool SizeOf(const std::string& path, uint64_t* size) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  *size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  return true;
}

// Whether `name` matches the wildcard `pattern` as a whole (case-sensitive).
bool WildcardMatch(const char* pattern, const char* name) {
  // Greedy with one step of backtracking to the last "*": linear enough for names.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      // Lets the last "*" swallow one more character and retries: for "*ab" on "aab", 'b' fails at
      // the second 'a', so matching restarts there and succeeds.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace

bool FirstFileSize(const std::string& pattern, uint64_t* size) {
  const size_t slash = pattern.rfind('/');
  // Keeps the slash, so folder plus name is a usable path: "a/b*" gives "a/" and "b*".
  const std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (last.find_first_of("*?") == std::string::npos) return SizeOf(pattern, size);

  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  std::optional<std::string> first;
  while (const dirent* item = readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    // readdir promises no order, so the smallest name is kept.
    if (WildcardMatch(last.c_str(), name.c_str()) && (!first || name < *first)) first = name;
  }
  closedir(dir);
  return first && SizeOf(folder + *first, size);
}
