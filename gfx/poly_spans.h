// The spans of a flat polygon fill, for the filler and for anything that must know exactly
// which pixels a fill writes (the cover masks of back-to-front drawing).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gfx/polyfill.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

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

// A row's crossings in pairs, left to right, cut to the target: span(y, left, right) for each;
// false when span stopped.
template <typename Span>
bool row_spans(int32_t W, int32_t y, int32_t* xs, int count, Span& span) {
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
  return true;
}

// The rows of a fill, row by row: any number of corners.
template <typename Span>
bool polygon_rows(int32_t W, int32_t y_begin, int32_t y_end, const poly_point* points, int n, int32_t* xs,
                  Span& span) {
  for (int32_t y = y_begin; y <= y_end; ++y) {
    const float Y = static_cast<float>(y);
    int count = 0;
    for (int i = 0; i < n; ++i) {
      const poly_point& pi = points[i];
      const poly_point& pj = points[i == 0 ? n - 1 : i - 1];
      if ((pi.y < Y && Y <= pj.y) || (pj.y < Y && Y <= pi.y)) {
        // Upright edges cross at their own x: the quotient is finite, so the sum adds a zero.
        const float dx = pj.x - pi.x;
        xs[count++] = truncate_crossing(dx == 0.0f ? pi.x : pi.x + ((Y - pi.y) / (pj.y - pi.y)) * dx);
      }
    }
    if (!row_spans(W, y, xs, count, span)) return false;
  }
  return true;
}

// The crossings of one edge (pi, pj) with rows r0 .. r1, each the general walk's own
// pi.x + ((Y - pi.y) / (pj.y - pi.y)) * (pj.x - pi.x), truncated: four rows a time in SSE, whose
// lanes do the same IEEE operations as the scalar form. xs[r - base][count[r - base]++] per row.
template <int S>
inline void edge_crossings(const poly_point& pi, const poly_point& pj, int32_t r0, int32_t r1, int32_t base,
                           int32_t (*xs)[S], int32_t* count) {
  const float dx = pj.x - pi.x;
  if (dx == 0.0f) {  // upright: every row crosses at its x
    const int32_t c = truncate_crossing(pi.x);
    for (int32_t y = r0; y <= r1; ++y) xs[y - base][count[y - base]++] = c;
    return;
  }
  const float dy = pj.y - pi.y;
  int32_t y = r0;
#if defined(__x86_64__)
  const __m128 px = _mm_set1_ps(pi.x), py = _mm_set1_ps(pi.y), vdy = _mm_set1_ps(dy), vdx = _mm_set1_ps(dx);
  const __m128 lo = _mm_set1_ps(-1.0e9f), hi = _mm_set1_ps(1.0e9f);
  for (; y + 3 <= r1; y += 4) {
    const __m128 Y = _mm_cvtepi32_ps(_mm_setr_epi32(y, y + 1, y + 2, y + 3));
    __m128 c = _mm_add_ps(px, _mm_mul_ps(_mm_div_ps(_mm_sub_ps(Y, py), vdy), vdx));
    // Limits as truncate_crossing: max/min answer their second operand when either is NaN, so
    // a NaN converts as the scalar conversion does.
    c = _mm_min_ps(hi, _mm_max_ps(lo, c));
    alignas(16) int32_t v[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), _mm_cvttps_epi32(c));
    for (int k = 0; k < 4; ++k) xs[y + k - base][count[y + k - base]++] = v[k];
  }
#endif
  for (; y <= r1; ++y) {
    const float Y = static_cast<float>(y);
    xs[y - base][count[y - base]++] = truncate_crossing(pi.x + ((Y - pi.y) / dy) * dx);
  }
}

