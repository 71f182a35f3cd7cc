/*
 * Rearranges whole 32-bit pixels, either inside one frame or from src to dst. The flips and
 * mirrors work in place, so the order of their writes decides which input they still see; the two
 * smooth mirrors also mix pixels through seam_blend. The window and map zooms walk the source in
 * 16.16 fixed point, and their fast forms turn the horizontal walk into one column table that
 * gather_row applies to each new source row. Only the thread-local storage of those tables
 * outlives a call, and its contents are rebuilt each time.
 */
#include "posteffects/kernels/geom_kernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/coltab.h"
#include "gfx/kernel_clones.h"

namespace {
// The product is formed in 64 bits, so a large frame cannot overflow the row offset.
inline uint32_t* row(uint32_t* f, int32_t w, int32_t y) { return f + static_cast<int64_t>(y) * w; }
inline const uint32_t* row(const uint32_t* f, int32_t w, int32_t y) {
  return f + static_cast<int64_t>(y) * w;
}

// B, G, R: coltab[127 - k][own] + coltab[k][partner]; the fourth byte of own stays.
inline uint32_t seam_blend(uint32_t own, uint32_t partner, int32_t k) {
  // k must stay in 0..127, because it picks one 256-byte row of coltab and 127 - k picks the
  // other. The callers pass t / 2 for t 0..255, which covers exactly that range.
  const uint8_t* a = coltab + (127 - k) * 256;
  const uint8_t* b = coltab + k * 256;
  uint32_t out = own & 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    // The mask keeps a sum above 255 from carrying into the next channel; such a sum wraps, it
    // does not saturate.
    const uint32_t v = (a[(own >> s) & 255] + b[(partner >> s) & 255]) & 255u;
    out |= v << s;
  }
  return out;
}
}  // namespace

void pe_flip_rows_ref(uint32_t* f, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* r = row(f, w, y);
    for (int32_t j = 0; j < w / 2; ++j) {
      const uint32_t t = r[j];
      r[j] = r[w - 1 - j];
      r[w - 1 - j] = t;
    }
  }
}

SORM_CLONES void pe_flip_rows(uint32_t* f, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* __restrict a = row(f, w, y);
    uint32_t* __restrict b = a + w - 1;
    // Stopping at w / 2 keeps the two pointers on separate pixels, as __restrict demands. With w =
    // 5 the pairs are 0-4 and 1-3, and pixel 2 stays.
    for (int32_t j = 0; j < w / 2; ++j) {
      const uint32_t t = a[j];
      a[j] = b[-j];
      b[-j] = t;
    }
  }
}

void pe_flip_vertical(uint32_t* f, int32_t w, int32_t h) {
  for (int32_t i = 0; i < h / 2; ++i) std::swap_ranges(row(f, w, i), row(f, w, i) + w, row(f, w, h - 1 - i));
}

void pe_mirror_right(uint32_t* f, int32_t w, int32_t h) {
  const int32_t c = w / 2;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* r = row(f, w, y);
    // Reads stay at or left of c and writes stay right of it, so no source is overwritten. With w
    // = 8, c is 4 and pixels 5, 6, 7 take 4, 3, 2.
    for (int32_t m = 0; c + 1 + m <= w - 1; ++m) r[c + 1 + m] = r[c - m];
  }
}

void pe_mirror_bottom(uint32_t* f, int32_t w, int32_t h) {
  for (int32_t i = 0; i < h / 2; ++i) std::memcpy(row(f, w, h - 1 - i), row(f, w, i), static_cast<size_t>(w) * 4);
}

void pe_mirror_smooth_hor(uint32_t* f, int32_t w, int32_t h) {
  if (w < 256) return;
  const int32_t m = (w - 256) / 2;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* r = row(f, w, y);
    // In place and in this order: past the middle the partner has been blended already.
    for (int32_t t = 0; t < 256; ++t) {
      // With w = 640, m is 192: column 192 pairs with 448, and column 320 (t = 128) with itself.
      // When m is 0, t = 0 gives p = w, one past the row, hence the limit to w - 1.
      const int32_t p = w - m - t;
      r[m + t] = seam_blend(r[m + t], r[p < w ? p : w - 1], t / 2);
    }
    // This has to follow the blend, whose first step still reads the old pixel at w - m, a column
    // overwritten here.
    for (int32_t x = 0; x < m; ++x) r[w - 1 - x] = r[x];
  }
}

