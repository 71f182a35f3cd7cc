// The fillers' edge walk, shared by the slot tables and the clipped walk into caller tables.
#pragma once
#include <cstdint>

// The slope's quotient num / den (num >= 0, den > 0): in 32 bits when num fits, the same quotient
// by the quicker division.
inline int64_t gfx_edge_quotient(int64_t num, int64_t den) {
  return num <= INT32_MAX ? int64_t{static_cast<int32_t>(num) / static_cast<int32_t>(den)} : num / den;
}

// A walk's lengths along x and y; false for one longer than 2^24 points, which cannot come
// from any frame's acceptance window.
inline bool gfx_edge_lengths(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int64_t* adx, int64_t* ady) {
  constexpr int64_t kMaxWalk = int64_t{1} << 24;
  const int64_t dx = static_cast<int64_t>(x0) - x1, dy = static_cast<int64_t>(y0) - y1;
  *adx = dx < 0 ? -dx : dx;
  *ady = dy < 0 ? -dy : dy;
  return *adx <= kMaxWalk && *ady <= kMaxWalk;
}

// Walks (x0, y0) -> (x1, y1) from the half pixel with the truncated slope along the longer
// axis and calls rec(row, column) for every point on rows 0..h - 1. Walks longer than 2^24
// points are ignored.
template <typename Rec>
inline void gfx_edge_walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t h, Rec rec) {
  int64_t adx, ady;
  if (h <= 0 || !gfx_edge_lengths(x0, y0, x1, y1, &adx, &ady)) return;
  if (adx > ady) {
    int64_t s = gfx_edge_quotient(ady * 65536, adx);
    if (y0 > y1) s = -s;
    const int64_t xs = x1 > x0 ? 1 : -1;
    int64_t acc = static_cast<int64_t>(y0) * 65536 + 32768;
    int64_t x = x0;
    for (int64_t k = 0; k <= adx; ++k, x += xs, acc += s) {
      const int64_t y = acc >> 16;
      if (y >= 0 && y < h) rec(static_cast<int32_t>(y), static_cast<int32_t>(x));
    }
    return;
  }
  int64_t s = ady ? gfx_edge_quotient(adx * 65536, ady) : 0;
  if (x0 > x1) s = -s;
  const int64_t ys = y1 > y0 ? 1 : -1;
  // Only the steps whose row lies in the frame matter.
  int64_t k0 = 0, k1 = ady;
  if (ys > 0) {
    if (y0 < 0) k0 = -static_cast<int64_t>(y0);
    if (static_cast<int64_t>(y0) + k1 > h - 1) k1 = h - 1 - static_cast<int64_t>(y0);
  } else {
    if (y0 > h - 1) k0 = static_cast<int64_t>(y0) - (h - 1);
    if (static_cast<int64_t>(y0) - k1 < 0) k1 = y0;
  }
  int64_t acc = static_cast<int64_t>(x0) * 65536 + 32768 + k0 * s;
  int64_t y = static_cast<int64_t>(y0) + k0 * ys;
  for (int64_t k = k0; k <= k1; ++k, y += ys, acc += s)
    rec(static_cast<int32_t>(y), static_cast<int32_t>(acc >> 16));
}

// The same walk for recorders that keep only each row's least and greatest column: on an edge
// longer along x a row's points are one run of columns (the rows only ever step one way), and
// only the run's two ends are handed on. Rows, and each row's least and greatest column, are
// those of gfx_edge_walk.
template <typename Rec>
inline void gfx_edge_walk_ends(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t h, Rec rec) {
  int64_t adx, ady;
  if (h <= 0 || !gfx_edge_lengths(x0, y0, x1, y1, &adx, &ady)) return;
  if (adx <= ady) {
    gfx_edge_walk(x0, y0, x1, y1, h, rec);
    return;
  }
  int64_t s = gfx_edge_quotient(ady * 65536, adx);
  if (y0 > y1) s = -s;
  const int64_t xs = x1 > x0 ? 1 : -1;
  int64_t acc = static_cast<int64_t>(y0) * 65536 + 32768;
  int64_t x = x0;
  for (int64_t k = 0; k <= adx;) {
    const int64_t y = acc >> 16;
    const int64_t first = x;
    int64_t last = x;
    do {
      last = x;
      ++k;
      x += xs;
      acc += s;
    } while (k <= adx && (acc >> 16) == y);
    if (y >= 0 && y < h) {
      rec(static_cast<int32_t>(y), static_cast<int32_t>(first));
      if (last != first) rec(static_cast<int32_t>(y), static_cast<int32_t>(last));
    }
  }
}
