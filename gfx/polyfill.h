// Flat polygon fill into a frame, and the frame's row-offset table.
#pragma once
#include <cstdint>

#include "core/mem.h"

// A corner in frame pixels; fractional and outside the frame are both fine.
struct poly_point {
  float x;
  float y;
};

// Fills the polygon (closed from the last point back to the first) by the even-odd rule:
// on each row, spans from a truncated left crossing to a truncated right crossing, both
// included; rows y with y_min < y <= y_max of each edge. Opacity 255 writes r<<16 | g<<8 | b;
// any other blends at level opacity >> 1 through coltab and sets the fourth byte to 255.
// Any number of points and crossings; a polygon with a non-finite corner draws nothing.
void gfx_fill_polygon(uint32_t* dst, const uint8_t* rgb, const poly_point* points, int n,
                      uint8_t opacity);
// The same into a target of W x H pixels.
void gfx_fill_polygon_sized(uint32_t* dst, int32_t W, int32_t H, const uint8_t* rgb,
                            const poly_point* points, int n, uint8_t opacity);
// The same, writing only rows row_lo .. row_hi - 1 (a band of a picture drawn band by band).
void gfx_fill_polygon_rows(uint32_t* dst, int32_t W, int32_t H, int32_t row_lo, int32_t row_hi,
                           const uint8_t* rgb, const poly_point* points, int n, uint8_t opacity);

// n pixels set to v: the solid spans' fill. The plain loop, and the same in 16-byte stores.
void gfx_fill_pixels_ref(uint32_t* dst, int64_t n, uint32_t v);
void gfx_fill_pixels(uint32_t* dst, int64_t n, uint32_t v);

// The line drawers' table of row starts; the same table as row_offsets_build makes.
inline void gfx_build_row_offsets() { row_offsets_build(); }
