#pragma once
// Internal to the browser engine: a budget on the work of laying out a page.
// The layout library lays out the content of a table, a float or an inline
// block more than once (for its narrowest and widest, then at its width),
// so each one nested in another multiplies the work of what it holds about
// three times, and it places each float by looking at every float before
// it. Before layout, the boxes that would spend more than the budget are
// laid out more simply: tables nested past the depth the page can afford
// as blocks, floats past it, and past the first floats of the page, in the
// flow, inline blocks past it as inline.

#include <litehtml/litehtml.h>

#include <cstddef>

namespace platform::browser {

// Units of layout work a page may spend: a box or word laid out once is
// one, and each float or inline block around it multiplies it by 3. A
// table multiplies it by 2: its cells keep the layouts and widths they had
// at each width (LayoutElements.h), so that a table nested in a cell is
// laid out again only where the cell's width changes. Two million take
// some seconds.
inline constexpr double kLayoutBudget = 2'000'000;
inline constexpr double kNestedLayoutFactor = 3;
inline constexpr double kTableLayoutFactor = 2;
// A flex row's item is also measured at its widest and narrowest, then laid
// out at the width the row gives it.
inline constexpr double kFlexItemLayoutFactor = 6;
// A word inside inline elements costs one unit more for each of them; past
// the budget, inline elements deeper than the page can afford are blocks.

// Floats of a page that float.
inline constexpr size_t kMaxFloats = 1000;

// An element the budget may lay out more simply.
class BudgetedElement {
 public:
  virtual ~BudgetedElement() = default;
  // Its table parts as blocks, its float in the flow, its inline block as inline.
  virtual void LayOutSimply() = 0;
  // An inline element as a block: the words of an inline are laid out
  // again for each inline around them, which a block stops.
  virtual void LayOutAsBlock() = 0;
  // Whether it is a table or cell of ours, which keep their layouts
  // (kTableLayoutFactor); tables and cells of the library lay theirs out
  // anew each time.
  virtual bool KeepsLayouts() const = 0;
  // Whether it is an item of a flex row or column (FlexLayout.h).
  virtual bool InFlexRow() const = 0;
};

// Where a box of this display sits in a table: 0 the table, 1 its row
// groups, captions and column groups, 2 rows and columns, 3 cells; -1 for
// none.
int TableRank(litehtml::style_display display);

// The display a box of `display` is laid out with past the budget: blocks
// for the parts of tables, inline for inline blocks.
litehtml::style_display SimplerDisplay(litehtml::style_display display);

// Spends the budget over the tree under `root`, whose styles are parsed.
void SpendLayoutBudget(litehtml::element& root);

}  // namespace platform::browser
