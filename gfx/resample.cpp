/*
 * Shrinks images by averaging 4 or 16 point samples per output pixel, and also doubles a
 * fixed-size frame, fills 8-bit planes and builds averaging tables. A downscale turns its sizes
 * into 16.16 steps, works out the sample columns once, then picks two or four source rows for each
 * output row and passes them to a row kernel that does the arithmetic. The column lists and the
 * kernel must agree on their layout, and positions are limited here because the kernels do no
 * checking. The tables are the only state kept between calls, and nothing here locks them.
 */
#include "gfx/resample.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "gfx/resample_kernels.h"

uint8_t* gfx_average_tables[17];

namespace {
// Positive destination sizes also keep the step divisions from dividing by zero. Refused arguments
// leave the destination untouched.
bool box_args_ok(const void* dst, int32_t dw, int32_t dh, const void* src, int32_t sw,
                 int32_t sh, int32_t stride) {
  return dst && src && dw > 0 && dh > 0 && sw > 0 && sh > 0 && stride >= 0;
}

// Sample k at (k x step) >> 16, kept inside the source whatever the sizes; valid sizes never
// reach the limit.
int32_t box_pos(int64_t k, int64_t step, int32_t size) {
  return static_cast<int32_t>(std::min<int64_t>((k * step) >> 16, size - 1));
}

// Widened before multiplying, since (size - 1) x 65536 passes 32 bits from size 32769 on.
// Shrinking 640 to 320 gives 639 x 65536 / 640 = 65433, just under one pixel, so samples 0 to 3
// fall on columns 0, 0, 1 and 2.
int64_t half_step(int32_t size, int32_t d) {
  return (static_cast<int64_t>(size - 1) * 65536) / (2 * int64_t{d});
}

// Going from 643 to 160 gives 640 x 65536 / 640 = 65536, exactly one pixel per sample: the first
// output pixel takes columns 0 to 3, the next 4 to 7.
int64_t quarter_step(int32_t size, int32_t d) {
  return size >= 3 ? (static_cast<int64_t>(size - 3) * 65536) / (4 * int64_t{d}) : 0;
}

// The two sample columns of every output column, worked out once per call.
struct box4_columns {
  std::vector<int32_t> x0, x1;
};

box4_columns box4_plan(int32_t dw, int32_t sw, bool whole_step_second) {
  box4_columns c;
  c.x0.resize(static_cast<size_t>(dw));
  c.x1.resize(static_cast<size_t>(dw));
  const int64_t sx = half_step(sw, dw);
  for (int32_t i = 0; i < dw; ++i) {
    c.x0[i] = box_pos(2 * int64_t{i}, sx, sw);
    // The two rules can differ. For 1000 to 200 the step is 163676 (about 2.5): output column 1
    // starts at 4, and its second sample is 4 + 2 = 6 by the whole step but (3 x 163676) >> 16 = 7
    // by position.
    c.x1[i] = whole_step_second
                  ? static_cast<int32_t>(std::min<int64_t>(c.x0[i] + (sx >> 16), sw - 1))
                  : box_pos(2 * int64_t{i} + 1, sx, sw);
  }
  return c;
}

template <typename Out, typename In, typename Row>
void box4_rows(Out* dst, int32_t dw, int32_t dh, const In* src, int32_t sw, int32_t sh,
               int32_t stride, bool whole_step_second, Row row) {
  if (!box_args_ok(dst, dw, dh, src, sw, sh, stride)) return;
  // The stride counts source elements, not bytes. Being 64-bit, it keeps the row offsets below
  // from overflowing.
  const int64_t S = stride ? stride : sw;
  const box4_columns c = box4_plan(dw, sw, whole_step_second);
  const int64_t sy = half_step(sh, dh);
  for (int32_t j = 0; j < dh; ++j) {
    // Both rows can be the same one, for example when the source has a single row and the step is
    // 0.
    const In* r0 = src + box_pos(2 * int64_t{j}, sy, sh) * S;
    const In* r1 = src + box_pos(2 * int64_t{j} + 1, sy, sh) * S;
    row(dst + int64_t{j} * dw, dw, r0, r1, c.x0.data(), c.x1.data());
  }
}

template <typename Pixel, typename Row>
void box16_rows(Pixel* dst, int32_t dw, int32_t dh, const Pixel* src, int32_t sw, int32_t sh,
                int32_t stride, bool whole_step_columns, Row row) {
  if (!box_args_ok(dst, dw, dh, src, sw, sh, stride)) return;
  const int64_t S = stride ? stride : sw;
  const int64_t sx = quarter_step(sw, dw), sy = quarter_step(sh, dh);
  // Four columns in a row for each output pixel, the layout the 16-sample kernels index as xs[4 *
  // i + k].
  std::vector<int32_t> xs(static_cast<size_t>(dw) * 4);
  for (int32_t i = 0; i < dw; ++i) {
    const int32_t x0 = box_pos(4 * int64_t{i}, sx, sw);
    for (int k = 0; k < 4; ++k)
      xs[4 * size_t(i) + k] =
          whole_step_columns
              ? static_cast<int32_t>(std::min<int64_t>(x0 + k * (sx >> 16), sw - 1))
              : box_pos(4 * int64_t{i} + k, sx, sw);
  }
  for (int32_t j = 0; j < dh; ++j) {
    const Pixel* r[4];
    for (int k = 0; k < 4; ++k) r[k] = src + box_pos(4 * int64_t{j} + k, sy, sh) * S;
    row(dst + int64_t{j} * dw, dw, r, xs.data());
  }
}
}  // namespace

