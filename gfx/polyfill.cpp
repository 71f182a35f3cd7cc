#include "gfx/polyfill.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/coltab.h"

namespace {
// Crossings far outside any frame behave the same as at the limit, and the limit keeps the
// conversion to an integer defined.
int32_t truncate_crossing(float c) {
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
}  // namespace

void gfx_fill_polygon(uint32_t* dst, const uint8_t* rgb, const poly_point* points, int n,
                      uint8_t opacity) {
  gfx_fill_polygon_sized(dst, screen_width, screen_height, rgb, points, n, opacity);
}

void gfx_fill_polygon_sized(uint32_t* dst, int32_t W, int32_t H, const uint8_t* rgb,
                            const poly_point* points, int n, uint8_t opacity) {
  if (!dst || !rgb || !points || n < 1 || W <= 0 || H <= 0) return;
  if (opacity != 255 && !coltab) return;

  float ymin = points[0].y, ymax = points[0].y;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
    ymin = std::min(ymin, points[i].y);
    ymax = std::max(ymax, points[i].y);
  }
  // Rows outside (y_min, y_max] have no crossing; skipping them changes nothing.
  if (ymax < 0.0f || ymin >= static_cast<float>(H)) return;
  const int32_t y_begin = ymin < 0.0f ? 0 : static_cast<int32_t>(ymin);
  const int32_t y_end = ymax >= static_cast<float>(H - 1) ? H - 1 : static_cast<int32_t>(ymax);

  const uint32_t solid = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
  const int L = opacity >> 1;
  const uint8_t* keep_row = coltab ? coltab + (127 - L) * 256 : nullptr;
  const uint32_t tb = coltab ? coltab[L * 256 + rgb[2]] : 0;
  const uint32_t tg = coltab ? coltab[L * 256 + rgb[1]] : 0;
  const uint32_t tr = coltab ? coltab[L * 256 + rgb[0]] : 0;

  crossing_list xs(n);
  for (int32_t y = y_begin; y <= y_end; ++y) {
    const float Y = static_cast<float>(y);
    int count = 0;
    for (int i = 0; i < n; ++i) {
      const poly_point& pi = points[i];
      const poly_point& pj = points[i == 0 ? n - 1 : i - 1];
      if ((pi.y < Y && Y <= pj.y) || (pj.y < Y && Y <= pi.y))
        xs.data[count++] = truncate_crossing(pi.x + ((Y - pi.y) / (pj.y - pi.y)) * (pj.x - pi.x));
    }
    std::sort(xs.data, xs.data + count);
    uint32_t* row = dst + int64_t{y} * W;
    for (int k = 0; k + 1 < count; k += 2) {
      int32_t left = xs.data[k], right = xs.data[k + 1];
      if (left >= W) break;
      if (right <= 0) continue;
      left = std::max(left, 0);
      right = std::min(right, W - 1);
      if (opacity == 255) {
        std::fill(row + left, row + right + 1, solid);
      } else {
        for (int32_t x = left; x <= right; ++x) {
          const uint32_t p = row[x];
          row[x] = 0xFF000000u | ((tr + keep_row[(p >> 16) & 255]) & 255) << 16 |
                   ((tg + keep_row[(p >> 8) & 255]) & 255) << 8 | ((tb + keep_row[p & 255]) & 255);
        }
      }
    }
  }
}
