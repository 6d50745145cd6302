#pragma once
// Internal to the browser engine: how a page's style rules reach the
// engine's selector matcher (document/Selector.h), and bounds on matching
// them against its elements. Each element is tried only with the rules
// that name its tag, one of its classes or its id (or no such thing), and
// whose ancestors its ancestors may hold, up to a budget a page.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/browser/document/Selector.h"
#include "platform/browser/style/StyleRules.h"

namespace platform::browser {

// Rules tried on elements, over a page's whole style sheet.
inline constexpr size_t kMaxRuleTrials = 2'000'000;
// Compounds of rules tried on elements, over a page: :has() and sibling
// combinators may each walk many elements. Past them, what is left of the
// page's rules matches nothing.
inline constexpr size_t kMaxMatchSteps = 20'000'000;

// The tags, ids and classes of an element's ancestors, as the bits of a
// Bloom filter: a rule that names, left of a descendant or child
// combinator, one that none of them has cannot match the element, and is
// not tried. A descendant rule tried by walking up the ancestors made long
// sheets over deep pages take seconds.
class AncestorFilter {
 public:
  // Adds the keys of an element with `tag`, `id` and `classes` (any null).
  void Add(const char* tag, const char* id, const char* classes);
  // One tag, id or class, in any case.
  void AddKey(std::string_view key);
  // Adds the keys of `other`.
  void Merge(const AncestorFilter& other);
  // Whether every key of `required` may be here.
  bool Covers(const AncestorFilter& required) const;

 private:
  uint64_t bits_[4] = {};
};

// A rule of a sheet that may match an element.
struct RuleCandidate {
  const StyleRule* rule;
};

// The rules a page's elements are tried with, for one laid-out page.
class StyleMatching {
 public:
  StyleMatching();
  ~StyleMatching();
  StyleMatching(const StyleMatching&) = delete;
  StyleMatching& operator=(const StyleMatching&) = delete;

  // Starts the counts again, for a build or a restyle. The sheets' indexes
  // stay: each is made again when its sheet's serial moves on.
  void Reset();

  // The rules of `sheet` that may match `element` (whose tag, id and class
  // are given), in the sheet's order; none once the sheet's trials are
  // spent. Valid until the next call.
  // Rules that need an ancestor `ancestors` lacks are left out (and still
  // counted as tried).
  const std::vector<RuleCandidate>& Candidates(const RuleSheet& sheet, const char* tag, const char* id,
                                               const char* classes, const AncestorFilter& ancestors);
  // Forgets the sheets' indexes (their memory); the counts stay.
  void ForgetRules();

  // Counts a step of matching; false once the page's steps are spent.
  bool SpendStep() { return ++steps_ <= kMaxMatchSteps; }

  // Rules tried so far, over every sheet.
  size_t trials() const { return trials_; }
  // Those of them handed on to match: the ancestors had what they need.
  size_t handedOn() const { return handedOn_; }

 private:
  struct Index;
  std::unordered_map<const RuleSheet*, std::unique_ptr<Index>> indexes_;
  std::vector<RuleCandidate> picked_;
  size_t trials_ = 0;
  size_t handedOn_ = 0;
  size_t steps_ = 0;
};

}  // namespace platform::browser
