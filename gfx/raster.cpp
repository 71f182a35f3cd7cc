/*
 * Writes straight into 32-bit pixels stored row after row, screen_width to a row. Entry points
 * take a frame as an argument or work on the shared frame_target, with the size read from the
 * screen globals at each call. Filled rectangles are clipped once and then written without
 * per-pixel tests, outlines go to the line routines, and the XOR fill and both inversions share
 * one row loop. The texture lookups are one template, varied by destination, pixel count and
 * whether zero entries are skipped.
 */
#include "gfx/raster.h"

#include <algorithm>
#include <cstring>

#include "core/mem.h"
#include "gfx/blit_kernels.h"
#include "gfx/lines.h"

#include "gfx/kernel_clones.h"

namespace {
// Multiplied in 64 bits. A size of zero or less gives 0, so the loops and the clear that use it do
// nothing.
int64_t frame_pixels() {
  return screen_width > 0 && screen_height > 0
             ? static_cast<int64_t>(screen_width) * screen_height
             : 0;
}

// Colour bytes come as red, green, blue; the result is 0x00RRGGBB, with the fourth byte 0.
inline uint32_t colour_value(const uint8_t* c) {
  return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
}

// Clips the inclusive rectangle to the frame; 0 when nothing of it is inside.
int clip_rect(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  // Corners in reverse order are rejected, not swapped.
  if (*y1 > *y2 || *x1 > *x2) return 0;
  *x1 = std::max(*x1, 0);
  *y1 = std::max(*y1, 0);
  *x2 = std::min(*x2, screen_width - 1);
  *y2 = std::min(*y2, screen_height - 1);
  // Clamping can turn the rectangle inside out, which means it lay outside: x1 = -9, x2 = -5
  // becomes 0 and -5, and is refused here.
  return *x1 <= *x2 && *y1 <= *y2;
}

SORM_CLONES void xor_row(uint32_t* d, int32_t n, uint32_t v) {
  for (int32_t i = 0; i < n; ++i) d[i] ^= v;
}

// (s + o) mod 255 for s, o in 0..255.
struct mod255_table {
  // The largest sum is 255 + 255 = 510, hence 511 entries.
  uint8_t m[511];
  mod255_table() {
    for (int i = 0; i < 511; ++i) m[i] = static_cast<uint8_t>(i % 255);
  }
};
// Built on first use; C++ makes the initialisation of a local static thread-safe.
const mod255_table& mod255() {
  static const mod255_table t;
  return t;
}

template <bool Keyed>
void uv_map_into(uint32_t* dst, int64_t n, const uint8_t* u, const uint8_t* v,
                 const uint32_t* table, uint8_t uo, uint8_t vo) {
  if (!dst || !u || !v || !table) return;
  const uint8_t* m = mod255().m;
  for (int64_t i = 0; i < n; ++i) {
    // With u = 200 and uo = 100 the column is 300 % 255 = 45. Columns and rows stop at 254, so the
    // highest index read is 254 + 256 x 254 = 65278.
    const uint32_t e = table[m[u[i] + uo] + 256 * m[v[i] + vo]];
    // Keyed lookups leave the destination pixel as it was where the table entry is 0; the test is
    // on all four bytes.
    if (!Keyed || e) dst[i] = e;
  }
}
}  // namespace

void gfx_clear(uint32_t* frame) {
  uint32_t* f = frame ? frame : frame_target;
  if (f) std::memset(f, 0, static_cast<size_t>(frame_pixels()) * 4);
}

void gfx_rect(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              const uint8_t* colour) {
  if (!colour) return;
  gfx_line(frame, x1, y1, x2, y1, colour);
  gfx_line(frame, x2, y1, x2, y2, colour);
  gfx_line(frame, x2, y2, x1, y2, colour);
  gfx_line(frame, x1, y2, x1, y1, colour);
}

void gfx_rect_aa(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const uint8_t* colour, int32_t opacity) {
  if (!colour) return;
  gfx_line_aa(frame, x1, y1, x2, y1, colour, opacity, 0);
  gfx_line_aa(frame, x2, y1, x2, y2, colour, opacity, 0);
  gfx_line_aa(frame, x2, y2, x1, y2, colour, opacity, 0);
  gfx_line_aa(frame, x1, y2, x1, y1, colour, opacity, 0);
}

