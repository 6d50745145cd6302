#pragma once
// Folder making for extraction.

#include <string>
#include <string_view>

// Creates `base` when it does not exist (only that folder, not its parents),
// then every folder of the relative `path` under it, outermost first.
// `path` may end in a separator. Failures are not reported here: the caller
// finds out when it uses the folder.
void MakeFolders(const std::string& base, std::string_view path);

// True when `path` exists and is a folder (symbolic links followed).
bool IsFolder(const std::string& path);
