#pragma once
// Entry names and extraction targets: sanitising and path composition.
// Both "\" and "/" separate path components.

#include <string>
#include <string_view>

bool IsZipSeparator(char c);

// Makes a stored name (or a caller's target) safe to join under a base folder:
// repeatedly drops a drive prefix "X:", a leading separator, a leading "../"
// and everything up to and including the first "/../" (any separators), and a
// final ".." component. No ".." component and no absolute path remains.
std::string SanitizeZipName(std::string_view name);

// The path as the file system takes it: every "\" becomes "/".
std::string ToNativePath(std::string_view path);
