/*
 * Makes 36 x 27 icons, either by bilinear resampling or by copying pixels through an index table,
 * and draws pictures rotated and zoomed. The grid builder fills such tables for a picture of a
 * given size. For the rotated drawing, the corners are worked out first in whole screen pixels and
 * then handed to the textured triangle drawer as two faces.
 */
#include "gfx/icon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/model.h"
#include "gfx/scale.h"
#include "gfx/texture_tri.h"

void img_thumb36x27(const uint32_t* src, int32_t sw, int32_t sh, image* icon, int32_t flip) {
  if (!icon) return;
  // The old block goes first, while kind and sides still describe it, because img_free works out
  // its size from them.
  img_free(icon);
  if (!mem_alloc(&icon->pixels, int64_t{icon_pixels} * 4, 1)) {
    icon->pixels = nullptr;
    return;
  }
  icon->kind = 2;
  icon->width = icon_width;
  icon->height = icon_height;
  uint32_t* px = reinterpret_cast<uint32_t*>(icon->pixels);
  // Without a source the icon stays black rather than reading nothing as pixels.
  if (!src || sw <= 0 || sh <= 0) return;
  img_scale_bilinear_opaque(px, icon_width, icon_height, src, sw, sh, sw);
  if (!flip) return;
  // The 27 rows make 13 swapped pairs; the middle row stays where it is.
  for (int j = 0; j < icon_height / 2; ++j)
    std::swap_ranges(px + j * icon_width, px + (j + 1) * icon_width,
                     px + (icon_height - 1 - j) * icon_width);
}

void img_remap_36x27(image* dst, const image* src) {
  if (!dst || !src || !dst->pixels || !src->pixels || !gfx_icon_remap) return;
  uint32_t* out = reinterpret_cast<uint32_t*>(dst->pixels);
  const uint32_t* in = reinterpret_cast<const uint32_t*>(src->pixels);
  // Sizes are not compared here: dst must have 972 32-bit pixels and src must cover every index in
  // the table.
  for (int k = 0; k < icon_pixels; ++k) out[k] = in[gfx_icon_remap[k]];
}

void gfx_build_icon_grid(int32_t* grid, int32_t w, int32_t h, int32_t flip) {
  if (!grid) return;
  // A picture without pixels has no index to give: point every entry at its first.
  if (w <= 0 || h <= 0) {
    std::memset(grid, 0, sizeof(int32_t) * icon_pixels);
    return;
  }
  for (int32_t r = 0; r < icon_height; ++r) {
    // First and last rows map exactly onto the picture's edges. For h = 60, row 13 gives 13 * 59 /
    // 26 = 29 and row 26 gives 59.
    const int32_t down = static_cast<int32_t>(int64_t{r} * (h - 1) / (icon_height - 1));
    const int32_t y = flip ? (h - 1) - down : down;
    for (int32_t c = 0; c < icon_width; ++c) {
      const int64_t x = int64_t{c} * (w - 1) / (icon_width - 1);
      grid[r * icon_width + c] = static_cast<int32_t>(int64_t{y} * w + x);
    }
  }
}

void gfx_build_icon_remap(int32_t* table) { gfx_build_icon_grid(table, 80, 60, 0); }

namespace {
// trunc toward zero of a value kept inside the 32-bit range (NaN counts as 0).
int32_t trunc_clamped(double v) {
  if (std::isnan(v)) return 0;
  // Converting a double outside the int32_t range is undefined, so large values stop at one
  // thousand million.
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return static_cast<int32_t>(v);
}
}  // namespace

void gfx_sprite_rotozoom_corners(int32_t w, int32_t h, int32_t cx, int32_t cy, float zoom,
                                 float angle, int32_t xy[8]) {
  // The far offsets use w - hw, so odd sizes keep their full extent: a width of 5 at zoom 1 runs
  // from -2 to 3.
  const int32_t hw = w / 2, hh = h / 2;
  const int32_t x0 = trunc_clamped(static_cast<float>(-hw) * zoom);
  const int32_t x1 = trunc_clamped(static_cast<float>(w - hw) * zoom);
  const int32_t y0 = trunc_clamped(static_cast<float>(-hh) * zoom);
  const int32_t y1 = trunc_clamped(static_cast<float>(h - hh) * zoom);
  const double s = std::sin(static_cast<double>(angle));
  const double c = std::cos(static_cast<double>(angle));
  const int32_t off[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  for (int k = 0; k < 4; ++k) {
    const double X = off[k][0], Y = off[k][1];
    // The rotated offset is truncated before the centre is added, and the sum is formed in double
    // so that it cannot overflow before the clamp.
    xy[2 * k] = trunc_clamped(static_cast<double>(cx) + static_cast<double>(trunc_clamped(c * X - s * Y)));
    xy[2 * k + 1] = trunc_clamped(static_cast<double>(cy) + static_cast<double>(trunc_clamped(s * X + c * Y)));
  }
}

void gfx_sprite_rotozoom(uint32_t* frame, int32_t slot, int32_t cx, int32_t cy, float zoom,
                         float angle, const image* img) {
  if (!frame || !img || !img->pixels || img->kind != 2 || img->width < 1 || img->height < 1) return;
  int32_t xy[8];
  gfx_sprite_rotozoom_corners(img->width, img->height, cx, cy, zoom, angle, xy);
  // v starts at 0.01 while u starts at 0.0, as the sprites have always been drawn.
  const float uv[4][2] = {{0.0f, 0.01f}, {0.99f, 0.01f}, {0.0f, 0.99f}, {0.99f, 0.99f}};
  vertex corner[4]{};
  for (int k = 0; k < 4; ++k) {
    corner[k].tz = 1.0f;
    corner[k].sx = xy[2 * k];
    corner[k].sy = xy[2 * k + 1];
    corner[k].u = uv[k][0];
    corner[k].v = uv[k][1];
  }
  face f{};
  f.texture = const_cast<image*>(img);  // the textured drawer only reads its texture
  f.a = &corner[0];
  f.b = &corner[1];
  f.c = &corner[2];
  r3d_draw_face_textured(frame, slot, &f, 0);
  // The second triangle reuses the face with corners 1, 2 and 3; both triangles share the edge
  // from top right to bottom left.
  f.a = &corner[1];
  f.b = &corner[2];
  f.c = &corner[3];
  r3d_draw_face_textured(frame, slot, &f, 0);
}
