// Bilinear kernels: the plain per-pixel references and the row kernels the resamplers use.
// The fast rows take their column positions from tables made once per call and weight two
// channels per multiply; with AVX2 the compiler turns the loads into gathers.
#include <algorithm>

#include "gfx/coltab.h"
#include "gfx/scale.h"
#include "gfx/scale_kernels.h"

#include "gfx/kernel_clones.h"

// Works every pixel out from scratch, with no column plan, yet in the same 16.16 steps as
// make_plan and scale_bilinear_rows; a change to stepping, clamping or rounding there must be made
// here too, or the results stop matching. The margin and table come from the caller: 2 with
// gfx_bilinear_weights, 1 with img_bilinear_weights. A negative y1 means down to dh.
void bilinear32_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                    int32_t sh, int32_t src_stride, int32_t dst_stride, int margin,
                    bilinear_alpha alpha, const uint8_t (*weights)[4], int32_t y0, int32_t y1) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !dst || !src || src_stride < 0 ||
      dst_stride < 0)
    return;
  const int64_t S = src_stride ? src_stride : sw, D = dst_stride ? dst_stride : dw;
  const int64_t xstep = sw >= margin ? (static_cast<int64_t>(sw - margin) * 65536) / dw : 0;
  const int64_t ystep = sh >= margin ? (static_cast<int64_t>(sh - margin) * 65536) / dh : 0;
  // Only compute sends the fourth byte through the weights; the other two modes stop after three
  // channels and take that byte from the starting value of out.
  const int top = alpha == bilinear_alpha::compute ? 32 : 24;
  if (y1 < 0 || y1 > dh) y1 = dh;
  if (y0 < 0) y0 = 0;
  int64_t fy = int64_t{y0} * ystep;
  for (int32_t j = y0; j < y1; ++j, fy += ystep) {
    // The inner y1 is the lower source row, not the row limit; it equals y when the source has a
    // single row.
    int64_t y = fy >> 16, y1 = std::min<int64_t>(y + 1, sh - 1);
    int py = static_cast<int>((fy >> 12) & 15);
    int64_t fx = 0;
    for (int32_t i = 0; i < dw; ++i, fx += xstep) {
      int64_t x = fx >> 16, x1 = std::min<int64_t>(x + 1, sw - 1);
      const uint8_t* w = weights[py * 16 + ((fx >> 12) & 15)];
      uint32_t a = src[y * S + x], b = src[y * S + x1], c = src[y1 * S + x], d = src[y1 * S + x1];
      // For keep, the old destination pixel must be read before the store below replaces it.
      uint32_t out = alpha == bilinear_alpha::keep     ? dst[j * D + i] & 0xFF000000u
                     : alpha == bilinear_alpha::opaque ? 0xFF000000u
                                                       : 0u;
      for (int sh8 = 0; sh8 < top; sh8 += 8) {
        uint32_t v = ((a >> sh8) & 255) * w[0] + ((b >> sh8) & 255) * w[1] +
                     ((c >> sh8) & 255) * w[2] + ((d >> sh8) & 255) * w[3];
        // Dividing by 256 while the weights add up to at most 255 cuts down: a flat channel of 200
        // under weight 255 gives 51000 >> 8 = 199. The fast rows must cut the same way, without
        // rounding.
        out |= ((v >> 8) & 255) << sh8;
      }
      dst[j * D + i] = out;
    }
  }
}

void gfx_scale_bilinear_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                            int32_t sw, int32_t sh, int32_t src_stride, int32_t dst_stride) {
  bilinear32_ref(dst, dw, dh, src, sw, sh, src_stride, dst_stride, 2, bilinear_alpha::keep,
                 gfx_bilinear_weights);
}

void gfx_scale_bilinear_rgba_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                 int32_t sw, int32_t sh, int32_t src_stride, int32_t dst_stride) {
  bilinear32_ref(dst, dw, dh, src, sw, sh, src_stride, dst_stride, 2, bilinear_alpha::compute,
                 gfx_bilinear_weights);
}

