/*
 * Rotates the three low bytes of the pixels along each row, every channel by its own amount for
 * that row, and leaves the destination's fourth byte as it was. The reference form handles one
 * channel at a time through the row helper, while the other merges all three per pixel. Both read
 * slide[c][y], so each of the three lists needs an entry per row.
 */
#include "posteffects/kernels/channel_rows.h"

#include "core/mem.h"
#include "gfx/kernel_clones.h"
#include "posteffects/kernels/row_shift.h"

void pe_channel_rows_rotate_ref(uint32_t* dst, const uint32_t* src, const int32_t* const* slide) {
  const int64_t W = screen_width, H = screen_height;
  if (!dst || !src || !slide || W <= 0 || H <= 0) return;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
  uint8_t* d = reinterpret_cast<uint8_t*>(dst);
  for (int64_t c = 0; c < 3; ++c)
    for (int64_t y = 0; y < H; ++y) pe_row_channel_rotate(s + y * W * 4 + c, d + y * W * 4 + c, slide[c][y]);
}

namespace {
// The restrict pointers require that source and destination frames do not overlap.
SORM_CLONES void merge_keep_fourth(uint32_t* __restrict o, const uint32_t* __restrict pb, const uint32_t* __restrict pg,
                                   const uint32_t* __restrict pr, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    o[i] = (pb[i] & 0xFFu) | (pg[i] & 0xFF00u) | (pr[i] & 0xFF0000u) | (o[i] & 0xFF000000u);
}
}  // namespace

// A row is cut where one channel's source column wraps; inside a piece the three sources run
// straight and the pixel is four masked words.
void pe_channel_rows_rotate(uint32_t* dst, const uint32_t* src, const int32_t* const* slide) {
  const int64_t W = screen_width, H = screen_height;
  if (!dst || !src || !slide || W <= 0 || H <= 0) return;
  for (int64_t y = 0; y < H; ++y) {
    const uint32_t* row = src + y * W;
    uint32_t* out = dst + y * W;
    int64_t s[3];
    for (int c = 0; c < 3; ++c) {
      // The remainder keeps the sign, so a slide of -3 at width 10 becomes 7.
      const int64_t m = slide[c][y] % W;
      s[c] = m < 0 ? m + W : m;
    }
    int64_t x = 0;
    while (x < W) {
      int64_t col[3], end = W;
      for (int c = 0; c < 3; ++c) {
        // With width 10 and starts 0, 3 and 8 the pieces end at 2, 7 and 10. A channel that has
        // wrapped sets no further cut, so x always advances.
        col[c] = x + s[c];
        if (col[c] >= W) col[c] -= W;
        else if (W - s[c] < end) end = W - s[c];
      }
      merge_keep_fourth(out + x, row + col[0], row + col[1], row + col[2], end - x);
      x = end;
    }
  }
}
