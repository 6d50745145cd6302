#include "platform/browser/layout/LayoutBudget.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::browser {

int TableRank(litehtml::style_display d) {
  switch (d) {
    case litehtml::display_table:
    case litehtml::display_inline_table: return 0;
    case litehtml::display_table_caption:
    case litehtml::display_table_column_group:
    case litehtml::display_table_footer_group:
    case litehtml::display_table_header_group:
    case litehtml::display_table_row_group: return 1;
    case litehtml::display_table_column:
    case litehtml::display_table_row: return 2;
    case litehtml::display_table_cell: return 3;
    default: return -1;
  }
}

namespace {

// Whether a box opens a table: a table does, and so does a row or cell
// that is not inside a part of a table above its own kind, since the
// layout wraps it in an anonymous table.
bool OpensTable(litehtml::style_display display, litehtml::style_display around) {
  const int rank = TableRank(display);
  const int aroundRank = TableRank(around);
  return rank == 0 || (rank > 0 && !(aroundRank >= 0 && aroundRank < rank));
}

// Cuts the inline elements that nest words deeper than the budget affords:
// a word at inline depth d costs 1 + d, and the deepest depth whose cost
// (deeper words counted at it) fits is kept; inline elements below it are
// laid out as blocks. `words[d]` counts the words at inline depth d.
void SpendInlineDepth(const std::vector<double>& words, const std::vector<std::pair<litehtml::element*, int>>& inlines) {
  auto cost = [&](size_t depth) {
    double sum = 0;
    for (size_t d = 0; d < words.size(); ++d) sum += words[d] * (1 + static_cast<double>(std::min(d, depth)));
    return sum;
  };
  size_t depth = words.empty() ? 0 : words.size() - 1;
  if (cost(depth) <= kLayoutBudget) return;
  while (depth > 0 && cost(depth) > kLayoutBudget) --depth;
  for (const auto& [element, at] : inlines) {
    if (static_cast<size_t>(at) <= depth) continue;
    if (auto* budgeted = dynamic_cast<BudgetedElement*>(element)) budgeted->LayOutAsBlock();
  }
}

struct Box {
  litehtml::element* element;
  int level;  // tables, floats and inline blocks around it and its own
  bool laidOutAgain;  // it is one of them (or a part of a table)
};

}  // namespace

litehtml::style_display SimplerDisplay(litehtml::style_display display) {
  if (TableRank(display) >= 0) return litehtml::display_block;
  if (display == litehtml::display_inline_block) return litehtml::display_inline;
  return display;
}