void img_scale_bilinear_opaque_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                   int32_t sw, int32_t sh, int32_t stride) {
  bilinear32_ref(dst, dw, dh, src, sw, sh, stride, 0, 1, bilinear_alpha::opaque,
                 img_bilinear_weights);
}

// Single-channel counterpart of bilinear32_ref, with the margin fixed at 2 and always the whole
// height. A stride of 0 means packed rows, while a negative one draws nothing.
void gfx_scale_bilinear8_ref(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                             int32_t sw, int32_t sh, int32_t src_stride, int32_t dst_stride) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !dst || !src || src_stride < 0 ||
      dst_stride < 0)
    return;
  const int64_t S = src_stride ? src_stride : sw, D = dst_stride ? dst_stride : dw;
  const int64_t xstep = sw >= 2 ? (static_cast<int64_t>(sw - 2) * 65536) / dw : 0;
  const int64_t ystep = sh >= 2 ? (static_cast<int64_t>(sh - 2) * 65536) / dh : 0;
  int64_t fy = 0;
  for (int32_t j = 0; j < dh; ++j, fy += ystep) {
    int64_t y = fy >> 16, y1 = std::min<int64_t>(y + 1, sh - 1);
    int py = static_cast<int>((fy >> 12) & 15);
    int64_t fx = 0;
    for (int32_t i = 0; i < dw; ++i, fx += xstep) {
      int64_t x = fx >> 16, x1 = std::min<int64_t>(x + 1, sw - 1);
      const uint8_t* w = gfx_bilinear_weights[py * 16 + ((fx >> 12) & 15)];
      uint32_t v = src[y * S + x] * w[0] + src[y * S + x1] * w[1] + src[y1 * S + x] * w[2] +
                   src[y1 * S + x1] * w[3];
      dst[j * D + i] = static_cast<uint8_t>(v >> 8);
    }
  }
}

// Red and blue sit 16 bits apart, so one multiply weights both: each lane's sum stays below
// 255 x 255 and never carries into the other. Green (and the fourth byte) get their own.
namespace {
// Shared body of the three 32-bit rows, with the fourth byte's treatment settled at compile time
// so the pixel loop carries no test for it. It checks nothing: xs and xs1 must hold dw valid
// columns of both source rows, and px values 0 to 15. As dst is __restrict, the row written must
// not overlap the source rows or the tables.
template <bilinear_alpha A>
inline void bilinear_row32_body(uint32_t* __restrict dst, int32_t dw, const uint32_t* r0,
                                const uint32_t* r1, const int32_t* __restrict xs,
                                const int32_t* __restrict xs1, const uint8_t* __restrict px,
                                const uint8_t (*wrow)[4]) {
  // The row's 16 cells are split into one array per neighbour and widened to 32 bits, so the pixel
  // loop can look each weight up by the column fraction p.
  uint32_t w0[16], w1[16], w2[16], w3[16];
  for (int k = 0; k < 16; ++k) {
    w0[k] = wrow[k][0];
    w1[k] = wrow[k][1];
    w2[k] = wrow[k][2];
    w3[k] = wrow[k][3];
  }
  for (int32_t i = 0; i < dw; ++i) {
    const int32_t x = xs[i], x1 = xs1[i], p = px[i];
    const uint32_t a = r0[x], b = r0[x1], c = r1[x], d = r1[x1];
    // Blue's sum fills bits 0 to 15 and red's bits 16 to 31. At the most, 255 x 255 = 65025 still
    // fits in 16 bits, which holds only while a cell's weights add up to 255 or less.
    const uint32_t rb = (a & 0xFF00FFu) * w0[p] + (b & 0xFF00FFu) * w1[p] +
                        (c & 0xFF00FFu) * w2[p] + (d & 0xFF00FFu) * w3[p];
    if constexpr (A == bilinear_alpha::compute) {
      // Green and the fourth byte are shifted down into the same two lanes before weighting. The
      // high byte of each sum then already lies where that channel belongs, so this half needs a
      // mask but no shift back: green 200 under weight 255 gives 51000 = 0xC738, and 0xC7 = 199
      // sits in bits 8 to 15.
      const uint32_t ga = ((a >> 8) & 0xFF00FFu) * w0[p] + ((b >> 8) & 0xFF00FFu) * w1[p] +
                          ((c >> 8) & 0xFF00FFu) * w2[p] + ((d >> 8) & 0xFF00FFu) * w3[p];
      dst[i] = (ga & 0xFF00FF00u) | ((rb >> 8) & 0xFF00FFu);
    } else {
      // Green is weighted in place, so its sum spans bits 8 to 23; the shift by 8 brings the
      // wanted byte back to bits 8 to 15 and the mask drops the remainder.
      const uint32_t g = (a & 0xFF00u) * w0[p] + (b & 0xFF00u) * w1[p] + (c & 0xFF00u) * w2[p] +
                         (d & 0xFF00u) * w3[p];
      const uint32_t top = A == bilinear_alpha::keep ? dst[i] & 0xFF000000u : 0xFF000000u;
      dst[i] = top | ((rb >> 8) & 0xFF00FFu) | ((g >> 8) & 0xFF00u);
    }
  }
}
}  // namespace

