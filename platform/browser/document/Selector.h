#pragma once
// Internal to the browser engine: the engine's one selector matcher. Style
// rules and a script's queries (querySelector, querySelectorAll, matches)
// are read and matched here, over the document's nodes or the layout's
// elements alike (each through a SelectorTree), so a selector either works
// the same way in both or is refused in both: a refused rule is dropped,
// a refused query is a SyntaxError.
//
// Understood: type, universal, id, class and attribute selectors ([a],
// = ~= |= ^= $= *=, with an i flag); the four combinators; :not() and
// :has() of selector lists; :first-, :last-, :only-child and -of-type,
// :nth-child, :nth-last-child, :nth-of-type, :nth-last-of-type (an+b,
// odd, even); :empty, :root, :checked, :disabled, :enabled, :link; the
// user action and history pseudo-classes (:hover, :visited and the like),
// which the view never has, match nothing; ::before and ::after end a style
// rule's selector and match no element of a query, as do the
// pseudo-elements the view does not draw (::first-line, ::selection and
// the like), whose rules apply to nothing; the four of CSS 2 may take one
// colon.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/browser/document/Dom.h"

namespace platform::browser {

// Compounds one complex selector may chain, and how deep :not() and :has()
// may nest in it; past them a selector is refused.
inline constexpr size_t kMaxSelectorParts = 32;
inline constexpr size_t kMaxSelectorNesting = 4;

// The tree a selector is matched in. An element is an opaque handle of the
// tree's own (null: none); a tree may keep answers while it is matched
// against and does not change.
class SelectorTree {
 public:
  using Element = const void*;
  // Names a test a matcher repeats over many elements, for trees that keep
  // its answers: the same key always names the same test.
  struct Key {
    const void* test;
    size_t part;
    bool operator==(const Key& other) const { return test == other.test && part == other.part; }
  };
  using Test = std::function<bool(Element)>;

  virtual ~SelectorTree() = default;
  // Its parent element; null for the root and for an element with none.
  virtual Element Parent(Element e) = 0;
  // Whether it is the root of its document.
  virtual bool IsRoot(Element e) = 0;
  // Its tag, in lower case.
  virtual std::string_view Tag(Element e) = 0;
  // The value of its attribute `name` (lower case); null when absent.
  virtual const char* Attribute(Element e, const std::string& name) = 0;
  // Whether a check box or radio button is checked, an option selected:
  // by default its checked (selected) attribute.
  virtual bool Checked(Element e);
  // Its element children in order, each given to `visit` until it answers true.
  virtual void ForEachChild(Element e, const Test& visit) = 0;
  // Whether it holds an element or a text of at least one letter.
  virtual bool HasContent(Element e) = 0;
  // The element before it among its parent's children; null for none.
  virtual Element PreviousSibling(Element e) = 0;
  // The element after it among its parent's children; null for none.
  virtual Element NextSibling(Element e) = 0;
  // Its 1-based position among its parent's element children (of its tag
  // only when `ofType`), counted from the end when `fromEnd`.
  virtual int64_t Position(Element e, bool fromEnd, bool ofType);
  // Whether `test` (named by `key`) holds for an ancestor of `e`.
  virtual bool AnyAncestor(Element e, Key key, const Test& test);
  // Whether `test` (named by `key`) holds for a sibling before `e`.
  virtual bool AnyEarlierSibling(Element e, Key key, const Test& test);
  // Whether `test` (named by `key`) holds for a sibling after `e`.
  virtual bool AnyLaterSibling(Element e, Key key, const Test& test);
  // Whether `test` (named by `key`) holds for an element below `e`.
  virtual bool AnyDescendant(Element e, Key key, const Test& test);
  // Asked as a match walks; once it answers true, what is left counts as
  // not matching.
  virtual bool Stop() { return false; }
};

// Where a style rule's declarations go: the element or one of its boxes;
// Other for a part of it the view does not draw.
enum class PseudoElement { None, Before, After, Other };

struct ParsedSelectors;

class Selector {
 public:
  // Null when `text` is no selector list we understand or past the bounds.
  static std::unique_ptr<Selector> Parse(std::string_view text);
  ~Selector();
  Selector(const Selector&) = delete;
  Selector& operator=(const Selector&) = delete;

  // Whether `e` matches a selector of the list that names no pseudo-element.
  bool Matches(SelectorTree& tree, SelectorTree::Element e) const;

  // As a style rule, whose list holds one selector: whether `e` matches it,
  // the pseudo-element named left aside.
  bool MatchesRule(SelectorTree& tree, SelectorTree::Element e) const;
  // The selectors in the list.
  size_t size() const;
  // The first selector's pseudo-element.
  PseudoElement Target() const;
  // The first selector's specificity: ids, then classes, attributes and
  // pseudo-classes, then tags and pseudo-elements.
  struct Specificity {
    int32_t ids = 0, classes = 0, tags = 0;
  };
  Specificity SpecificityOf() const;
  // What the element must have to match the first selector: the id, a
  // class and the tag of its rightmost compound (each empty when none).
  void SubjectKeys(std::string* id, std::string* cls, std::string* tag) const;
  // The tags, ids and classes some ancestor of a matching element must
  // have, each given to `visit`.
  void AncestorKeys(const std::function<void(std::string_view)>& visit) const;
  // Whether a change to an element's attributes may change what this
  // list matches beyond the element and its descendants: a sibling
  // combinator or :has() anywhere in it.
  bool ReachesPastDescendants() const;
  // How far among its siblings what decides an element's match may lie:
  // none (0); the siblings right before and after it, or their presence
  // (1: :first-child, :last-child, :only-child, a `+`); any sibling, or
  // its children's presence (2: :nth-*, *-of-type, `~`, :has(), :empty).
  int SiblingReach() const;
  // Whether the siblings of an element with `tag`, `id` and `classes`
  // (the class attribute) may decide whether it or an element below it
  // matches: what reads siblings (a `+` or `~`, a structural
  // pseudo-class, :has()) stands in a compound the element could be the
  // subject of, or in any other compound. `ancestorsHave` tells whether
  // some ancestor of the element has a tag, id or class.
  bool SiblingsMayDecideFor(std::string_view tag, std::string_view id, std::string_view classes,
                            const std::function<bool(std::string_view)>& ancestorsHave) const;
  // Whether an attribute selector in the list reads `name` (lower case).
  bool ReadsAttribute(std::string_view name) const;

 private:
  Selector();
  std::unique_ptr<ParsedSelectors> list_;
};

// The document's nodes as a SelectorTree; an element is a `const Node*`.
// `stop` (may be empty) is asked as the match walks.
class NodeTree final : public SelectorTree {
 public:
  explicit NodeTree(std::function<bool()> stop = {}) : stop_(std::move(stop)) {}
  Element Parent(Element e) override;
  bool IsRoot(Element e) override;
  std::string_view Tag(Element e) override;
  const char* Attribute(Element e, const std::string& name) override;
  bool Checked(Element e) override;
  void ForEachChild(Element e, const Test& visit) override;
  bool HasContent(Element e) override;
  Element PreviousSibling(Element e) override;
  Element NextSibling(Element e) override;
  bool Stop() override { return stop_ && stop_(); }

 private:
  std::function<bool()> stop_;
};

// Whether the whitespace-separated `list` holds `token`.
bool HasToken(std::string_view list, std::string_view token);
// The whitespace-separated tokens of a class attribute.
std::vector<std::string> ClassTokens(const std::string& text);

}  // namespace platform::browser
