// Per-pixel work of the channel split effects. Frames are screen_width x screen_height 32-bit
// pixels, bytes B, G, R and a fourth byte.
#pragma once
#include <cstdint>

// Brightness to sideways displacement: lum (W x H) receives (B + G + R) / 3 of src; dst is
// cleared, then every pixel j of a row, left to right, with e its brightness and
// f = depth x e / 255, writes e into the blue byte of columns max(0, j - f) .. j and into the
// red byte of columns j + 1 .. j + f - 1, all below the last column. src and dst differ.
void pe_anaglyph_paint(uint32_t* dst, const uint32_t* src, int32_t* lum, int32_t depth);
void pe_anaglyph_paint_ref(uint32_t* dst, const uint32_t* src, int32_t* lum, int32_t depth);
// The effect's whole step for a stage: paint into the stage's work frame (the luminance in its
// second work frame) and exchange it with *frame.
void pe_anaglyph_kernel(uint32_t** frame, int32_t stage, int32_t depth);

// One channel of a whole frame into another frame: dst and src point at the same byte (0 B,
// 1 G, 2 R) of the first pixel; output (x, y) takes source ((x - dx) mod W, (y + dy) mod H).
// Shifts are brought into 0..W - 1 and 0..H - 1 by a true modulo.
void pe_channel_wrap_shift(uint8_t* dst, const uint8_t* src, int32_t dx, int32_t dy);

// The three channel shifts of RGB SPLIT in one pass: blue by (dx[0], dy[0]), green by
// (dx[1], dy[1]), red by (dx[2], dy[2]) as pe_channel_wrap_shift does; the fourth byte comes
// from src at the same place. The _ref form is three pe_channel_wrap_shift runs.
void pe_rgb_split_shift(uint32_t* dst, const uint32_t* src, const int32_t* dx, const int32_t* dy);
void pe_rgb_split_shift_ref(uint32_t* dst, const uint32_t* src, const int32_t* dx, const int32_t* dy);