// ALGORITHM: one walk counts the boxes and words under each box laid out
// more than once, each weighted by the factors of those around it: a table
// costs kTableLayoutFactor, a float or inline block kNestedLayoutFactor. A
// page whose boxes up to depth D keep their kind costs what its boxes and
// words up to level D weigh, and those deeper what the box of level D
// around them weighs. The deepest D within the budget is kept, and every
// such box nested deeper is laid out more simply. A page that fits keeps
// every box.
void SpendLayoutBudget(litehtml::element& root) {
  // Weights stop short of what a double holds; a box that heavy is past
  // any budget anyway.
  constexpr double kHeaviest = 1e250;
  struct Node {
    int parent;  // index in `nodes`, -1 for the root
    int level;   // boxes laid out more than once around it and its own
    double weight;  // the product of their factors
    double units;   // itself and its words
    double subtree = 0;  // units under it, its own too
    double beyond = 0;   // units under the boxes of the next level below it
    bool opens;
  };
  std::vector<Node> nodes;
  std::vector<double> weighed;  // the weight of boxes and words at each level
  std::vector<Box> boxes;
  size_t floats = 0;
  struct Visit {
    litehtml::element* element;
    int parent;
    litehtml::style_display parentDisplay;
    int inlineDepth;  // inline elements around it
  };
  std::vector<Visit> stack{{&root, -1, litehtml::display_block, 0}};
  std::vector<double> inlineWords;  // words at each inline depth
  std::vector<std::pair<litehtml::element*, int>> inlines;  // inline elements holding others, at their depth
  while (!stack.empty()) {
    Visit v = stack.back();
    stack.pop_back();
    litehtml::element& e = *v.element;
    const litehtml::style_display display = e.get_display();
    if (display == litehtml::display_none) continue;
    const bool holds = e.get_children_count() > 0;
    bool floated = e.get_float() != litehtml::float_none;
    if (floated && ++floats > kMaxFloats) {
      if (auto* budgeted = dynamic_cast<BudgetedElement*>(&e)) budgeted->LayOutSimply();
      floated = false;
    }
    const bool table = holds && OpensTable(display, v.parentDisplay);
    const bool other = holds && (floated || display == litehtml::display_inline_block);
    const bool opens = table || other;
    const Node* parent = v.parent >= 0 ? &nodes[v.parent] : nullptr;
    const int level = (parent ? parent->level : 0) + (opens ? 1 : 0);
    // Tables the library makes around loose rows and cells, and cells of
    // the library in a table of ours, lay theirs out anew.
    const auto* budgeted = dynamic_cast<const BudgetedElement*>(&e);
    const bool keeps = budgeted && budgeted->KeepsLayouts();
    const bool ownTable = keeps && (display == litehtml::display_table || display == litehtml::display_inline_table);
    double factor = 1;
    if (other && budgeted && budgeted->InFlexRow()) {
      factor = kFlexItemLayoutFactor;
    } else if (other || (table && !ownTable)) {
      factor = kNestedLayoutFactor;
    } else if (table) {
      factor = kTableLayoutFactor;
    } else if (display == litehtml::display_table_cell && !keeps) {
      factor = kNestedLayoutFactor / kTableLayoutFactor;
    }
    const double weight = std::min(kHeaviest, (parent ? parent->weight : 1) * factor);
    double units = 1;
    const int index = static_cast<int>(nodes.size());
    const size_t count = e.get_children_count();
    const bool inlineHolder = holds && display == litehtml::display_inline;
    // A box of its own (a block, an inline block, a cell) lays out its words itself.
    const int inlineDepth = display == litehtml::display_inline ? v.inlineDepth + (inlineHolder ? 1 : 0) : 0;
    if (inlineHolder) inlines.emplace_back(&e, inlineDepth);
    for (size_t i = count; i-- > 0;) {
      litehtml::element::ptr child = e.get_child(static_cast<int>(i));
      if (child->get_display() == litehtml::display_inline_text) {
        units += 1;
        if (inlineWords.size() <= static_cast<size_t>(inlineDepth)) inlineWords.resize(inlineDepth + 1);
        inlineWords[inlineDepth] += 1;
      } else {
        stack.push_back({child.get(), index, display, inlineDepth});
      }
    }
    nodes.push_back({v.parent, level, weight, units, units, 0, opens || !parent});
    if (weighed.size() <= static_cast<size_t>(level)) weighed.resize(level + 1);
    weighed[level] += weight * units;
    if (opens || TableRank(display) >= 0) boxes.push_back({&e, level, true});
  }
  // Children come after their parents: sums go up in one pass backwards.
  for (size_t i = nodes.size(); i-- > 1;) {
    Node& parent = nodes[nodes[i].parent];
    parent.subtree += nodes[i].subtree;
    parent.beyond += nodes[i].opens ? nodes[i].subtree : nodes[i].beyond;
  }
  std::vector<double> past(weighed.size());  // what units past each level weigh cut there
  for (const Node& n : nodes) {
    if (n.opens) past[n.level] += n.weight * n.beyond;
  }
  auto cost = [&](size_t depth) {
    double sum = past[depth];
    for (size_t l = 0; l <= depth; ++l) sum += weighed[l];
    return sum;
  };
  SpendInlineDepth(inlineWords, inlines);
  size_t depth = weighed.empty() ? 0 : weighed.size() - 1;
  while (depth > 0 && cost(depth) > kLayoutBudget) --depth;
  for (const Box& box : boxes) {
    if (static_cast<size_t>(box.level) <= depth) continue;
    if (auto* budgeted = dynamic_cast<BudgetedElement*>(box.element)) budgeted->LayOutSimply();
  }
}

}  // namespace platform::browser
