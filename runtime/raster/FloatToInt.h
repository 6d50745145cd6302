// Float to integer without undefined behaviour: toward zero, saturating at the
// int32 limits, NaN giving 0. Values in range convert as a plain cast would.
#pragma once

#include <cstdint>

constexpr int32_t TruncateToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}
