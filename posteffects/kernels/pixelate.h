// Per-pixel work of the pixelation effects: blocks sized by the picture's own brightness, and
// the per-channel quadtree flattening. Frames are screen_width x screen_height 32-bit pixels.
#pragma once
#include <cstdint>

// Every pixel takes the whole pixel at the top-left corner of its aligned f x f block, f from
// its own B + G + R: light (dark 0) a (767 - s) / 767 + 1, dark a s / 767 + 1. a 1..255; src
// and dst differ.
void pe_luma_pixel_luma_pass(uint32_t* dst, const uint32_t* src, int32_t dark, int32_t a);
void pe_luma_pixel_luma_pass_ref(uint32_t* dst, const uint32_t* src, int32_t dark, int32_t a);
// Off: the fast luma pass takes its one-pixel-at-a-time path even where the processor has
// eight-lane gathers (the results are the same; tests compare the two paths).
extern bool pe_luma_pixel_lanes_allowed;
// As above per colour byte, f from that byte: a (255 - c) / 255 + 1 or a c / 255 + 1. The
// fourth byte of dst is not written.
void pe_luma_pixel_rgb_pass(uint32_t* dst, const uint32_t* src, int32_t dark, int32_t a);
void pe_luma_pixel_rgb_pass_ref(uint32_t* dst, const uint32_t* src, int32_t dark, int32_t a);
// The passes into the stage's work frame, then exchanged with *frame. A size below 1 does
// nothing.
void pe_luma_pixel_luma(uint32_t** frame, int32_t stage, int32_t dark, int32_t a);
void pe_luma_pixel_rgb(uint32_t** frame, int32_t stage, int32_t dark, int32_t a);

// One channel of a w x h block (p at its top-left byte, rows screen_width pixels apart):
// two-pixel-wide blocks flatten to their mean when their range is at most 64; others when
// their range is at most t, else the four quadrants go the same way (an odd last column or row
// keeps its values; empty quadrants are skipped).
void pe_pixelate_block(uint8_t* p, int32_t w, int32_t h, int32_t t);
void pe_pixelate_block_ref(uint8_t* p, int32_t w, int32_t h, int32_t t);
// Off: the block scans take their one-byte-at-a-time path even where the processor has AVX2
// (eight pixels a step); the results are the same.
extern bool pe_pixelate_lanes_allowed;
// The 4 x 4 grid of blocks of W/4 x H/4, blue, green, red in turn; in place. The strip past
// the grid, when W or H is not a multiple of 4, keeps its values.
void pe_pixelate_interpol(uint32_t* frame, int32_t t);
void pe_pixelate_interpol_ref(uint32_t* frame, int32_t t);
