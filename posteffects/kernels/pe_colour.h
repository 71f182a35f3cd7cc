// Per-pixel colour kernels of the post-effects: the hue rotation through the colour table,
// 256-entry curves over B, G and R, a posterize step, and an 8-bit plane coloured through a
// 256-colour palette. A count of -1 means the whole screen_width x screen_height frame; the
// fourth byte of a pixel is kept by every kernel here except pe_palette_plane.
#pragma once
#include <cstdint>

// Level 0..383: three sectors of 128 steps, each output channel T[127 - L][c1] + T[L][c2]
// (T = coltab rows 0..127, the low 8 bits of the sum kept). A level outside 0..383 or a count
// of 0 changes nothing.
void pe_hue_rotate(uint32_t* pixels, int32_t level, int64_t count);
void pe_hue_rotate_ref(uint32_t* pixels, int32_t level, int64_t count);

// B, G and R of every pixel through table (256 bytes).
void pe_curve_rgb(uint32_t* pixels, const uint8_t* table, int64_t count);
void pe_curve_rgb_ref(uint32_t* pixels, const uint8_t* table, int64_t count);

// B, G and R of every pixel become (v / level) x level, level 1..255 (others do nothing).
void pe_posterize(uint32_t* pixels, int32_t level, int64_t count);
void pe_posterize_ref(uint32_t* pixels, int32_t level, int64_t count);

// dst[i] = palette[plane[i]] for the pixels of the frame.
void pe_palette_plane(uint32_t* dst, const uint8_t* plane, const uint32_t* palette, int64_t count);
void pe_palette_plane_ref(uint32_t* dst, const uint8_t* plane, const uint32_t* palette,
                          int64_t count);

// The fast forms use byte permutes where the processor has them (AVX-512 VBMI) and portable
// table loops elsewhere; 0 here keeps them on the portable loops (tests compare both).
extern int32_t pe_colour_permutes;