void img_downscale_box4(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                        int32_t sh, int32_t stride) {
  box4_rows(dst, dw, dh, src, sw, sh, stride, false,
            [](uint32_t* d, int32_t n, const uint32_t* r0, const uint32_t* r1, const int32_t* x0,
               const int32_t* x1) { box4_row32_fast(d, n, r0, r1, x0, x1, false); });
}

void img_downscale_box4_rgba(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                             int32_t sw, int32_t sh, int32_t stride) {
  // The final true averages the fourth byte as well; img_downscale_box4 passes false to keep the
  // destination's.
  box4_rows(dst, dw, dh, src, sw, sh, stride, false,
            [](uint32_t* d, int32_t n, const uint32_t* r0, const uint32_t* r1, const int32_t* x0,
               const int32_t* x1) { box4_row32_fast(d, n, r0, r1, x0, x1, true); });
}

void img_downscale_box4_8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                          int32_t sh, int32_t stride) {
  box4_rows(dst, dw, dh, src, sw, sh, stride, true, box4_row8_fast);
}

void gfx_downscale_box4_grey8(uint32_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                              int32_t sw, int32_t sh) {
  box4_rows(dst, dw, dh, src, sw, sh, 0, false, box4_row_grey8_fast);
}

void img_downscale_box16(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                         int32_t sh, int32_t stride) {
  box16_rows(dst, dw, dh, src, sw, sh, stride, false, box16_row32_fast);
}

void img_downscale_box16_8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                           int32_t sh, int32_t stride) {
  box16_rows(dst, dw, dh, src, sw, sh, stride, true, box16_row8_fast);
}

void gfx_upscale2x_320x240_flip(uint32_t* dst, const uint32_t* src) {
  if (!dst || !src) return;
  // Source row 239 becomes output row 0. All even rows are written first because each odd row is
  // built from the finished rows above and below it.
  for (int k = 0; k < 240; ++k) upscale2x_row_fast(dst + 2 * k * 640, src + (239 - k) * 320);
  for (int k = 0; k < 239; ++k)
    halves_row_fast(dst + (2 * k + 1) * 640, dst + 2 * k * 640, dst + (2 * k + 2) * 640, 640);
  // Row 479 has no row beneath it, so it repeats row 478, fourth bytes included.
  std::memcpy(dst + 479 * 640, dst + 478 * 640, 640 * 4);
}

void gfx_fill8_full(uint8_t* plane, int32_t width, int32_t height) {
  if (!plane || width <= 0 || height <= 0) return;
  std::memset(plane, 255, static_cast<size_t>(width) * static_cast<size_t>(height));
}

void gfx_build_average_tables() {
  for (int i = 1; i <= 16; ++i) {
    const int64_t size = int64_t{1024} * i * i;
    // A table that already exists skips the allocation and is refilled; a failed allocation skips
    // only that table.
    if (!gfx_average_tables[i] && !mem_alloc(&gfx_average_tables[i], size, 1)) continue;
    // For i = 2 the divisor is 16 over 4096 entries. Sixteen bytes of 255 add up to 4080, which
    // gives 255, and so does the last entry, 4095, so the cast loses nothing.
    const int64_t div = int64_t{4} * i * i;
    for (int64_t j = 0; j < size; ++j) gfx_average_tables[i][j] = static_cast<uint8_t>(j / div);
  }
}
