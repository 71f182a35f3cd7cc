/*
 * Blends opposite edges of a frame into each other in place. The column pass finishes before the
 * row pass starts, so the corners are blended by both and swapping the passes would change their
 * bytes. Within a pair, one side is written first and the other is blended from that new value.
 * Both entry points share the column pass and differ only in how row pairs are computed.
 */
#include "posteffects/kernels/tile_edges.h"

#include "core/mem.h"
#include "gfx/kernel_clones.h"

namespace {
// The largest sum, 255 * tile_k = 4261478400, still fits in 32 unsigned bits.
constexpr uint32_t tile_k = 255u * 65536u;

inline uint8_t* px(uint32_t* f, int64_t i) { return reinterpret_cast<uint8_t*>(f + i); }

// Column pass, shared by both forms: each row walks its band positions in order, so that
// overlapping bands (n above W/2) meet in the documented order.
void column_pass(uint32_t* f, int32_t w, int32_t h, int32_t n, uint32_t step) {
  for (int32_t y = h - 1; y >= 0; --y) {
    const int64_t r = static_cast<int64_t>(y) * w;
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t a = tile_k - static_cast<uint32_t>(i) * step, b = static_cast<uint32_t>(i) * step;
      uint8_t* L = px(f, r + i);
      uint8_t* R = px(f, r + w - 1 - i);
      // At i = 0 all the weight is on L, yet >> 24 scales by 255/256: L = 200 gives R = 199, then
      // L = 198.
      for (int c = 0; c < 3; ++c) R[c] = static_cast<uint8_t>((L[c] * a + R[c] * b) >> 24);
      for (int c = 0; c < 3; ++c) L[c] = static_cast<uint8_t>((R[c] * a + L[c] * b) >> 24);
    }
  }
}

void row_pair_ref(uint32_t* f, int32_t w, int32_t j, int32_t h, uint32_t a, uint32_t b) {
  for (int32_t x = 0; x < w; ++x) {
    uint8_t* T = px(f, static_cast<int64_t>(j) * w + x);
    uint8_t* D = px(f, static_cast<int64_t>(h - 1 - j) * w + x);
    for (int c = 0; c < 3; ++c) T[c] = static_cast<uint8_t>((T[c] * b + D[c] * a) >> 24);
    for (int c = 0; c < 3; ++c) D[c] = static_cast<uint8_t>((T[c] * a + D[c] * b) >> 24);
  }
}

// Whole-word form of one row pair: three channel lanes per pixel, no byte stores, so the
// compiler vectorises it. Rows must differ.
SORM_CLONES void row_pair_fast(uint32_t* __restrict t, uint32_t* __restrict d, int32_t w, uint32_t a, uint32_t b) {
  for (int32_t x = 0; x < w; ++x) {
    const uint32_t T = t[x], D = d[x];
    const uint32_t t0 = ((T & 255) * b + (D & 255) * a) >> 24;
    const uint32_t t1 = (((T >> 8) & 255) * b + ((D >> 8) & 255) * a) >> 24;
    const uint32_t t2 = (((T >> 16) & 255) * b + ((D >> 16) & 255) * a) >> 24;
    const uint32_t d0 = (t0 * a + (D & 255) * b) >> 24;
    const uint32_t d1 = (t1 * a + ((D >> 8) & 255) * b) >> 24;
    const uint32_t d2 = (t2 * a + ((D >> 16) & 255) * b) >> 24;
    // Lanes need no masking, as each is at most 254 after the shift.
    t[x] = (T & 0xFF000000u) | t2 << 16 | t1 << 8 | t0;
    d[x] = (D & 0xFF000000u) | d2 << 16 | d1 << 8 | d0;
  }
}

template <bool fast>
void tile_edges(uint32_t* f, int32_t n) {
  const int32_t w = screen_width, h = screen_height;
  if (!f || n <= 0 || w <= 0 || h <= 0) return;
  // With n = 4 the step is 4177920, so a falls from tile_k to a quarter of it at j = 3.
  const uint32_t step = tile_k / static_cast<uint32_t>(n);
  column_pass(f, w, h, n, step);
  for (int32_t j = 0; j < n; ++j) {
    const uint32_t a = tile_k - static_cast<uint32_t>(j) * step, b = static_cast<uint32_t>(j) * step;
    // The middle row of an odd height pairs with itself, which would break __restrict and needs
    // the byte form's read-after-write order.
    if (fast && j != h - 1 - j)
      row_pair_fast(f + static_cast<int64_t>(j) * w, f + static_cast<int64_t>(h - 1 - j) * w, w, a, b);
    else
      row_pair_ref(f, w, j, h, a, b);
  }
}
}  // namespace

void pe_tile_edges(uint32_t* frame, int32_t n) { tile_edges<true>(frame, n); }
void pe_tile_edges_ref(uint32_t* frame, int32_t n) { tile_edges<false>(frame, n); }
