/*
 * Maps each destination pixel back to a 16.16 source position and blends the four source pixels
 * around it, weighted by the top four bits of the two fractions. Each scaler offers its job to a
 * lane kernel first; when that declines by returning false, scale_bilinear_rows plans the columns
 * once and hands a row kernel one destination row at a time. The opaque scaler reads
 * img_bilinear_weights, which holds zeros until img_build_bilinear_weights has run, so that call
 * must come first.
 */
#include "gfx/scale.h"

#include <algorithm>
#include <vector>

#include "gfx/coltab.h"
#include "gfx/scale_kernels.h"

uint8_t img_bilinear_weights[256][4];

void gfx_fill_bilinear_table(uint8_t (*cells)[4]) {
  // Single precision on purpose: every product here is exact, so truncation gives the floor.
  for (int fy = 0; fy < 16; ++fy)
    for (int fx = 0; fx < 16; ++fx) {
      float ffx = static_cast<float>(fx), ffy = static_cast<float>(fy);
      float ax = 1.0f - ffx / 16.0f, ay = 1.0f - ffy / 16.0f;
      uint8_t* c = cells[fy * 16 + fx];
      // Order is this pixel, its right neighbour, the one below, the one below right. The
      // unrounded weights add up to 255 and each is cut down, so a cell's sum never exceeds 255.
      // For fx = 4, fy = 8 they are 95.625, 31.875, 95.625 and 31.875, stored as 95, 31, 95 and
      // 31.
      c[0] = static_cast<uint8_t>(static_cast<int>(255.0f * ax * ay));
      c[1] = static_cast<uint8_t>(static_cast<int>(15.9375f * ay * ffx));
      c[2] = static_cast<uint8_t>(static_cast<int>(15.9375f * ffy * ax));
      c[3] = static_cast<uint8_t>(static_cast<int>(ffx * ffy * 0.99609375f));
    }
}

void img_build_bilinear_weights() { gfx_fill_bilinear_table(img_bilinear_weights); }

namespace {
// Column and row positions are the same for every row and column: work them out once.
// A source of one pixel steps by 0 and its neighbour index repeats the pixel.
struct bilinear_plan {
  std::vector<int32_t> xs, xs1;
  std::vector<uint8_t> px;
  int64_t ystep = 0;
  int32_t sh = 0;
};

// margin: steps of (size - margin) / destination size.
bilinear_plan make_plan(int32_t dw, int32_t dh, int32_t sw, int32_t sh, int margin) {
  bilinear_plan p;
  // Widened to 64 bits before the multiply, since a width past 32769 would overflow 32. With
  // margin 2, ten columns onto sixteen give 8 x 65536 / 16 = 32768, half a pixel a step; i = 3
  // then lands at 98304, which is x = 1 with fraction 8 of 16.
  int64_t xstep = sw >= margin ? (static_cast<int64_t>(sw - margin) * 65536) / dw : 0;
  p.ystep = sh >= margin ? (static_cast<int64_t>(sh - margin) * 65536) / dh : 0;
  p.sh = sh;
  p.xs.resize(static_cast<size_t>(dw));
  p.xs1.resize(static_cast<size_t>(dw));
  p.px.resize(static_cast<size_t>(dw));
  int64_t fx = 0;
  for (int32_t i = 0; i < dw; ++i, fx += xstep) {
    int32_t x = static_cast<int32_t>(fx >> 16);
    p.xs[i] = x;
    // Positions stay below sw - margin, so the clamp only acts on a source one pixel wide.
    p.xs1[i] = std::min(x + 1, sw - 1);
    p.px[i] = static_cast<uint8_t>((fx >> 12) & 15);
  }
  return p;
}

bool sizes_ok(int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
  return dw > 0 && dh > 0 && sw > 0 && sh > 0;
}

bool lanes_ok(int32_t dw, int32_t dh, int32_t sw, int32_t sh, const void* dst, const void* src,
              int32_t src_stride, int32_t dst_stride) {
  return sizes_ok(dw, dh, sw, sh) && dst && src && src_stride >= 0 && dst_stride >= 0;
}

// Walks the destination rows; the row kernel does the columns.
template <typename Pixel, typename RowKernel>
void scale_bilinear_rows(Pixel* dst, int32_t dw, int32_t dh, const Pixel* src, int32_t sw,
                         int32_t sh, int32_t src_stride, int32_t dst_stride, RowKernel row,
                         int margin = 2, const uint8_t (*weights)[4] = gfx_bilinear_weights,
                         int32_t y0 = 0, int32_t y1 = -1) {
  // These checks must precede make_plan, which divides by dw and dh.
  if (!sizes_ok(dw, dh, sw, sh) || !dst || !src || src_stride < 0 || dst_stride < 0) return;
  const int64_t S = src_stride ? src_stride : sw, D = dst_stride ? dst_stride : dw;
  bilinear_plan p = make_plan(dw, dh, sw, sh, margin);
  if (y1 < 0 || y1 > dh) y1 = dh;
  if (y0 < 0) y0 = 0;
  // Multiplying gives the very value that y0 additions of ystep would, so a band starting at y0
  // samples the same source rows as a whole pass.
  int64_t fy = int64_t{y0} * p.ystep;
  for (int32_t j = y0; j < y1; ++j, fy += p.ystep) {
    // This y1 is the source row below and hides the row limit inside the body; the loop's test
    // still reads the outer y1.
    int32_t y = static_cast<int32_t>(fy >> 16), y1 = std::min(y + 1, sh - 1);
    // The row's fraction picks 16 neighbouring cells, which the kernel then indexes by px alone.
    const uint8_t(*wrow)[4] = &weights[((fy >> 12) & 15) * 16];
    row(dst + j * D, dw, src + y * S, src + y1 * S, p.xs.data(), p.xs1.data(), p.px.data(), wrow);
  }
}
}  // namespace

