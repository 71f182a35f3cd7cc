/*
 * Fills flat polygons into a 32-bit frame whose rows are W pixels apart. The whole-screen and
 * sized entry points narrow down to gfx_fill_polygon_rows, which prepares the colour once and lets
 * gfx_polygon_spans call it back for each clipped span. Opaque spans become plain runs of one
 * value; others are blended pixel by pixel through coltab, which must be set before such a fill.
 */
#include "gfx/polyfill.h"

#include <algorithm>

#include "gfx/coltab.h"
#include "gfx/poly_spans.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

void gfx_fill_pixels_ref(uint32_t* dst, int64_t n, uint32_t v) {
  for (int64_t i = 0; i < n; ++i) dst[i] = v;
}

void gfx_fill_pixels(uint32_t* dst, int64_t n, uint32_t v) {
#if defined(__x86_64__)
  // Shorter runs take the scalar loop, since a store at n - 4 would begin before dst.
  if (n >= 4) {
    // Four pixels a store; the last store may overlap the one before it.
    const __m128i x = _mm_set1_epi32(static_cast<int32_t>(v));
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), x);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), x);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), x);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), x);
    }
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), x);
    // With n = 7 the loop stores pixels 0 to 3, and this store covers 3 to 6, writing pixel 3
    // twice with the same value.
    if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 4), x);
    return;
  }
#endif
  gfx_fill_pixels_ref(dst, n, v);
}

void gfx_fill_polygon(uint32_t* dst, const uint8_t* rgb, const poly_point* points, int n,
                      uint8_t opacity) {
  gfx_fill_polygon_sized(dst, screen_width, screen_height, rgb, points, n, opacity);
}

void gfx_fill_polygon_sized(uint32_t* dst, int32_t W, int32_t H, const uint8_t* rgb,
                            const poly_point* points, int n, uint8_t opacity) {
  gfx_fill_polygon_rows(dst, W, H, 0, H, rgb, points, n, opacity);
}

void gfx_fill_polygon_rows(uint32_t* dst, int32_t W, int32_t H, int32_t row_lo, int32_t row_hi,
                           const uint8_t* rgb, const poly_point* points, int n, uint8_t opacity) {
  if (!dst || !rgb || !points || n < 1 || W <= 0 || H <= 0) return;
  if (opacity != 255 && !coltab) return;
  const uint32_t solid = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
  // L runs from 0 to 127, so L and 127 - L both pick a 256-entry row: opacity 128 gives rows 64
  // and 63.
  const int L = opacity >> 1;
  const uint8_t* keep_row = coltab ? coltab + (127 - L) * 256 : nullptr;
  const uint32_t tb = coltab ? coltab[L * 256 + rgb[2]] : 0;
  const uint32_t tg = coltab ? coltab[L * 256 + rgb[1]] : 0;
  const uint32_t tr = coltab ? coltab[L * 256 + rgb[0]] : 0;
  gfx_polygon_spans(W, H, row_lo, row_hi, points, n, [&](int32_t y, int32_t left, int32_t right) {
    uint32_t* row = dst + int64_t{y} * W;
    if (opacity == 255) {
      // right is inclusive: left 5 and right 8 make 4 pixels.
      gfx_fill_pixels(row + left, int64_t{right} - left + 1, solid);
    } else {
      for (int32_t x = left; x <= right; ++x) {
        const uint32_t p = row[x];
        // The masks keep a channel's sum from carrying into its neighbour.
        row[x] = 0xFF000000u | ((tr + keep_row[(p >> 16) & 255]) & 255) << 16 |
                 ((tg + keep_row[(p >> 8) & 255]) & 255) << 8 | ((tb + keep_row[p & 255]) & 255);
      }
    }
    return true;
  });
}
