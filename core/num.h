// Float-to-integer conversions defined for every value. A cast of a float outside the target's
// range is undefined behaviour (and in practice gives INT32_MIN on x86), so values read from
// files, lines or long sums saturate instead.
#pragma once
#include <cstdint>

// Truncation toward zero into int32: NaN gives 0, values beyond the range its nearer end.
inline int32_t num_trunc_i32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}
