#include "platform/browser/LayoutBudget.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::browser {

namespace {

// Where a box of this display sits in a table: 0 the table, 1 its row
// groups, captions and column groups, 2 rows and columns, 3 cells; -1 for
// none.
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

// Whether a box opens a table: a table does, and so does a row or cell
// that is not inside a part of a table above its own kind, since the
// layout wraps it in an anonymous table.
bool OpensTable(litehtml::style_display display, litehtml::style_display around) {
  const int rank = TableRank(display);
  const int aroundRank = TableRank(around);
  return rank == 0 || (rank > 0 && !(aroundRank >= 0 && aroundRank < rank));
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

// ALGORITHM: one walk counts the boxes and words at each level of nesting
// of the boxes laid out more than once; a page whose boxes up to depth D
// keep their kind costs the sum over levels l of count(l) * 3^min(l, D).
// The deepest D within the budget is kept, and every such box nested deeper
// is laid out more simply. A page that fits keeps every box.
void SpendLayoutBudget(litehtml::element& root) {
  std::vector<double> units;  // boxes and words at each level
  std::vector<Box> boxes;
  size_t floats = 0;
  struct Visit {
    litehtml::element* element;
    int parentLevel;
    litehtml::style_display parentDisplay;
  };
  std::vector<Visit> stack{{&root, 0, litehtml::display_block}};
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
    const bool opens = holds && (OpensTable(display, v.parentDisplay) || floated ||
                                 display == litehtml::display_inline_block);
    const int level = v.parentLevel + (opens ? 1 : 0);
    if (units.size() <= static_cast<size_t>(level)) units.resize(level + 1);
    units[level] += 1;
    if (opens || TableRank(display) >= 0) boxes.push_back({&e, level, true});
    const size_t count = e.get_children_count();
    for (size_t i = count; i-- > 0;) {
      litehtml::element::ptr child = e.get_child(static_cast<int>(i));
      if (child->get_display() == litehtml::display_inline_text) {
        units[level] += 1;
      } else {
        stack.push_back({child.get(), level, display});
      }
    }
  }
  auto cost = [&](size_t depth) {
    double sum = 0;
    for (size_t l = 0; l < units.size(); ++l) sum += units[l] * std::pow(kNestedLayoutFactor, std::min(l, depth));
    return sum;
  };
  size_t depth = units.empty() ? 0 : units.size() - 1;
  while (depth > 0 && cost(depth) > kLayoutBudget) --depth;
  for (const Box& box : boxes) {
    if (static_cast<size_t>(box.level) <= depth) continue;
    if (auto* budgeted = dynamic_cast<BudgetedElement*>(box.element)) budgeted->LayOutSimply();
  }
}

}  // namespace platform::browser
