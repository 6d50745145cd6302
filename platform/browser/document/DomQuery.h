#pragma once
// Internal to the browser engine: the selectors pages query their document
// with (querySelector, matches): type, universal, id, class and attribute
// selectors, the structural pseudo-classes, :not() and the four combinators.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/document/Dom.h"

namespace platform::browser {

// A script's query of more than this many compound parts, or :not() nested
// deeper than kMaxQueryNesting, is refused as invalid (style rules have caps
// of their own, in SelectorBounds.h).
inline constexpr size_t kMaxQueryParts = 64;
inline constexpr size_t kMaxQueryNesting = 8;

struct SelectorList;

class Selector {
 public:
  // Null when `text` is no selector list we understand.
  static std::unique_ptr<Selector> Parse(const std::string& text);
  ~Selector();
  Selector(const Selector&) = delete;
  Selector& operator=(const Selector&) = delete;

  // `stop` is asked as the match walks; once it answers true the node
  // counts as not matching.
  bool Matches(const Node* node, const std::function<bool()>& stop) const;

 private:
  Selector();
  std::unique_ptr<SelectorList> list_;
};

// The whitespace-separated tokens of a class attribute.
std::vector<std::string> ClassTokens(const std::string& text);

}  // namespace platform::browser