// Leaves the destination's fourth byte alone, so dst has to hold meaningful pixels beforehand.
SORM_CLONES
void bilinear_row32_fast(uint32_t* __restrict dst, int32_t dw, const uint32_t* r0,
                         const uint32_t* r1, const int32_t* __restrict xs,
                         const int32_t* __restrict xs1, const uint8_t* __restrict px,
                         const uint8_t (*wrow)[4]) {
  bilinear_row32_body<bilinear_alpha::keep>(dst, dw, r0, r1, xs, xs1, px, wrow);
}

// Writes all four bytes from the source and never reads dst.
SORM_CLONES
void bilinear_row32_rgba_fast(uint32_t* __restrict dst, int32_t dw, const uint32_t* r0,
                              const uint32_t* r1, const int32_t* __restrict xs,
                              const int32_t* __restrict xs1, const uint8_t* __restrict px,
                              const uint8_t (*wrow)[4]) {
  bilinear_row32_body<bilinear_alpha::compute>(dst, dw, r0, r1, xs, xs1, px, wrow);
}

// Ignores the source's fourth byte and sets 255; the caller passes rows of img_bilinear_weights
// here.
SORM_CLONES
void bilinear_row32_opaque_fast(uint32_t* __restrict dst, int32_t dw, const uint32_t* r0,
                                const uint32_t* r1, const int32_t* __restrict xs,
                                const int32_t* __restrict xs1, const uint8_t* __restrict px,
                                const uint8_t (*wrow)[4]) {
  bilinear_row32_body<bilinear_alpha::opaque>(dst, dw, r0, r1, xs, xs1, px, wrow);
}

// One channel per pixel needs no lane packing. The plan's tables are used as in the 32-bit rows,
// and the same limits apply to xs, xs1 and px.
SORM_CLONES
void bilinear_row8_fast(uint8_t* __restrict dst, int32_t dw, const uint8_t* r0, const uint8_t* r1,
                        const int32_t* __restrict xs, const int32_t* __restrict xs1,
                        const uint8_t* __restrict px, const uint8_t (*wrow)[4]) {
  uint32_t w0[16], w1[16], w2[16], w3[16];
  for (int k = 0; k < 16; ++k) {
    w0[k] = wrow[k][0];
    w1[k] = wrow[k][1];
    w2[k] = wrow[k][2];
    w3[k] = wrow[k][3];
  }
  for (int32_t i = 0; i < dw; ++i) {
    const int32_t x = xs[i], x1 = xs1[i], p = px[i];
    // The sum is at most 65025, so after the shift it fits a byte and the cast loses nothing.
    const uint32_t v = r0[x] * w0[p] + r0[x1] * w1[p] + r1[x] * w2[p] + r1[x1] * w3[p];
    dst[i] = static_cast<uint8_t>(v >> 8);
  }
}
