#pragma once
// Internal to the browser engine: the depth of a page's markup, bounded
// before the parser sees it. The parser's work for each tag grows with the
// number of elements open, so a million nested elements would keep it busy
// for hours. Browsers' parsers make the elements past a depth of 512
// children of the element at that depth; this does the same on the markup.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::browser {

// `html` with every element that would open deeper than `maxDepth` closed
// at once, so that its content follows it at that depth, and the end tags
// of those elements dropped; nothing when no element nests that deep.
// Depth is counted as the tree builder does, with its implied end tags (a
// new <p> or <li> closes the open one, a cell closes a cell...), closely
// enough that a page of ordinary depth is never changed.
std::optional<std::string> LimitNesting(std::string_view html, size_t maxDepth);

}  // namespace platform::browser
