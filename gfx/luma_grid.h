// The luma grid: a wire lattice whose points are pushed by the brightness of the frame
// under them.
#pragma once
#include <cstdint>

// A lattice's placement: pixel offsets and brightness factors in 1/256 pixel per step.
struct gfx_grid_lattice {
  int32_t x_offset, y_offset, x_factor, y_factor;
};
constexpr int gfx_grid_corner_cols = 65, gfx_grid_corner_rows = 49;
constexpr int gfx_grid_centre_cols = 64, gfx_grid_centre_rows = 48;
struct gfx_grid_point {
  int32_t x, y;
};
// The two lattices of a frame, row after row (65 x 49 corner points, 64 x 48 centre points).
void gfx_luma_grid_points(const uint32_t* frame, const gfx_grid_lattice& corner,
                          const gfx_grid_lattice& centre, gfx_grid_point* corner_out,
                          gfx_grid_point* centre_out);
// colour: r, g, b. Both lattices follow the frame as it was before an optional clear.
void gfx_luma_grid(uint32_t* frame, uint8_t clear, int32_t corner_x_offset,
                   int32_t corner_y_offset, int32_t corner_x_factor, int32_t corner_y_factor,
                   int32_t centre_x_offset, int32_t centre_y_offset, int32_t centre_x_factor,
                   int32_t centre_y_factor, const uint8_t* colour, uint8_t opacity);
