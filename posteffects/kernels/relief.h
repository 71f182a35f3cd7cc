// Per-pixel work of the relief effects: the light-picture lookup through the local gradient,
// the gradient-radius ring blur and the iso-lines. Frames are screen_width x screen_height
// 32-bit pixels, bytes B, G, R and a fourth byte.
#pragma once
#include <cstdint>

#include "mixer/master/master.h"

// The two curves a relief level bends the light picture with (index = light value): the master
// stage's tone curves.
inline const uint8_t (&emboss_curve_lift)[256] = mix_curve_bright;
inline const uint8_t (&emboss_curve_drop)[256] = mix_curve_dark;

// The 256-entry curve for a level 0..127: below 64 towards drop, from 64 towards lift; 63 and
// 64 are the identity.
void pe_emboss_curve(int32_t level, uint8_t* c);
// Writes the curved 256 x 256 light picture into the 512 x 512 table with its top-left cell at
// (row 128 + y, column 128 + x); every other cell keeps what it held.
void pe_emboss_table_build(uint8_t* table, const uint8_t* light, int32_t x, int32_t y, int32_t level);

// Relief pass: inner pixels of dst take, per colour byte, the table cell at row
// P(x, y-1) - P(x, y+1) + 255 and column P(x-1, y) - P(x+1, y) + 255; the fourth byte and the
// outermost rows and columns are 0. src and dst differ.
void pe_emboss_relief(uint32_t* dst, const uint32_t* src, const uint8_t* table);
void pe_emboss_relief_ref(uint32_t* dst, const uint32_t* src, const uint8_t* table);
// Row 0 and row H-1 (columns 1..W-2) take their inner neighbours, then columns 0 and W-1.
void pe_edge_fill(uint32_t* frame);
// The whole step: relief into the stage's work frame, combined into *frame by type (0 blend at
// level x 255 / 127, 1 saturating add, 2 saturating subtract), then the edges filled.
void pe_emboss_kernel(uint32_t** frame, int32_t stage, const uint8_t* table, int32_t type, int32_t level);

// Off: the fast relief and ring-blur passes take their one-pixel-at-a-time path even where the
// processor has eight-lane gathers (the results are the same; tests compare the two paths).
extern bool pe_relief_lanes_allowed;
// Off: the ring blur keeps to eight lanes even where the processor has sixteen with byte
// permutes (the results are the same; tests compare the paths).
extern bool pe_relief_wide_allowed;
// Off: the ring blur keeps to gathering ring points where the processor could turn the planes'
// lines instead (the results are the same; tests compare the paths).
extern bool pe_relief_lines_allowed;

// Ring blur of size s 1..255: inner colour bytes of dst become the sum of eight ring points
// divided by 8 each, the ring radius from the byte's local gradient. The outermost rows and
// columns and every fourth byte take src's pixel. src and dst differ.
void pe_emboss_blur_pass(uint32_t* dst, const uint32_t* src, int32_t s);
void pe_emboss_blur_pass_ref(uint32_t* dst, const uint32_t* src, int32_t s);
// Into the stage's work frame, then exchanged with *frame. A size below 1 does nothing.
void pe_emboss_blur_kernel(uint32_t** frame, int32_t stage, int32_t s);

// Iso-lines into dst (cleared first). The sweep runs over pixels w + 1 .. w(h-1) - 2 in memory
// order. Luma: levels 3s, 6s, .. below 768 on B + G + R of the right, upper and lower
// neighbours, a crossed pixel copied whole. Channel: levels s, 2s, .. below 256 per colour byte
// on the left, right, upper and lower neighbours, a crossed byte copied, the fourth byte 0.
// A step below 1 is taken as 1 (the level loops must advance). src and dst differ.
void pe_countour_luma_lines(uint32_t* dst, const uint32_t* src, int32_t step);
void pe_countour_luma_lines_ref(uint32_t* dst, const uint32_t* src, int32_t step);
void pe_countour_rgb_lines(uint32_t* dst, const uint32_t* src, int32_t step);
void pe_countour_rgb_lines_ref(uint32_t* dst, const uint32_t* src, int32_t step);
// The lines into the stage's work frame, then mode 0 exchanges it with *frame, 1 adds it and
// 2 subtracts it (both saturating).
void pe_countour_luma_kernel(uint32_t** frame, int32_t stage, int32_t step, int32_t mode);
void pe_countour_rgb_kernel(uint32_t** frame, int32_t stage, int32_t step, int32_t mode);