// The rows of a fill of n <= S corners, edge by edge: each edge's rows (those with
// min(y) < Y <= max(y)) found once, their crossings computed together; a row's crossings are
// then sorted, so the order the edges add them in does not matter. The same spans as
// polygon_rows, a block of rows at a time.
template <int S, typename Span>
bool edge_rows(int32_t W, int32_t y_begin, int32_t y_end, const poly_point* points, int n, Span& span) {
  constexpr int32_t block = 64;
  int32_t xs[block][S];
  int32_t count[block];
  for (int32_t b0 = y_begin; b0 <= y_end; b0 += block) {
    const int32_t b1 = std::min(y_end, b0 + block - 1);
    const float f0 = static_cast<float>(b0), f1 = static_cast<float>(b1);
    std::fill(count, count + (b1 - b0 + 1), 0);
    for (int i = 0; i < n; ++i) {
      const poly_point& pi = points[i];
      const poly_point& pj = points[i == 0 ? n - 1 : i - 1];
      const float lo = std::min(pi.y, pj.y), hi = std::max(pi.y, pj.y);
      // Rows are whole numbers from 0 up: lo >= f0 >= 0 truncates as it floors.
      if (!(lo < hi) || lo >= f1 || hi < f0) continue;
      const int32_t r0 = lo < f0 ? b0 : static_cast<int32_t>(lo) + 1;
      const int32_t r1 = hi >= f1 ? b1 : static_cast<int32_t>(hi);
      edge_crossings<S>(pi, pj, r0, r1, b0, xs, count);
    }
    for (int32_t y = b0; y <= b1; ++y)
      if (!row_spans(W, y, xs[y - b0], count[y - b0], span)) return false;
  }
  return true;
}

// Its rows and the clipping of them to the target and to rows row_lo .. row_hi - 1; false when
// no row is left (or a corner is not finite).
inline bool fill_rows(int32_t H, int32_t row_lo, int32_t row_hi, const poly_point* points, int n,
                      int32_t* y_begin, int32_t* y_end) {
  float ymin = points[0].y, ymax = points[0].y;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    ymin = std::min(ymin, points[i].y);
    ymax = std::max(ymax, points[i].y);
  }
  // Rows outside (y_min, y_max] have no crossing; skipping them changes nothing.
  if (ymax < 0.0f || ymin >= static_cast<float>(H)) return false;
  *y_begin = std::max(ymin < 0.0f ? 0 : static_cast<int32_t>(ymin), row_lo);
  *y_end = std::min(ymax >= static_cast<float>(H - 1) ? H - 1 : static_cast<int32_t>(ymax), row_hi - 1);
  return true;
}
}  // namespace gfx_poly_in

// The spans gfx_polygon_spans hands on (below) row by row, every edge tested on every row: the
// plain walk.
template <typename Span>
bool gfx_polygon_spans_ref(int32_t W, int32_t H, int32_t row_lo, int32_t row_hi, const poly_point* points,
                           int n, Span span) {
  using namespace gfx_poly_in;
  if (!points || n < 1 || W <= 0 || H <= 0) return true;
  int32_t y_begin, y_end;
  if (!fill_rows(H, row_lo, row_hi, points, n, &y_begin, &y_end)) return true;
  crossing_list xs(n);
  return polygon_rows(W, y_begin, y_end, points, n, xs.data, span);
}

// Calls span(y, left, right) for every span gfx_fill_polygon_sized writes on rows
// row_lo .. row_hi - 1 of a W x H target, cut to the target, in row order then left to right;
// stops early when span answers false. False when a span stopped it.
template <typename Span>
bool gfx_polygon_spans(int32_t W, int32_t H, int32_t row_lo, int32_t row_hi, const poly_point* points,
                       int n, Span span) {
  using namespace gfx_poly_in;
  // Faces of boxes are four-cornered: the most common fill by far. Up to 64 corners (the
  // curled strips) walk edge by edge too, a row's crossings kept on the stack; more take the
  // plain walk.
  if (n > 64) return gfx_polygon_spans_ref(W, H, row_lo, row_hi, points, n, span);
  if (!points || n < 1 || W <= 0 || H <= 0) return true;
  int32_t y_begin, y_end;
  if (!fill_rows(H, row_lo, row_hi, points, n, &y_begin, &y_end)) return true;
  if (n == 4) return edge_rows<4>(W, y_begin, y_end, points, 4, span);
  return edge_rows<64>(W, y_begin, y_end, points, n, span);
}
