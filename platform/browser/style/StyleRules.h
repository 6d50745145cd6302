#pragma once
// Internal to the browser engine: a style sheet's rules as the engine keeps
// them, read through the one CSS reader (document/CssSyntax.h) and the one
// selector matcher's parser (document/Selector.h). Each selector of a rule
// stands alone with its specificity, the rule's declarations in the form
// the layout reads (style/Declarations.h) and the media it holds under.
// A sheet's imports are read where they stand, through its caller.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/browser/document/Selector.h"

namespace platform::browser {

// What media queries are asked of: the view's size in pixels.
struct MediaView {
  int32_t width = 0;
  int32_t height = 0;
};

// Whether the view answers the media query list `media` (empty: all). A
// feature the view does not know, or a query it cannot read, does not hold.
bool MediaMatches(std::string_view media, const MediaView& view);

// One rule's declarations, shared by the selectors of its list.
struct RuleBlock {
  std::string declarations;  // as style/Declarations.h writes them
  std::string base;          // the URL of its sheet; empty: the page's
  // The media lists it holds under (of its @media groups, its import and
  // its sheet), each of which must hold.
  std::vector<std::string> media;
};

// One selector of a rule, with what it sorts by.
struct StyleRule {
  std::shared_ptr<const Selector> selector;  // holds one selector
  std::shared_ptr<const RuleBlock> block;
  PseudoElement target = PseudoElement::None;
  uint64_t specificity = 0;  // ids, classes and tags, 20 bits each from the top
  uint32_t order = 0;        // among the rules of its sheet
};

// Reads a sheet's @import: its text and URL (`text`, `base` hold the
// importing sheet's URL on the way in); false for none.
using SheetImporter = std::function<bool(const std::string& url, std::string* text, std::string* base)>;

class RuleSheet {
 public:
  // Appends the rules of `css`, whose URL is `base` and which holds under
  // `media` (a link's or style element's; empty: all). Nested rules are
  // flattened; @media groups and @import statements are followed (imports
  // through `import`, which may be empty); other at-rules are left out.
  void Read(const std::string& css, const std::string& base, const std::string& media, const SheetImporter& import);

  // The rules of `sheets`, in that order, whose media hold for `view`,
  // sorted into cascade order: by specificity, then by order.
  static RuleSheet Applying(const std::vector<const RuleSheet*>& sheets, const MediaView& view);

  const std::vector<StyleRule>& rules() const { return rules_; }
  void Clear() {
    rules_.clear();
    Changed();
  }
  // Stands for what the sheet holds: a sheet that changed, or another one,
  // has another (a copy keeps it).
  uint64_t serial() const { return serial_; }

 private:
  void ReadRules(const std::string& css, size_t from, size_t to, const std::string& base,
                 const std::vector<std::string>& media, const SheetImporter& import, int32_t depth);

  void Changed();

  std::vector<StyleRule> rules_;
  uint64_t serial_ = 0;
};

}  // namespace platform::browser
