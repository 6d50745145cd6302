/*
 * Converts between display mode numbers and pixel depths by a range-checked table and ordered
 * thresholds; mode 5 gives depth 4, which gives back mode 3.
 */
#include "DisplayMode.h"

namespace korvex {
namespace {
constexpr int32_t kModeDepth[9] = {0, 1, 4, 8, 24, 4, 15, 16, 32};
}

int32_t ModeToDepth(int32_t mode) { return mode >= 0 && mode <= 8 ? kModeDepth[mode] : 0; }

int32_t DepthToMode(int32_t depth) {
  if (depth < 0 || depth > 32) return 0;
  if (depth <= 8) return 3;
  if (depth <= 15) return 6;
  if (depth == 16) return 7;
  if (depth <= 24) return 4;
  return 8;
}

}  // namespace korvex
