#pragma once
// Internal to the browser engine: the widths of a table's columns as
// browsers' automatic table layout gives them. Widths are pixels of the
// cells' border boxes; spacing and the table's own borders are the
// caller's.

#include <vector>

namespace platform::browser {

struct TableColumn {
  enum class Kind { Auto, Fixed, Percent };
  int min = 0;  // the widest word or box of its cells
  int max = 0;  // its cells' content on unbroken lines
  Kind kind = Kind::Auto;
  int fixed = 0;        // the width asked for, for Fixed
  float percent = 0;    // of the grid's width, for Percent
};

// The narrowest and widest the columns together ask to be; percent columns
// widen the widest so that each gets its share of it.
void GridWidths(const std::vector<TableColumn>& columns, int& min, int& max);

// Each column's width in `gridWidth`: from all at their narrowest, percent
// columns reach their shares, then fixed ones their widths, then auto ones
// their widest; what is left over goes to auto columns first. Never below
// a column's narrowest.
std::vector<int> ColumnWidths(const std::vector<TableColumn>& columns, int gridWidth);

// Widens the columns [first, last] so that together they reach `width`,
// in proportion to their widest (evenly when none has content); `min`
// chooses the narrowest widths, else the widest.
void SpreadSpanningCell(std::vector<TableColumn>& columns, int first, int last, int width, bool min);

}  // namespace platform::browser