void pe_mirror_smooth_ver(uint32_t* f, int32_t w, int32_t h) {
  // 368 is the 112 copied rows plus the 256 blended ones. It also keeps the partner row h - 113 -
  // t from going below 0 at t = 255.
  if (h < 368) return;
  for (int32_t i = 0; i < 112; ++i) std::memcpy(row(f, w, h - 1 - i), row(f, w, i), static_cast<size_t>(w) * 4);
  for (int32_t t = 0; t < 256; ++t) {
    uint32_t* a = row(f, w, 112 + t);
    uint32_t* b = row(f, w, h - 113 - t);
    const int32_t k = t / 2;
    for (int32_t x = 0; x < w; ++x) a[x] = seam_blend(a[x], b[x], k);
    // Each blended row is written to its partner at once, so later steps can meet finished rows:
    // with h = 480, t = 127 writes rows 239 and 240, and t = 128 blends that same pair again. At
    // an odd h the two can be one row, which memcpy must not be given as both source and
    // destination.
    if (a != b) std::memcpy(b, a, static_cast<size_t>(w) * 4);
  }
}

void pe_rotate90(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t dir) {
  if (h > w) return;
  const int32_t d = (w - h) / 2;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* r = row(dst, w, y);
    std::fill(r, r + d, 0u);
    std::fill(r + d + h, r + w, 0u);
  }
  // Blocks of 32 x 32 keep the column reads in cache.
  constexpr int32_t blk = 32;
  for (int32_t k0 = 0; k0 < h; k0 += blk)
    for (int32_t m0 = 0; m0 < h; m0 += blk)
      for (int32_t k = k0; k < std::min(h, k0 + blk); ++k) {
        // Source row h - 1 - k becomes one destination column. For dir 0 the top row (k = h - 1)
        // lands in the rightmost column of the square, d + h - 1; for dir 1 it lands in column d,
        // read from the bottom up.
        const uint32_t* s = row(src, w, h - 1 - k) + d;
        for (int32_t m = m0; m < std::min(h, m0 + blk); ++m) {
          if (dir == 0) row(dst, w, m)[d + k] = s[m];
          else row(dst, w, h - 1 - m)[d + h - 1 - k] = s[m];
        }
      }
}

void pe_zoom2x_double_ref(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t px,
                          int32_t py) {
  for (int32_t v = 0; v < h / 2; ++v)
    for (int32_t u = 0; u < w / 2; ++u) {
      const uint32_t p = row(src, w, py + v)[px + u];
      row(dst, w, 2 * v)[2 * u] = p;
      row(dst, w, 2 * v)[2 * u + 1] = p;
      row(dst, w, 2 * v + 1)[2 * u] = p;
      row(dst, w, 2 * v + 1)[2 * u + 1] = p;
    }
  if (w & 1)
    for (int32_t y = 0; y < h; ++y) row(dst, w, y)[w - 1] = row(src, w, y)[w - 1];
  if (h & 1) std::memcpy(row(dst, w, h - 1), row(src, w, h - 1), static_cast<size_t>(w) * 4);
}

SORM_CLONES void pe_zoom2x_double(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t px,
                      int32_t py) {
  const int32_t hw = w / 2;
  for (int32_t v = 0; v < h / 2; ++v) {
    const uint32_t* s = row(src, w, py + v) + px;
    uint32_t* d = row(dst, w, 2 * v);
    for (int32_t u = 0; u < hw; ++u) {
      const uint64_t p = s[u];
      // Both halves hold the same pixel, so byte order does not matter, and the memcpy writes the
      // pair without an alignment requirement.
      const uint64_t pair = p | p << 32;
      std::memcpy(d + 2 * u, &pair, 8);
    }
    if (w & 1) d[w - 1] = row(src, w, 2 * v)[w - 1];
    uint32_t* d2 = row(dst, w, 2 * v + 1);
    // Only the doubled pixels are copied. At an odd w the last column comes from a different
    // source row on each of the two lines, so it is set separately.
    std::memcpy(d2, d, static_cast<size_t>(2 * hw) * 4);
    if (w & 1) d2[w - 1] = row(src, w, 2 * v + 1)[w - 1];
  }
  if (h & 1) std::memcpy(row(dst, w, h - 1), row(src, w, h - 1), static_cast<size_t>(w) * 4);
}

