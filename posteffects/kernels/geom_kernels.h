// Pixel movers of the geometric effects: flips, mirrors, the quarter turn, the double zoom and
// the nearest-neighbour zoom map. Frames are w x h 32-bit pixels, row stride w. Each hot loop
// has a plain `_ref` form and a faster one giving the same bytes.
#pragma once
#include <cstdint>

// Every row reversed in place (pixel j <-> pixel w - 1 - j).
void pe_flip_rows(uint32_t* f, int32_t w, int32_t h);
void pe_flip_rows_ref(uint32_t* f, int32_t w, int32_t h);
// Rows i and h - 1 - i exchanged for i < h / 2.
void pe_flip_vertical(uint32_t* f, int32_t w, int32_t h);
// Right half from the mirrored left half: pixel c + 1 + m := pixel c - m, c = w / 2; pixel c
// keeps its value.
void pe_mirror_right(uint32_t* f, int32_t w, int32_t h);
// Row h - 1 - i := row i for i < h / 2.
void pe_mirror_bottom(uint32_t* f, int32_t w, int32_t h);
// The 256-pixel (256-row) cross-faded seams of MIRROR SMOOTH through coltab, B, G, R only.
// Need w >= 256 (hor) and h >= 368 (ver).
void pe_mirror_smooth_hor(uint32_t* f, int32_t w, int32_t h);
void pe_mirror_smooth_ver(uint32_t* f, int32_t w, int32_t h);

// The centred h x h square of src turned a quarter turn into dst (dir 0 clockwise, 1 counter),
// the columns beside it cleared to 0. Needs h <= w; dst and src differ.
void pe_rotate90(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t dir);

// Double zoom at step 8: the (w/2) x (h/2) region of src at (px, py) doubled into dst; at an odd
// w or h the last column or row takes src's pixel at the same place.
void pe_zoom2x_double(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t px,
                      int32_t py);
void pe_zoom2x_double_ref(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t px,
                          int32_t py);
// Animation steps 1..7: the window from step x (px, py) / 8 to w (h) - step x (w/2 - px - 1) / 8
// resampled over dst by 16.16 steps, nearest pixel towards the top-left.
void pe_zoom2x_window(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t step,
                      int32_t px, int32_t py);
void pe_zoom2x_window_ref(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h,
                          int32_t step, int32_t px, int32_t py);

// Byte offsets of the nearest-neighbour zoom with margin b (0..w/2) for mix_remap_frame.
void pe_zoom_map_build(int32_t* map, int32_t w, int32_t h, int32_t b);
// dst pixel k := src at byte offset map[k], for a map built by pe_zoom_map_build: every row of
// it is row 0 moved to another source row, so the copy gathers one column table per row and
// copies a repeated source row whole. Gives the bytes of mix_remap_frame over that map.
void pe_zoom_map_apply(uint32_t* dst, const uint32_t* src, const int32_t* map, int32_t w, int32_t h);
