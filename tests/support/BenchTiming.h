// Timing shared by the benchmark programs (not tests): contenders measured in
// turns, medians, and goals that say whether they are met.
//
// On a shared machine a change in load during one contender's run would
// otherwise pass for a difference between contenders: every round runs each
// contender once, starting with a different one each round, and the figures
// are medians over the rounds. Times are the process's processor time (user
// and system, all threads), so a contender is not charged for the time
// another program holds the processor; on a quiet machine they equal the
// wall-clock times of this single-threaded work.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <time.h>

namespace bench {

// One piece of work, done once per call. Whatever it needs is prepared
// before it is timed.
using Work = std::function<void()>;

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Processor time of the process so far, in milliseconds.
inline double NowMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// ms[c][r]: milliseconds of one call of contender c in round r.
struct Turns {
  std::vector<std::vector<double>> ms;

  double MedianMs(size_t c) const { return Median(ms[c]); }
  // Median over the rounds of ms[numerator] / ms[denominator]: each pair was
  // measured side by side.
  double MedianRatio(size_t numerator, size_t denominator) const {
    std::vector<double> ratios;
    for (size_t r = 0; r < ms[numerator].size(); ++r) ratios.push_back(ms[numerator][r] / ms[denominator][r]);
    return Median(ratios);
  }
};

// Times the contenders in `rounds` rounds. A first untimed call of each warms
// caches and pages and sets how many calls one round makes of it: enough for
// about round_ms, so that short work is not lost in the clock's grain.
inline Turns TimeInTurns(const std::vector<Work>& work, int rounds = 7, double round_ms = 25) {
  const size_t n = work.size();
  std::vector<int> calls(n, 1);
  for (size_t c = 0; c < n; ++c) {
    const double start = NowMs();
    work[c]();
    const double once = std::max(NowMs() - start, 1e-4);
    calls[c] = int(std::clamp(std::ceil(round_ms / once), 1.0, 100000.0));
  }
  Turns turns;
  turns.ms.assign(n, std::vector<double>(size_t(rounds)));
  for (int r = 0; r < rounds; ++r)
    for (size_t i = 0; i < n; ++i) {
      const size_t c = (i + size_t(r)) % n;
      const double start = NowMs();
      for (int k = 0; k < calls[c]; ++k) work[c]();
      turns.ms[c][size_t(r)] = (NowMs() - start) / calls[c];
    }
  return turns;
}

// A bound on a ratio: at least or at most `bound`, or none (the ratio is
// printed for information).
struct Goal {
  enum Kind { kNone, kAtLeast, kAtMost } kind = kNone;
  double bound = 0;

  static Goal AtLeast(double bound) { return {kAtLeast, bound}; }
  static Goal AtMost(double bound) { return {kAtMost, bound}; }
  static Goal None() { return {}; }

  bool Met(double ratio) const {
    return kind == kNone || (kind == kAtLeast ? ratio >= bound : ratio <= bound);
  }
  // "goal >= 0.80  met", "goal <= 1.05  MISSED" or "no goal".
  std::string Verdict(double ratio) const {
    if (kind == kNone) return "no goal";
    char text[64];
    std::snprintf(text, sizeof text, "goal %s %.2f  %s", kind == kAtLeast ? ">=" : "<=", bound,
                  Met(ratio) ? "met" : "MISSED");
    return text;
  }
};

}  // namespace bench
