/*
 * Adds one byte from each of two wrapping tables under every pixel and looks the sum up in a
 * palette. The plain route takes a modulo per coordinate; the faster one cuts rows into runs and
 * feeds them to an eight-pixel loop. Both follow the same mapping, so change them together. No sum
 * is checked, so tables must keep it at 256 or below.
 */
#include "sources/generative/plasma_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

void plasma_rows_ref(uint32_t* frame, int32_t w, int32_t h, const uint8_t* t1, int32_t x1,
                     int32_t y1, const uint8_t* t2, int32_t x2, int32_t y2, int32_t side,
                     const uint32_t* pal) {
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* a = t1 + static_cast<int64_t>((y1 + r) % side) * side;
    const uint8_t* b = t2 + static_cast<int64_t>((y2 + r) % side) * side;
    uint32_t* out = frame + static_cast<int64_t>(r) * w;
    for (int32_t c = 0; c < w; ++c) out[c] = pal[a[(x1 + c) % side] + b[(x2 + c) % side]];
  }
}

namespace {
static_assert(std::endian::native == std::endian::little, "lanes are read lowest byte first");

// One run of pixels whose table columns do not wrap. Eight columns of each table come in one
// 64-bit load; their sums (0..256) are formed in 16-bit lanes, even and odd bytes apart.
inline void span(uint32_t* __restrict out, const uint8_t* __restrict a,
                 const uint8_t* __restrict b, int32_t n, const uint32_t* __restrict pal) {
  constexpr uint64_t even = 0x00FF00FF00FF00FFull;
  int32_t c = 0;
  for (; c + 8 <= n; c += 8) {
    uint64_t va, vb;
    std::memcpy(&va, a + c, 8);
    std::memcpy(&vb, b + c, 8);
    // Even bytes hold columns 0, 2, 4, 6 and odd bytes 1, 3, 5, 7. A lane sum is at most 510, so
    // it never carries into its neighbour: 128 + 128 gives 256, which a byte could not hold.
    const uint64_t lo = (va & even) + (vb & even), hi = ((va >> 8) & even) + ((vb >> 8) & even);
    out[c] = pal[lo & 0xFFFF];
    out[c + 1] = pal[hi & 0xFFFF];
    out[c + 2] = pal[(lo >> 16) & 0xFFFF];
    out[c + 3] = pal[(hi >> 16) & 0xFFFF];
    out[c + 4] = pal[(lo >> 32) & 0xFFFF];
    out[c + 5] = pal[(hi >> 32) & 0xFFFF];
    out[c + 6] = pal[lo >> 48];
    out[c + 7] = pal[hi >> 48];
  }
  for (; c < n; ++c) out[c] = pal[a[c] + b[c]];
}
}  // namespace

// Each row splits where either layer's columns wrap, so the inner runs index straight.
void plasma_rows(uint32_t* frame, int32_t w, int32_t h, const uint8_t* t1, int32_t x1,
                 int32_t y1, const uint8_t* t2, int32_t x2, int32_t y2, int32_t side,
                 const uint32_t* pal) {
  int32_t ya = y1 % side, yb = y2 % side;
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* a = t1 + static_cast<int64_t>(ya) * side;
    const uint8_t* b = t2 + static_cast<int64_t>(yb) * side;
    uint32_t* out = frame + static_cast<int64_t>(r) * w;
    int32_t c = 0, xa = x1 % side, xb = x2 % side;
    while (c < w) {
      // With side 1920, w 1280, xa 1800 and xb 500 the first run is 120 pixels; then xa restarts
      // at 0, xb is 620, and the remaining 1160 fit in one run.
      const int32_t n = std::min({w - c, side - xa, side - xb});
      span(out + c, a + xa, b + xb, n, pal);
      c += n;
      xa += n;
      xb += n;
      if (xa == side) xa = 0;
      if (xb == side) xb = 0;
    }
    if (++ya == side) ya = 0;
    if (++yb == side) yb = 0;
  }
}