void gfx_scale_bilinear(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                        int32_t sh, int32_t src_stride, int32_t dst_stride) {
  if (lanes_ok(dw, dh, sw, sh, dst, src, src_stride, dst_stride) &&
      bilinear32_lanes(dst, dw, dh, src, sw, sh, src_stride, dst_stride, 2, bilinear_alpha::keep,
                       gfx_bilinear_weights))
    return;
  scale_bilinear_rows(dst, dw, dh, src, sw, sh, src_stride, dst_stride, bilinear_row32_fast);
}

void gfx_scale_bilinear8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                         int32_t sh, int32_t src_stride, int32_t dst_stride) {
  if (lanes_ok(dw, dh, sw, sh, dst, src, src_stride, dst_stride) &&
      bilinear8_lanes(dst, dw, dh, src, sw, sh, src_stride, dst_stride, gfx_bilinear_weights))
    return;
  scale_bilinear_rows(dst, dw, dh, src, sw, sh, src_stride, dst_stride, bilinear_row8_fast);
}


void gfx_scale_bilinear_rgba(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                             int32_t sw, int32_t sh, int32_t src_stride, int32_t dst_stride) {
  gfx_scale_bilinear_rgba_rows(dst, dw, dh, src, sw, sh, src_stride, dst_stride, 0, dh);
}

void gfx_scale_bilinear_rgba_rows(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                  int32_t sw, int32_t sh, int32_t src_stride, int32_t dst_stride,
                                  int32_t y0, int32_t y1) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, dh);
  // An empty band has to end here: scale_bilinear_rows takes a negative y1 to mean all rows down
  // to dh.
  if (y0 >= y1) return;
  if (lanes_ok(dw, dh, sw, sh, dst, src, src_stride, dst_stride) &&
      bilinear32_lanes(dst, dw, dh, src, sw, sh, src_stride, dst_stride, 2,
                       bilinear_alpha::compute, gfx_bilinear_weights, y0, y1))
    return;
  scale_bilinear_rows(dst, dw, dh, src, sw, sh, src_stride, dst_stride, bilinear_row32_rgba_fast, 2,
                      gfx_bilinear_weights, y0, y1);
}

void img_scale_bilinear_opaque(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                               int32_t sw, int32_t sh, int32_t stride) {
  if (lanes_ok(dw, dh, sw, sh, dst, src, stride, 0) &&
      bilinear32_lanes(dst, dw, dh, src, sw, sh, stride, 0, 1, bilinear_alpha::opaque,
                       img_bilinear_weights))
    return;
  scale_bilinear_rows(dst, dw, dh, src, sw, sh, stride, 0, bilinear_row32_opaque_fast, 1,
                      img_bilinear_weights);
}
