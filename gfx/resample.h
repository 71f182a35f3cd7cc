// Box resamplers for shrinking, the 320 x 240 video doubler, the 8-bit plane fill and the
// block-average tables of the box blur. None of them clips, allocates (but the tables) or
// keeps state; sizes of 0 or less write nothing.
#pragma once
#include <cstdint>

// Packed dw x dh destination from sw x sh source pixels of row length stride (0 = sw).
// Each output pixel averages 2 x 2 point samples at half steps of ((size - 1) / 2 x dst size)
// in 16.16; the last source column and row are never read (but of a one-pixel source).
// B, G and R written, the destination's fourth byte kept.
void img_downscale_box4(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                        int32_t sh, int32_t stride);
// As above, all four bytes averaged.
void img_downscale_box4_rgba(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                             int32_t sw, int32_t sh, int32_t stride);
// 8-bit: the second column is the first plus the step's whole part, so halving averages rows
// only.
void img_downscale_box4_8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                          int32_t sh, int32_t stride);
// 4 x 4 point samples at quarter steps of (size - 3); the fourth byte becomes 255. Sources
// under 3 pixels sample their first column or row (the steps would turn negative).
void img_downscale_box16(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                         int32_t sh, int32_t stride);
void img_downscale_box16_8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                           int32_t sh, int32_t stride);

// The frame library's 2 x 2 box: the same positions as img_downscale_box4 over packed rows.
inline void gfx_downscale_box4(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                               int32_t sw, int32_t sh) {
  img_downscale_box4(dst, dw, dh, src, sw, sh, 0);
}
// An 8-bit plane averaged at img_downscale_box4's positions into grey 32-bit pixels (B, G and
// R; the fourth byte kept).
void gfx_downscale_box4_grey8(uint32_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                              int32_t sw, int32_t sh);

// A bottom-up 320 x 240 frame to a top-down 640 x 480 one; in-between pixels are the halves of
// their neighbours added, and their fourth bytes are not written.
void gfx_upscale2x_320x240_flip(uint32_t* dst, const uint32_t* src);

// Sets width x height packed bytes to 255.
void gfx_fill8_full(uint8_t* plane, int32_t width, int32_t height);

// Table i (1..16) has 1024 x i x i entries; entry j = j / (4 x i x i): one lookup turns the sum
// of a 2i x 2i block of bytes into its average. Entry 0 stays null; a table whose allocation
// failed stays null too.
extern uint8_t* gfx_average_tables[17];
// Allocates the tables once (counted) and fills them; a later call refills them.
void gfx_build_average_tables();

// Plain per-pixel versions; the ones above must match them bit for bit.
void img_downscale_box4_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                            int32_t sw, int32_t sh, int32_t stride);
void img_downscale_box4_rgba_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                 int32_t sw, int32_t sh, int32_t stride);
void img_downscale_box4_8_ref(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                              int32_t sw, int32_t sh, int32_t stride);
void img_downscale_box16_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                             int32_t sw, int32_t sh, int32_t stride);
void img_downscale_box16_8_ref(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                               int32_t sw, int32_t sh, int32_t stride);
void gfx_downscale_box4_grey8_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                                  int32_t sw, int32_t sh);
void gfx_upscale2x_320x240_flip_ref(uint32_t* dst, const uint32_t* src);
