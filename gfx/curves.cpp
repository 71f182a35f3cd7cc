#include "gfx/curves.h"

#include <cmath>

#include "core/log.h"
#include "gfx/coltab.h"

namespace {
double factorial(int32_t k, bool* missing) {
  if (static_cast<uint32_t>(k) > 32u) {
    *missing = true;
    return 0.0;
  }
  return gfx_factorials[k];
}
}  // namespace

void gfx_bezier_points(int32_t n, const double* ctrl, int32_t m, double* out) {
  if (m <= 0 || !out || (n > 0 && !ctrl)) return;
  const double step = m > 1 ? 1.0 / (m - 1) : 0.0;  // one point needs no step
  double t = 0.0;
  bool missing = false;
  for (int32_t k = 0; k < m; ++k) {
    double ox = 0.0, oy = 0.0;
    if (1.0 - t < 0.000005) t = 1.0;
    for (int32_t i = 0; i < n; ++i) {
      const double ratio = factorial(n - 1, &missing) /
                           (factorial(i, &missing) * factorial(n - 1 - i, &missing));
      const double b = std::pow(t, i) * std::pow(1.0 - t, n - 1 - i) * ratio;
      ox += ctrl[2 * i] * b;
      oy += ctrl[2 * i + 1] * b;
    }
    out[2 * k] = ox;
    out[2 * k + 1] = oy;
    t += step;
  }
  // One line per call: a report per lookup would flood the log every frame.
  if (missing) log_msg("under fac!");
}

