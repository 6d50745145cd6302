#pragma once
// Internal to the browser engine: the depth of a page's markup and the
// attributes of its tags, bounded before the parser sees them. The parser's
// work for each tag grows with the number of elements open, so a million
// nested elements would keep it busy for hours. Browsers' parsers make the
// elements past a depth of 512 children of the element at that depth; this
// does the same on the markup. The parser also compares each attribute of a
// tag with every one before it, so a tag keeps only its first attributes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::browser {

// `html` with every element that would open deeper than `maxDepth` closed
// at once, so that its content follows it at that depth, and the end tags
// of those elements dropped, and every tag's attributes past the first
// `maxAttributes` dropped; nothing when no element nests that deep and no
// tag has that many.
// Depth is counted as the tree builder does, with its implied end tags (a
// new <p> or <li> closes the open one, a cell closes a cell...), closely
// enough that a page of ordinary depth is never changed.
std::optional<std::string> LimitNesting(std::string_view html, size_t maxDepth, size_t maxAttributes);

}  // namespace platform::browser