namespace {
struct zoom_window {
  int64_t x0, y0, dx, dy;
};
// Gives the window's top-left corner in whole pixels and the 16.16 step per destination pixel; px
// and py are halved first. With w = 640, px = 160 and step = 4, hx is 80, x0 is 40, x1 is 640 -
// 956 / 8 = 521, and dx is 481 * 65536 / 640 = 49254. w and h must not be 0.
zoom_window window_of(int32_t w, int32_t h, int32_t step, int32_t px, int32_t py) {
  const int64_t hx = px / 2, hy = py / 2;
  const int64_t x0 = step * hx / 8, y0 = step * hy / 8;
  const int64_t x1 = w - step * (w / 2 - hx - 1) / 8;
  const int64_t y1 = h - step * (h / 2 - hy - 1) / 8;
  return {x0, y0, ((x1 - x0) * 65536) / w, ((y1 - y0) * 65536) / h};
}
// d[j] = s[c[j]]; the three never overlap.
inline void gather_row(uint32_t* __restrict d, const uint32_t* __restrict s, const int32_t* __restrict c,
                       int32_t w) {
  for (int32_t j = 0; j < w; ++j) d[j] = s[c[j]];
}
inline int32_t clamp_index(int64_t v, int32_t n) {
  return static_cast<int32_t>(v < 0 ? 0 : v >= n ? n - 1 : v);
}
}  // namespace

void pe_zoom2x_window_ref(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h,
                          int32_t step, int32_t px, int32_t py) {
  const zoom_window z = window_of(w, h, step, px, py);
  int64_t y = z.y0 * 65536;
  for (int32_t i = 0; i < h; ++i, y += z.dy) {
    int64_t x = z.x0 * 65536;
    const uint32_t* s = row(src, w, clamp_index(y >> 16, h));
    for (int32_t j = 0; j < w; ++j, x += z.dx) row(dst, w, i)[j] = s[clamp_index(x >> 16, w)];
  }
}

SORM_CLONES void pe_zoom2x_window(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t step,
                      int32_t px, int32_t py) {
  const zoom_window z = window_of(w, h, step, px, py);
  // Kept per thread so the storage is reused between calls; every entry up to w is rewritten
  // below.
  thread_local std::vector<int32_t> cols;
  cols.resize(static_cast<size_t>(w));
  int64_t x = z.x0 * 65536;
  for (int32_t j = 0; j < w; ++j, x += z.dx) cols[static_cast<size_t>(j)] = clamp_index(x >> 16, w);
  const int32_t* c = cols.data();
  int64_t y = z.y0 * 65536;
  // No clamped row is -1, so the first row is always gathered and the copy from d - w never
  // reaches before dst.
  int32_t last = -1;
  for (int32_t i = 0; i < h; ++i, y += z.dy) {
    const int32_t sy = clamp_index(y >> 16, h);
    uint32_t* d = row(dst, w, i);
    if (sy == last) {  // a repeated source row gives the same destination row
      std::memcpy(d, d - w, static_cast<size_t>(w) * 4);
      continue;
    }
    last = sy;
    gather_row(d, row(src, w, sy), c, w);
  }
}

void pe_zoom_map_build(int32_t* map, int32_t w, int32_t h, int32_t b) {
  const uint64_t W = static_cast<uint64_t>(w), H = static_cast<uint64_t>(h);
  // The limit of w / 2 keeps the unsigned W - 2 * B and H * 65536 - 2 * v from wrapping below
  // zero.
  const uint64_t B = static_cast<uint64_t>(b < 0 ? 0 : b > w / 2 ? w / 2 : b);
  // The vertical margin is b scaled by h / w, in 16.16. With w = 640, h = 480 and b = 64 it is 48
  // rows, both steps are 52428, and the first entry is (48 * 640 + 64) * 4 = 123136.
  const uint64_t v = (B * H * 65536) / W;
  const uint64_t u = (H * 65536 - 2 * v) / H;
  const uint64_t s = ((W - 2 * B) * 65536) / W;
  uint64_t y = v;
  for (int32_t i = 0; i < h; ++i, y += u) {
    uint64_t x = B * 65536;
    int32_t* m = map + static_cast<int64_t>(i) * w;
    const uint64_t base = (y >> 16) * W;
    for (int32_t j = 0; j < w; ++j, x += s) m[j] = static_cast<int32_t>((base + (x >> 16)) * 4);
  }
}


SORM_CLONES void pe_zoom_map_apply(uint32_t* dst, const uint32_t* src, const int32_t* map,
                                   int32_t w, int32_t h) {
  thread_local std::vector<int32_t> cols;
  cols.resize(static_cast<size_t>(w));
  // Row 0 minus its first entry leaves pure column distances in pixels. The left margin stays in
  // each row's base, so base + cols[j] is the full source index; a map whose rows differ in their
  // column pattern would be copied wrongly.
  for (int32_t j = 0; j < w; ++j) cols[static_cast<size_t>(j)] = (map[j] - map[0]) / 4;
  int32_t last = -1;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t base = map[static_cast<int64_t>(i) * w] / 4;
    uint32_t* d = row(dst, w, i);
    if (base == last) {
      std::memcpy(d, d - w, static_cast<size_t>(w) * 4);
      continue;
    }
    last = base;
    gather_row(d, src + base, cols.data(), w);
  }
}
