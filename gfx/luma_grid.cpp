// The luma grid: a corner lattice and a centre lattice, each point pushed by the brightness
// step of the pixel under it, joined by anti-aliased lines.
#include <vector>

#include "core/mem.h"
#include "gfx/lines.h"
#include "gfx/luma_grid.h"
#include "gfx/raster.h"

namespace {
// -19 (black) .. 19 (white).
inline int32_t brightness_step(uint32_t p) {
  // The channel sum runs 0..765, so the integer division gives 0..38 before 19 is taken off. Mid
  // grey 128 gives 384 / 20 = 19, hence a step of 0 and no push.
  return static_cast<int32_t>(((p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)) / 20) - 19;
}
}  // namespace

void gfx_luma_grid_points(const uint32_t* frame, const gfx_grid_lattice& corner,
                          const gfx_grid_lattice& centre, gfx_grid_point* corner_out,
                          gfx_grid_point* centre_out) {
  const int32_t W = screen_width, H = screen_height;
  for (int32_t r = 0; r < gfx_grid_corner_rows; ++r)
    for (int32_t c = 0; c < gfx_grid_corner_cols; ++c) {
      // Using W - 1 and H - 1 makes the last column and row sample the last pixel: at W = 640, c =
      // 64 reads x = 639. Scaling by W would read one past the row.
      int32_t sx = c * (W - 1) / 64, sy = r * (H - 1) / 48;
      int32_t d = brightness_step(frame[static_cast<size_t>(sy) * W + sx]);
      gfx_grid_point& p = corner_out[r * gfx_grid_corner_cols + c];
      // A factor of 256 moves the point one pixel per brightness step, at most 19 either way. The
      // result isn't clamped, so a point may land outside the frame.
      p.x = corner.x_offset + (c * W - 1) / 64 + corner.x_factor * d / 256;
      p.y = corner.y_offset + (r * H - 1) / 48 + corner.y_factor * d / 256;
    }
  for (int32_t r = 0; r < gfx_grid_centre_rows; ++r)
    for (int32_t c = 0; c < gfx_grid_centre_cols; ++c) {
      // The sample is taken half a cell right and down, but the drawn base below has no such
      // shift. A half-cell separation from the corner lattice has to come in through the offsets.
      int32_t sx = c * (W - 1) / 64 + W / 128, sy = r * (H - 1) / 48 + H / 96;
      if (sx > W - 1) sx = W - 1;
      if (sy > H - 1) sy = H - 1;
      int32_t d = brightness_step(frame[static_cast<size_t>(sy) * W + sx]);
      gfx_grid_point& p = centre_out[r * gfx_grid_centre_cols + c];
      p.x = centre.x_offset + (c * W - 1) / 64 + centre.x_factor * d / 256;
      p.y = centre.y_offset + (r * H - 1) / 48 + centre.y_factor * d / 256;
    }
}

void gfx_luma_grid(uint32_t* frame, uint8_t clear, int32_t corner_x_offset,
                   int32_t corner_y_offset, int32_t corner_x_factor, int32_t corner_y_factor,
                   int32_t centre_x_offset, int32_t centre_y_offset, int32_t centre_x_factor,
                   int32_t centre_y_factor, const uint8_t* colour, uint8_t opacity) {
  if (!frame || !colour || screen_width < 2 || screen_height < 2) return;
  // Per call, so callers on different threads never share lattices.
  std::vector<gfx_grid_point> corner(gfx_grid_corner_cols * gfx_grid_corner_rows);
  std::vector<gfx_grid_point> centre(gfx_grid_centre_cols * gfx_grid_centre_rows);
  gfx_luma_grid_points(frame, {corner_x_offset, corner_y_offset, corner_x_factor, corner_y_factor},
                       {centre_x_offset, centre_y_offset, centre_x_factor, centre_y_factor},
                       corner.data(), centre.data());
  // Must follow the point pass, which reads brightness from the same frame the lines are drawn
  // into.
  if (clear) gfx_clear(frame);
  auto K = [&](int c, int r) { return corner[r * gfx_grid_corner_cols + c]; };
  auto C = [&](int c, int r) { return centre[r * gfx_grid_centre_cols + c]; };
  auto line = [&](gfx_grid_point a, gfx_grid_point b) {
    gfx_line_aa(frame, a.x, a.y, b.x, b.y, colour, opacity, 0);
  };
  // Each step draws a diamond: corner points (k, r) and (k, r + 1) joined to the centres on their
  // left and right. Starting k at 1 keeps k - 1 valid, and stopping at 63 keeps k within the 64
  // centre columns.
  for (int r = 0; r < 48; ++r)
    for (int k = 1; k < 64; ++k) {
      line(K(k, r), C(k - 1, r));
      line(C(k - 1, r), K(k, r + 1));
      line(K(k, r), C(k, r));
      line(C(k, r), K(k, r + 1));
    }
}
