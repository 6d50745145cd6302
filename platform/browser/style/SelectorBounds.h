#pragma once
// Internal to the browser engine: bounds on matching a page's style rules
// against its elements. The layout library tries every rule on every element
// and answers sibling and structural selectors by walking the parent's
// children from the front, so rules over wide or long pages took minutes.
// Here each element is tried only with the rules that name its tag, one of
// its classes or its id (or no such thing), up to a budget a page; a parent
// answers for its children from positions it counts once; and rules longer
// or more nested than any page needs are not applied.

#include <litehtml/litehtml.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::browser {

// Parts a rule's selector may chain and how deep `:not(` may nest in it.
inline constexpr size_t kMaxSelectorParts = 32;
inline constexpr size_t kMaxNotNesting = 4;
// Text of one pseudo-class, its argument included.
inline constexpr size_t kMaxPseudoClassText = 256;
// Rules tried on elements, over a page's whole style sheet.
inline constexpr size_t kMaxRuleTrials = 2'000'000;

// The rules `sheet` holds, to fill or empty: the library keeps them its own.
litehtml::css_selector::vector& RulesOf(litehtml::css& sheet);

// Whether a selector stays within the bounds above.
bool SelectorWithinBounds(const litehtml::css_selector& selector);

// Whether `element` meets the attribute conditions of `selector` ([a],
// [a=v], [a^=v], [a$=v], [a*=v] and the marked word and dash matches of
// StyleSheetText.h); `own` tells whether the selector has any. Classes and
// ids are left to the library.
bool AttributesMatch(const litehtml::element& element, const litehtml::css_element_selector& selector, bool* own);

// `selector` without the conditions AttributesMatch answers.
litehtml::css_element_selector WithoutOwnAttributes(const litehtml::css_element_selector& selector);

// A structural pseudo-class (first-child, nth-last-of-type(2n+1),
// only-child and the like), as the library reads it: the element is the
// `off`-th (counted from the end when `fromEnd`) or any `num`-th after it
// among its siblings (of its tag when `ofType`); `only` for only-child and
// only-of-type. `negated` for one inside :not().
struct StructuralPseudoClass {
  bool only = false;
  bool ofType = false;
  bool fromEnd = false;
  int num = 0;
  int off = 0;
  bool negated = false;
};

// The structural pseudo-class a pseudo-class selector's text names, or
// the one alone inside its :not(); false for any other.
bool ReadStructuralPseudoClass(std::string_view text, StructuralPseudoClass* out);

// A part of a sheet's rule whose structural pseudo-classes are read once
// and whose :not() compounds are parsed once, which the library does anew
// at every test (seconds for some hundred rules of long :not() compounds).
struct PreparedPart {
  std::vector<StructuralPseudoClass> structural;
  // The compounds inside its :not()s, none with a pseudo-class of its own.
  std::vector<litehtml::css_element_selector> excluded;
  // The compounds of its :has(> ...)s: each one a child must match.
  std::vector<litehtml::css_element_selector> childRequired;
  // The part without those: what is left for the library to match.
  litehtml::css_element_selector rest;
};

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

// The rules a page's elements are tried with, for one laid-out page.
class StyleMatching {
 public:
  StyleMatching();
  ~StyleMatching();
  StyleMatching(const StyleMatching&) = delete;
  StyleMatching& operator=(const StyleMatching&) = delete;

  // Forgets the sheets of the page laid out before.
  void Reset();

  // The rules of `sheet` that may match `element` (whose tag, id and class
  // are given), in the sheet's order; none once the sheet's trials are
  // spent. Valid until the next call.
  // Rules that need an ancestor `ancestors` lacks are left out (and still
  // counted as tried).
  const litehtml::css& Candidates(const litehtml::css& sheet, const char* tag, const char* id, const char* classes,
                                  const AncestorFilter& ancestors);
  // `part` prepared when it is a part of a rule of a sheet given to
  // Candidates since Reset and has such pseudo-classes; null otherwise.
  const PreparedPart* Prepared(const litehtml::css_element_selector& part) const;
  // Forgets the sheets' rules before their sheets may go; the counts stay.
  void ForgetRules();

  // Rules tried so far, over every sheet.
  size_t trials() const { return trials_; }
  // Those of them handed on to match: the ancestors had what they need.
  size_t handedOn() const { return handedOn_; }

 private:
  struct Index;
  std::unordered_map<const litehtml::css*, std::unique_ptr<Index>> indexes_;
  std::unordered_map<const litehtml::css_element_selector*, std::unique_ptr<PreparedPart>> prepared_;
  size_t trials_ = 0;
  size_t handedOn_ = 0;
};

// What a parent knows of its children for sibling and structural
// selectors: their positions among the children the library counts (all
// but text), counted once, and which child first matches a rule.
class SiblingIndex {
 public:
  // Forgets all: the children changed.
  void Reset();

  // The library's answers, from the counted positions.
  bool IsNthChild(const litehtml::elements_vector& children, const litehtml::element& el, int num, int off,
                  bool ofType, bool fromEnd);
  bool IsOnlyChild(const litehtml::elements_vector& children, const litehtml::element& el, bool ofType);
  // The child before `el`, if it matches `selector`.
  litehtml::element::ptr AdjacentMatch(const litehtml::elements_vector& children, const litehtml::element& el,
                                       const litehtml::css_selector& selector, bool applyPseudo, bool* isPseudo);
  // The first child before `el` that matches `selector`.
  litehtml::element::ptr EarlierMatch(const litehtml::elements_vector& children, const litehtml::element& el,
                                      const litehtml::css_selector& selector, bool applyPseudo, bool* isPseudo);

 private:
  struct Position {
    size_t all;     // 1-based among the counted children
    size_t ofType;  // 1-based among those of its tag
  };
  void Count(const litehtml::elements_vector& children);
  const Position* Find(const litehtml::element& el) const;

  bool counted_ = false;
  std::vector<litehtml::element*> order_;  // the counted children
  std::unordered_map<const litehtml::element*, Position> positions_;
  std::unordered_map<std::string, size_t> ofType_;  // counted children of each tag
  struct Scan {
    size_t scanned = 0;  // children tried, from the front
    size_t match = 0;    // 1-based position of the first match; 0 for none yet
    bool pseudo = false;
  };
  struct KeyHash {
    size_t operator()(const std::pair<const litehtml::css_selector*, bool>& key) const {
      return std::hash<const void*>()(key.first) ^ key.second;
    }
  };
  std::unordered_map<std::pair<const litehtml::css_selector*, bool>, Scan, KeyHash> scans_;
};

}  // namespace platform::browser
