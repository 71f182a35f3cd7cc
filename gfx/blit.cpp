/*
 * Blends a clipped rectangle of a 32-bit picture into a target, row by row. A blit first turns
 * away missing input and clips, then settles on one row kernel and runs it over matching target
 * and source rows. Fast kernels are used only where the colour table was found to follow its
 * formula, by a check here or by the caller's earlier one. The table and the screen size are
 * globals read at call time.
 */
#include "gfx/blit.h"

#include <cstring>

#include "core/mem.h"
#include "gfx/blit_kernels.h"
#include "gfx/coltab.h"

namespace {
// Below this many pixels the per-call check of the colour table (about half a microsecond
// from cache, a few from memory) costs more than it saves (about 3 ns a pixel).
constexpr int64_t kAlphaFastMin = 1024;

using level_row_fn = void (*)(uint32_t*, const uint32_t*, int32_t, int, uint32_t);
using alpha_row_fn = void (*)(uint32_t*, const uint32_t*, int32_t, int, uint32_t);

// The blend looks up the source at level L and the target at 127 - L, so both rows must follow the
// formula. Opacity 128 without tint gives level 63, which checks rows 63 and 64.
level_row_fn pick_level(int L) {
  return coltab_rows_follow_formula(L, 1) && coltab_rows_follow_formula(127 - L, 1)
             ? blit_row_level_fast
             : blit_row_level_ref;
}

// Source alpha can call for a different level at each pixel, so all 128 rows are checked. A 32 x
// 32 blit (1024 pixels) is worth the check, while 32 x 31 (992) skips it and goes to the table
// kernel.
alpha_row_fn pick_alpha(const blit_rect& r) {
  return static_cast<int64_t>(r.w) * r.h >= kAlphaFastMin && coltab_rows_follow_formula(0, 128)
             ? blit_row_alpha_fast
             : blit_row_alpha_table;
}

// The stride counts pixels, and the 64-bit offset keeps a large target from overflowing it.
inline uint32_t* dst_row(uint32_t* dst, const blit_rect& r, int32_t j, int64_t stride) {
  return dst + (static_cast<int64_t>(r.y) + j) * stride + r.x;
}
inline uint32_t* dst_row(uint32_t* dst, const blit_rect& r, int32_t j) {
  return dst_row(dst, r, j, screen_width);
}
inline const uint32_t* src_row(const image* img, const blit_rect& r, int32_t j) {
  return reinterpret_cast<const uint32_t*>(img->pixels) +
         (static_cast<int64_t>(r.sy) + j) * img->width + r.sx;
}
}  // namespace

int blit_clip(int32_t x0, int32_t y0, int32_t w0, int32_t h0, const image* img, int32_t sx0,
              int32_t sy0, blit_rect* out) {
  return blit_clip_sized(screen_width, screen_height, x0, y0, w0, h0, img, sx0, sy0, out);
}

void gfx_blit(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
              int32_t sx, int32_t sy, uint8_t use_alpha, uint32_t tint, uint8_t opacity) {
  gfx_blit_sized(dst, screen_width, screen_height, x, y, w, h, img, sx, sy, use_alpha, tint, opacity);
}

void gfx_blit_sized(uint32_t* dst, int32_t dst_w, int32_t dst_h, int32_t x, int32_t y, int32_t w,
                    int32_t h, const image* img, int32_t sx, int32_t sy, uint8_t use_alpha,
                    uint32_t tint, uint8_t opacity) {
  blit_rect r;
  // Clipping fills r only when it returns 1, so nothing may use r before this test passes.
  if (!dst || !coltab || !blit_reads_as_32(img) ||
      !blit_clip_sized(dst_w, dst_h, x, y, w, h, img, sx, sy, &r))
    return;
  if (!use_alpha) {
    // Without source alpha one level serves the whole rectangle.
    const int L = blit_level(tint, opacity);
    const level_row_fn row = pick_level(L);
    for (int32_t j = 0; j < r.h; ++j) row(dst_row(dst, r, j, dst_w), src_row(img, r, j), r.w, L, tint);
    return;
  }
  const alpha_row_fn row = pick_alpha(r);
  for (int32_t j = 0; j < r.h; ++j)
    row(dst_row(dst, r, j, dst_w), src_row(img, r, j), r.w, opacity, tint);
}

// The answer holds only while the table's contents stay unchanged.
bool gfx_blit_alpha_fast_allowed() { return coltab && coltab_rows_follow_formula(0, 128); }

void gfx_blit_alpha_checked(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img, int32_t sx,
                            int32_t sy, uint8_t opacity, bool fast) {
  blit_rect r;
  if (!dst || !coltab || !blit_clip(x, y, w, h, img, sx, sy, &r)) return;
  const alpha_row_fn row = fast ? blit_row_alpha_fast : blit_row_alpha_table;
  for (int32_t j = 0; j < r.h; ++j) row(dst_row(dst, r, j), src_row(img, r, j), r.w, opacity, 0);
}

void gfx_blit_layer(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
                    int32_t sx, int32_t sy, uint8_t use_alpha, uint32_t tint, uint8_t opacity) {
  blit_rect r;
  if (!dst || !blit_reads_as_32(img) || !blit_clip(x, y, w, h, img, sx, sy, &r)) return;
  if (!use_alpha) {
    copy_rows(dst, img, r);
    return;
  }
  // Tested only here because the plain copy above needs no table.
  if (!coltab) return;
  const alpha_row_fn row = pick_alpha(r);
  for (int32_t j = 0; j < r.h; ++j) {
    uint32_t* d = dst_row(dst, r, j);
    const uint32_t* s = src_row(img, r, j);
    row(d, s, r.w, opacity, tint);
    if (!tint) layer_alpha_row(d, s, r.w, opacity);
  }
}
