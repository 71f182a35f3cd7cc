// The spans of a flat polygon fill, for the filler and for anything that must know exactly
// which pixels a fill writes (the cover masks of back-to-front drawing).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gfx/polyfill.h"

namespace gfx_poly_in {
// Crossings far outside any frame behave the same as at the limit, and the limit keeps the
// conversion to an integer defined.
inline int32_t truncate_crossing(float c) {
  if (c < -1.0e9f) return -1000000000;
  if (c > 1.0e9f) return 1000000000;
  return static_cast<int32_t>(c);
}

// Most callers pass 4 or 64 points: keep the crossings on the stack up to that.
struct crossing_list {
  int32_t local[64];
  std::vector<int32_t> heap;
  int32_t* data;
  explicit crossing_list(int n) : data(local) {
    if (n > 64) {
      heap.resize(static_cast<size_t>(n));
      data = heap.data();
    }
  }
};

// The rows of a fill; N > 0 fixes the corner count so the edge loop unrolls (the same float
// operations in the same order, so the same crossings).
template <int N, typename Span>
bool polygon_rows(int32_t W, int32_t y_begin, int32_t y_end, const poly_point* points, int n, int32_t* xs,
                  Span& span) {
  const int m = N > 0 ? N : n;
  for (int32_t y = y_begin; y <= y_end; ++y) {
    const float Y = static_cast<float>(y);
    int count = 0;
    for (int i = 0; i < m; ++i) {
      const poly_point& pi = points[i];
      const poly_point& pj = points[i == 0 ? m - 1 : i - 1];
      if ((pi.y < Y && Y <= pj.y) || (pj.y < Y && Y <= pi.y)) {
        // Upright edges cross at their own x: the quotient is finite, so the sum adds a zero.
        const float dx = pj.x - pi.x;
        xs[count++] = truncate_crossing(dx == 0.0f ? pi.x : pi.x + ((Y - pi.y) / (pj.y - pi.y)) * dx);
      }
    }
    if (count == 2) {
      if (xs[1] < xs[0]) std::swap(xs[0], xs[1]);
    } else {
      std::sort(xs, xs + count);
    }
    for (int k = 0; k + 1 < count; k += 2) {
      int32_t left = xs[k], right = xs[k + 1];
      if (left >= W) break;
      if (right <= 0) continue;
      left = std::max(left, 0);
      right = std::min(right, W - 1);
      if (!span(y, left, right)) return false;
    }
  }
  return true;
}
}  // namespace gfx_poly_in

// Calls span(y, left, right) for every span gfx_fill_polygon_sized writes on rows
// row_lo .. row_hi - 1 of a W x H target, cut to the target, in row order then left to right;
// stops early when span answers false. False when a span stopped it.
template <typename Span>
bool gfx_polygon_spans(int32_t W, int32_t H, int32_t row_lo, int32_t row_hi, const poly_point* points,
                       int n, Span span) {
  using namespace gfx_poly_in;
  if (!points || n < 1 || W <= 0 || H <= 0) return true;
  float ymin = points[0].y, ymax = points[0].y;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return true;
    ymin = std::min(ymin, points[i].y);
    ymax = std::max(ymax, points[i].y);
  }
  // Rows outside (y_min, y_max] have no crossing; skipping them changes nothing.
  if (ymax < 0.0f || ymin >= static_cast<float>(H)) return true;
  int32_t y_begin = ymin < 0.0f ? 0 : static_cast<int32_t>(ymin);
  int32_t y_end = ymax >= static_cast<float>(H - 1) ? H - 1 : static_cast<int32_t>(ymax);
  y_begin = std::max(y_begin, row_lo);
  y_end = std::min(y_end, row_hi - 1);

  // Faces of boxes are four-cornered: the most common fill by far.
  if (n == 4) {
    int32_t xs[4];
    return polygon_rows<4>(W, y_begin, y_end, points, n, xs, span);
  }
  crossing_list xs(n);
  return polygon_rows<0>(W, y_begin, y_end, points, n, xs.data, span);
}
