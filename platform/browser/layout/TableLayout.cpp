#include "platform/browser/layout/TableLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::browser {

namespace {

using Kind = TableColumn::Kind;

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

// ALGORITHM: the width is placed between the two of four guesses that
// bound it: every column at its narrowest; percent columns at their
// shares; fixed ones at their widths too; auto ones at their widest too.
// Between two guesses, the columns that differ move from the one to the
// other in proportion to how far apart they stand. Past the last, the
// extra goes to auto columns by their widest, else to fixed ones by their
// widths, else to percent ones by their percentages.
std::vector<int> ColumnWidths(const std::vector<TableColumn>& columns, int gridWidth) {
  const size_t n = columns.size();
  std::vector<int> widths(n);
  if (n == 0) return widths;
  // Each column in each guess; percentages past 100 in all are dropped.
  std::vector<double> guess[4];
  for (auto& g : guess) g.assign(n, 0);
  double remaining = 100;
  for (size_t i = 0; i < n; ++i) {
    const TableColumn& c = columns[i];
    double share = c.min;
    if (c.kind == Kind::Percent) {
      const double percent = std::clamp<double>(c.percent, 0, remaining);
      remaining -= percent;
      share = std::max<double>(c.min, percent * gridWidth / 100);
    }
    guess[0][i] = c.min;
    guess[1][i] = share;
    guess[2][i] = c.kind == Kind::Fixed ? std::max(c.min, c.max) : share;
    guess[3][i] = c.kind == Kind::Auto ? std::max(c.min, c.max) : guess[2][i];
  }
  double sums[4] = {0, 0, 0, 0};
  for (int g = 0; g < 4; ++g) {
    for (double w : guess[g]) sums[g] += w;
  }
  std::vector<double> chosen = guess[0];
  if (gridWidth > sums[0]) {
    int g = 1;
    while (g < 3 && gridWidth > sums[g]) ++g;
    if (gridWidth <= sums[g]) {
      const double t = sums[g] > sums[g - 1] ? (gridWidth - sums[g - 1]) / (sums[g] - sums[g - 1]) : 1;
      for (size_t i = 0; i < n; ++i) chosen[i] = guess[g - 1][i] + (guess[g][i] - guess[g - 1][i]) * t;
    } else {
      chosen = guess[3];
      const double extra = gridWidth - sums[3];
      // The weight each column takes of the extra, by the first kind present.
      std::vector<double> weight(n, 0);
      double total = 0;
      for (Kind kind : {Kind::Auto, Kind::Fixed, Kind::Percent}) {
        for (size_t i = 0; i < n; ++i) {
          if (columns[i].kind != kind) continue;
          weight[i] = kind == Kind::Percent ? columns[i].percent : guess[3][i];
          total += weight[i];
        }
        if (total > 0) break;
        // Columns of that kind with nothing in them share it evenly.
        for (size_t i = 0; i < n; ++i) weight[i] = columns[i].kind == kind ? 1 : 0;
        for (double w : weight) total += w;
        if (total > 0) break;
      }
      for (size_t i = 0; i < n; ++i) chosen[i] += total > 0 ? extra * weight[i] / total : extra / n;
    }
  }
  // Whole pixels whose sum is the sum of the shares.
  double edge = 0;
  int64_t placed = 0;
  for (size_t i = 0; i < n; ++i) {
    edge += chosen[i];
    const int64_t right = std::llround(edge);
    widths[i] = static_cast<int>(std::max<int64_t>(columns[i].min, right - placed));
    placed += widths[i];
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
