#pragma once
// Internal to the browser engine: an element's cascade, worked out here
// and handed to its layout whole. The matcher notes each declaration block
// the element matched in cascade order (the master sheet's rules, then the
// presentational hints, then the page's rules, each sheet's sorted by
// specificity and order; importance kept as the declarations are combined),
// and the element's computed declarations are its cascaded ones with its
// style attribute after them and its var()s substituted, in the form the
// layout library reads.

#include <litehtml/litehtml.h>

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/browser/style/CustomProperties.h"

namespace platform::browser {

class PageMemory;

// Rules' declaration blocks parsed once for a page, by their text and their
// sheet's URL, so that rebuilds and the many elements a rule matches do not
// parse them again. Charged to the page's memory while kept.
class DeclarationCache {
 public:
  DeclarationCache() = default;
  ~DeclarationCache();
  DeclarationCache(const DeclarationCache&) = delete;
  DeclarationCache& operator=(const DeclarationCache&) = delete;

  // The account the parses are charged to; null: none. Kept, not owned.
  void SetMemory(PageMemory* memory) { memory_ = memory; }
  // The declarations of `text` parsed; null where the parse depends on the
  // element (var()) or the page's memory has no room for it, and the
  // caller parses the text itself.
  const litehtml::style* Find(const std::string& text, const std::string& base);
  // Forgets every parse, giving back its charge.
  void Clear();

 private:
  std::unordered_map<std::string, litehtml::style> parsed_;
  size_t bytes_ = 0;  // charged to `memory_`
  PageMemory* memory_ = nullptr;
};

// Whether the declaration of `name` in `style` is important.
bool CascadedImportant(const litehtml::style& style, const char* name);

// The declared properties of `style` as one text: names, values and
// importance. Siblings whose cascades write the same text compute the same
// style under one parent.
void AppendDeclared(const litehtml::style& style, std::string& out);

// One element's cascade, from the rules it matched to the declarations its
// layout is handed.
class ElementCascade {
 public:
  // Notes a matched rule's declaration block `text` (its sheet's URL
  // `base`) after those noted before it, for `element`; `cache` may be
  // null. A rule noted after the computed style was taken begins a new
  // cascade.
  void AddRule(const std::string& text, const std::string& base, DeclarationCache* cache,
               const litehtml::element& element);
  // Notes declarations given as the library's own (presentational hints,
  // which stand between the master sheet's rules and the page's).
  void AddDeclared(const litehtml::style& declared);
  // Notes presentational hints given as declaration text.
  void AddHints(const std::string& text, const litehtml::element& element);

  // The cascaded value of `name` noted so far; null where none is.
  const char* Cascaded(const char* name) const { return declared_.get_property(name); }
  // The cascaded declarations noted so far.
  const litehtml::style& Declared() const { return declared_; }
  // Whether what was noted holds var()s or custom properties, which the
  // element's ancestors take part in.
  bool HoldsVariables() const { return !variables_.Empty(); }

  // Hands the element's computed declarations to `computed` (replacing
  // what it held): the cascaded ones, then the declarations of its style
  // attribute `own` (only one holding var(); empty for none), var()s
  // substituted against its parent's `inherited` custom properties.
  // `element` is the one styled. Returns its custom properties, for its
  // children.
  std::shared_ptr<const VariableScope> TakeComputed(litehtml::style& computed, const std::string& own,
                                                    const std::shared_ptr<const VariableScope>& inherited,
                                                    const litehtml::element& element);
  // Forgets what was noted: the element took a sibling's computed style.
  void Drop();

 private:
  void BeginAnew();

  litehtml::style declared_;  // empty once taken
  VariableCascade variables_;
  bool taken_ = false;  // the computed style was handed on; the next rule starts anew
};

}  // namespace platform::browser
