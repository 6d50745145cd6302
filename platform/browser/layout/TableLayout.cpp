#include "platform/browser/layout/TableLayout.h"

#include <algorithm>
#include <cstdint>

namespace platform::browser {

namespace {

using Kind = TableColumn::Kind;

// Taking width back when the columns ask for more than there is: from
// columns of `kind`, each in proportion to how far it stands above its
// minimum. `available` is negative and rises towards 0.
void Reduce(const std::vector<TableColumn>& columns, std::vector<int>& widths, Kind kind, int64_t& available) {
  int64_t aboveMin = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].kind == kind) aboveMin += widths[i] - columns[i].min;
  }
  for (size_t i = columns.size(); i-- > 0 && aboveMin > 0 && available < 0;) {
    if (columns[i].kind != kind) continue;
    const int64_t above = widths[i] - columns[i].min;
    const int64_t reduce = available * above / aboveMin;
    widths[i] += static_cast<int>(reduce);
    available -= reduce;
    aboveMin -= above;
  }
}

}  // namespace

void GridWidths(const std::vector<TableColumn>& columns, int& min, int& max) {
  int64_t minSum = 0, maxSum = 0;
  double remaining = 100, widestPercent = 0, nonPercent = 0;
  for (const TableColumn& c : columns) {
    minSum += c.min;
    maxSum += c.max;
    if (c.kind == Kind::Percent) {
      const double percent = std::min<double>(c.percent, remaining);
      widestPercent = std::max(widestPercent, c.max * 100.0 / std::max(percent, 0.01));
      remaining -= percent;
    } else {
      nonPercent += c.max;
    }
  }
  if (remaining < 100) {
    const double scaled = std::max(nonPercent * 100.0 / std::max(remaining, 0.01), widestPercent);
    maxSum = std::max<int64_t>(maxSum, static_cast<int64_t>(std::min(scaled, 1e7)));
  }
  min = static_cast<int>(std::min<int64_t>(minSum, 10'000'000));
  max = static_cast<int>(std::min<int64_t>(std::max(maxSum, minSum), 10'000'000));
}

std::vector<int> ColumnWidths(const std::vector<TableColumn>& columns, int gridWidth) {
  const size_t n = columns.size();
  std::vector<int> widths(n);
  int64_t available = gridWidth;
  int64_t totalAuto = 0, autoMins = 0, totalFixed = 0;
  double totalPercent = 0;
  int autoCount = 0, fixedCount = 0;
  for (size_t i = 0; i < n; ++i) {
    const TableColumn& c = columns[i];
    widths[i] = c.min;
    available -= c.min;
    switch (c.kind) {
      case Kind::Percent: totalPercent += c.percent; break;
      case Kind::Fixed:
        ++fixedCount;
        totalFixed += c.max;
        break;
      case Kind::Auto:
        ++autoCount;
        totalAuto += c.max;
        autoMins += c.min;
        break;
    }
  }
  // Percent columns take their share of the grid, the last ones giving
  // back what passes 100%.
  if (available > 0 && totalPercent > 0) {
    for (size_t i = 0; i < n; ++i) {
      if (columns[i].kind != Kind::Percent) continue;
      const int want = std::max(columns[i].min, static_cast<int>(columns[i].percent * gridWidth / 100));
      available += widths[i] - want;
      widths[i] = want;
    }
    if (totalPercent > 100) {
      int64_t excess = static_cast<int64_t>(gridWidth * (totalPercent - 100) / 100);
      for (size_t i = n; i-- > 0;) {
        if (columns[i].kind != Kind::Percent) continue;
        const int64_t reduction = std::min<int64_t>(widths[i], excess);
        excess -= reduction;
        const int narrower = std::max(columns[i].min, static_cast<int>(widths[i] - reduction));
        available += widths[i] - narrower;
        widths[i] = narrower;
      }
    }
  }
  // Fixed columns take their width.
  if (available > 0) {
    for (size_t i = 0; i < n; ++i) {
      if (columns[i].kind == Kind::Fixed && columns[i].fixed > widths[i]) {
        available -= columns[i].fixed - widths[i];
        widths[i] = columns[i].fixed;
      }
    }
  }
  // Auto columns share what is left in proportion to their widest.
  if (available > 0 && autoCount && totalAuto > 0) {
    available += autoMins;
    for (size_t i = 0; i < n && totalAuto > 0; ++i) {
      if (columns[i].kind != Kind::Auto) continue;
      const int share = std::max<int64_t>(widths[i], available * columns[i].max / totalAuto);
      available -= share;
      totalAuto -= columns[i].max;
      widths[i] = share;
    }
  }
  // Still room: fixed columns by their widths, then percent ones by their
  // shares, then every column evenly.
  if (available > 0 && fixedCount && totalFixed > 0) {
    for (size_t i = 0; i < n && totalFixed > 0; ++i) {
      if (columns[i].kind != Kind::Fixed) continue;
      const int64_t share = available * columns[i].max / totalFixed;
      available -= share;
      totalFixed -= columns[i].max;
      widths[i] += static_cast<int>(share);
    }
  }
  if (available > 0 && totalPercent > 0 && totalPercent < 100) {
    for (size_t i = 0; i < n && available > 0 && totalPercent > 0; ++i) {
      if (columns[i].kind != Kind::Percent) continue;
      const int64_t share = static_cast<int64_t>(available * columns[i].percent / totalPercent);
      available -= share;
      totalPercent -= columns[i].percent;
      widths[i] += static_cast<int>(share);
    }
  }
  if (available > 0 && n) {
    for (size_t i = n, left = n; i-- > 0; --left) {
      const int64_t share = available / static_cast<int64_t>(left);
      available -= share;
      widths[i] += static_cast<int>(share);
    }
  }
  if (available < 0) {
    for (Kind kind : {Kind::Auto, Kind::Fixed, Kind::Percent}) Reduce(columns, widths, kind, available);
  }
  return widths;
}

void SpreadSpanningCell(std::vector<TableColumn>& columns, int first, int last, int width, bool min) {
  int64_t have = 0, widest = 0;
  for (int i = first; i <= last; ++i) {
    have += min ? columns[i].min : columns[i].max;
    widest += columns[i].max;
  }
  int64_t extra = width - have;
  if (extra <= 0) return;
  for (int i = first; i <= last; ++i) {
    const int widestHere = columns[i].max;
    const int64_t share = widest > 0 ? extra * widestHere / widest : extra / (last - i + 1);
    (min ? columns[i].min : columns[i].max) += static_cast<int>(share);
    columns[i].max = std::max(columns[i].max, columns[i].min);
    extra -= share;
    widest -= widestHere;
  }
}

}  // namespace platform::browser
