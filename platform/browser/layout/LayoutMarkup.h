#pragma once
// Internal to the browser engine: a page's markup as its layout is given it.
// The layout is built from a serialisation of the document, bounded so that
// no page a script builds costs it more than about a second.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/browser/document/Dom.h"

namespace platform::browser {

// The layout takes about a second and a gigabyte for each few hundred
// thousand elements and words it is given: it is given a page's first ones
// (elements, comments and words of text) up to this many, which a script
// setting a few megabytes of markup would pass.
inline constexpr size_t kMaxLaidOutItems = 150000;
// An element costs the layout some tens of times what a word does (its
// object, its computed style): of those items, at most this many are
// elements, which keeps a page of elements to about a second.
inline constexpr size_t kMaxLaidOutElements = 30000;
// The layout copies and parses attribute values at about a second for each
// few tens of megabytes: it is given them up to this many bytes in all, and
// an attribute whose value would pass that is left out.
inline constexpr size_t kMaxLaidOutAttributeBytes = size_t{16} << 20;
// The layout holds a text several times over (its tree's copy, its
// words') and takes about a second for each few megabytes of it: it is
// given the texts of a page up to this many bytes in all.
inline constexpr size_t kMaxLaidOutTextBytes = size_t{2} << 20;

// `node` with its tags as the layout is given it: no deeper than the
// parser's kMaxTreeDepth, at most kMaxAttributes of an element's attributes
// whatever its scripts set, controls' current values, table cells' spans as
// HTML reads them, and within the limits above. `extra` may append attribute
// text (" name=\"value\"") to each element written; null adds none.
// `written` (may be null) notes where each element stands.
// With `reuse`, elements unchanged since its markup are copied from it:
// `kept` is a bound of what that markup holds, and what is written besides
// keeps within the limits less it. *usage (may be null) is a bound of what
// the markup holds; where it says cut, the markup may read otherwise than
// one written anew.
std::string LayoutMarkup(const Node* node, const std::function<void(const Node*, std::string& out)>& extra = nullptr,
                         std::vector<WrittenElement>* written = nullptr, const SerializeReuse* reuse = nullptr,
                         const SerializeUsage& kept = {}, SerializeUsage* usage = nullptr);

}  // namespace platform::browser