void gfx_fill_rect(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   const uint8_t* colour) {
  if (!frame || !colour || !clip_rect(&x1, &y1, &x2, &y2)) return;
  const uint32_t v = colour_value(colour);
  for (int32_t y = y1; y <= y2; ++y) {
    // The row offset is widened before multiplying so that it cannot overflow 32 bits.
    uint32_t* row = frame + static_cast<int64_t>(y) * screen_width;
    std::fill(row + x1, row + x2 + 1, v);
  }
}

void gfx_fill_rect_xor(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const uint8_t* colour) {
  if (!frame || !colour || !clip_rect(&x1, &y1, &x2, &y2)) return;
  const uint32_t v = colour_value(colour);
  for (int32_t y = y1; y <= y2; ++y)
    xor_row(frame + static_cast<int64_t>(y) * screen_width + x1, x2 - x1 + 1, v);
}

void gfx_put_pixel(uint32_t* frame, int32_t x, int32_t y, uint32_t pixel) {
  if (!frame || x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
  frame[static_cast<int64_t>(y) * screen_width + x] = pixel;
}

void gfx_put_pixel_alpha(uint32_t* frame, int32_t x, int32_t y, uint32_t colour,
                         int32_t opacity) {
  if (!frame || x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
  uint32_t& p = frame[static_cast<int64_t>(y) * screen_width + x];
  p = shift_blend(p, (colour >> 16) & 255, (colour >> 8) & 255, colour & 255,
                  static_cast<uint32_t>(opacity));
}

void gfx_uv_map(const uint8_t* u, const uint8_t* v, const uint32_t* table, uint8_t uo,
                uint8_t vo) {
  uv_map_into<false>(frame_target, frame_pixels(), u, v, table, uo, vo);
}

void gfx_uv_map_256(uint32_t* dst, const uint8_t* u, const uint8_t* v, const uint32_t* table,
                    uint8_t uo, uint8_t vo) {
  uv_map_into<false>(dst, 65536, u, v, table, uo, vo);
}

void gfx_uv_map_keyed(const uint8_t* u, const uint8_t* v, const uint32_t* table, uint8_t uo,
                      uint8_t vo) {
  uv_map_into<true>(frame_target, frame_pixels(), u, v, table, uo, vo);
}

void gfx_invert_frame480() {
  uint32_t* f = frame_target;
  if (!f || screen_width <= 0 || screen_height <= 0) return;
  const int32_t rows = std::min(480, screen_height);
  // The mask leaves the fourth byte alone, and a second call restores the picture.
  xor_row(f, screen_width * rows, 0x00FFFFFFu);
}

void img_invert(image* img) {
  if (!img || !img->pixels || img->width <= 0 || img->height <= 0) return;
  const int64_t n = static_cast<int64_t>(img->width) * img->height;
  uint32_t* p = reinterpret_cast<uint32_t*>(img->pixels);
  // xor_row counts in 32 bits, so a larger image is handled in runs of 2^30 pixels.
  for (int64_t i0 = 0; i0 < n; i0 += 1 << 30)
    xor_row(p + i0, static_cast<int32_t>(std::min<int64_t>(n - i0, 1 << 30)), 0x00FFFFFFu);
}

void gfx_split_rgb_planes(uint8_t* packed, uint8_t* planes) {
  if (!packed) return;
  if (planes)
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 65536; ++j) planes[k * 65536 + j] = packed[3 * j + k];
  // The packed buffer is consumed even when planes is null, so the caller must not use it after
  // this call.
  mem_free(packed, 0);
}

void gfx_extract_channel(uint8_t* plane, const uint32_t* frame, int32_t n) {
  if (!plane || !frame || n < 0 || n > 3) return;
  const int64_t count = frame_pixels();
  // Channel 2 shifts by 16 and the cast keeps the low byte, which is red.
  const int sh = n * 8;
  for (int64_t i = 0; i < count; ++i) plane[i] = static_cast<uint8_t>(frame[i] >> sh);
}
