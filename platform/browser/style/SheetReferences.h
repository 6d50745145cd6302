#pragma once
// Internal to the browser engine: what a style sheet names that the page
// fetches with it, read through the one CSS reader, so that what a comment
// or a string holds is never fetched.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::browser {

// The URLs a style sheet imports (its @import statements outside any
// block), as written, escapes decoded.
std::vector<std::string> StyleSheetImports(std::string_view css);

// Where the url()s of a style sheet's content declarations (the pictures
// its ::before and ::after boxes show) stand: each reference's offset and
// length, as written.
std::vector<std::pair<size_t, size_t>> ContentPictureSpans(std::string_view css);

}  // namespace platform::browser
