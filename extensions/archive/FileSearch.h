#pragma once
// A directory search by path with the wildcards "*" (any run of characters)
// and "?" (one character) in its last component.

#include <cstdint>
#include <string>

// Size in bytes of the first file the search for `pattern` finds (names in
// byte order; "." and ".." are not found), 0 for a folder. False when nothing
// matches.
bool FirstFileSize(const std::string& pattern, uint64_t* size);
