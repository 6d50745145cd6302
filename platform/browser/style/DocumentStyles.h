#pragma once
// Internal to the browser engine: the page's style rules matched against
// the document's element nodes, as the page's elements are styled. The
// layout's elements are made from a serialisation of the nodes and each
// names the node it came from; its rules come from here, matched over the
// nodes, which are the tree a page's selectors are written for (scripts
// absent from the layout, siblings past its limits, nesting as the page
// built it).
//
// The nodes answer from what is kept for them while the document stands:
// whether a test held for some ancestor or some descendant of a node, and
// the positions of a node's element children, counted once; and the keys
// of each node's ancestors, which rule out the rules they cannot meet.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/browser/document/Dom.h"
#include "platform/browser/document/Selector.h"
#include "platform/browser/style/ElementCascade.h"
#include "platform/browser/style/SelectorBounds.h"

namespace platform::browser {

// The rules of one sheet a node matched, by the box they style, each in the
// sheet's order.
struct MatchedRules {
  std::vector<const StyleRule*> element, before, after;
};

// Takes the display `declared` gives over `value` (important where
// `important`), as the cascade does; false where its declarations could
// not be read (they hold var()).
bool DisplayAfter(const litehtml::style* declared, std::string& value, bool& important);
// The same for an element's style attribute `style`, which comes after the
// sheets' rules.
void StyleAttributeDisplayAfter(const char* style, std::string& value, bool& important);

class DocumentStyles {
 public:
  // `matching` gives the rules that may match a node; kept, not owned.
  explicit DocumentStyles(StyleMatching& matching);
  ~DocumentStyles();
  DocumentStyles(const DocumentStyles&) = delete;
  DocumentStyles& operator=(const DocumentStyles&) = delete;

  // Forgets what was kept for the nodes: the document changed, or its
  // nodes may have gone.
  void Forget();

  // The rules of `sheet` that `node` (an element) matches. Valid until
  // the next call.
  const MatchedRules& Match(const Node& node, const RuleSheet& sheet);

  // Matches the element nodes of `nodes` (the layout's, by index, in the
  // document's order) against `sheet` before their elements are styled,
  // and keeps what each matched for its element to take. With
  // `skipHidden`, the descendants of a node whose cascade so far (its
  // Cascade) and rules matched give display: none are left to be matched
  // when a script asks (a menu keeps thousands of items hidden so);
  // `declarations` reads the rules' declarations for that.
  void MatchAhead(const std::vector<Node*>& nodes, const RuleSheet& sheet, DeclarationCache& declarations,
                  bool skipHidden);
  // The rules of `sheet` the node of index `index` matched ahead, handed
  // over once; null where none were kept (its element matches itself).
  // Valid until the next MatchAhead.
  const MatchedRules* TakeMatched(size_t index, const RuleSheet& sheet);

  // A node standing for an element of the layout that no node was written
  // as (HTML's parser adds a tbody round the rows a script put in a table
  // when the layout reads the markup), with `tag` and `attributes`, below
  // `parent` (null: none) and among no siblings. Kept until Forget.
  const Node& StandIn(std::string tag, std::vector<std::pair<std::string, std::string>> attributes,
                      const Node* parent);

  // The display the rules of `master`, its hiding attributes, the rules
  // of `page` and its style attribute give `node`: for a node the layout
  // made no element of (HTML's parser leaves a table's part out when the
  // markup puts it outside a table). "inline" where none gives one; empty
  // where var() leaves it unknown.
  std::string DeclaredDisplay(const Node& node, const RuleSheet& master, const RuleSheet& page,
                              DeclarationCache& declarations);

  // The cascade of the layout's element made from the node of index
  // `index` (in the nodes the layout was given), kept while the layout
  // stands: the same nodes written as the same markup keep their indexes.
  ElementCascade& Cascade(size_t index);
  // The cascade of a layout's element that no node was written as.
  ElementCascade& Cascade(const void* element);
  // The cascade of the ::before (or ::after) box of the element of node
  // index `index`, kept as that element's.
  ElementCascade& PseudoCascade(size_t index, bool before);
  // Forgets the cascades: a new layout is built.
  void ForgetCascades();

 private:
  class Tree;
  StyleMatching& matching_;
  std::unique_ptr<Tree> tree_;
  MatchedRules matched_;
  std::deque<Node> standIns_;
  std::vector<std::unique_ptr<ElementCascade>> cascades_;  // by node index
  std::vector<MatchedRules> ahead_;                         // by node index
  std::vector<bool> aheadKept_;                             // by node index
  const RuleSheet* aheadSheet_ = nullptr;
  MatchedRules taken_;
  std::unordered_map<const void*, ElementCascade> otherCascades_;
  std::unordered_map<size_t, ElementCascade> pseudoCascades_;  // by node index and before
};

}  // namespace platform::browser
