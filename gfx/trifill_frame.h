// The frame and tint fillers: the same scan conversion as the colour fillers (per-slot row
// extents, row runs clamped to the frame, so faces across a border fill solid), laying a second
// frame or a colour multiply into the covered pixels.
#pragma once
#include <cstdint>

struct face;

// Blends the pixels that src holds at the same positions over dst at level (opacity & 255) >> 1
// through coltab; the fourth byte becomes 255. src has the frame's layout and size. Corners
// must lie within twice the frame size of it, as for the colour fillers.
void gfx_fill_face_frame(uint32_t* dst, int32_t slot, const face* f, const uint32_t* src,
                         int32_t opacity);
// Multiplies the covered pixels by rgb (r, g, b) through coltab rows r >> 1, g >> 1, b >> 1;
// the fourth byte becomes 0. Accepts corners within eight times the frame size.
void gfx_fill_face_tint(uint32_t* dst, int32_t slot, const face* f, const uint8_t* rgb);
// Its rows y0 .. y1 - 1 only, on any thread.
void gfx_fill_face_tint_rows(uint32_t* dst, const face* f, const uint8_t* rgb, int32_t y0, int32_t y1);
