// Bilinear resampling of 32-bit pictures and 8-bit planes through a 16 x 16 weight table.
#pragma once
#include <cstdint>

// The resamplers' own weight table (same values as gfx_bilinear_weights).
extern uint8_t img_bilinear_weights[256][4];
void img_build_bilinear_weights();
// Fills a 16 x 16 table of four weight bytes; cell (fy, fx) at fy * 16 + fx.
void gfx_fill_bilinear_table(uint8_t (*cells)[4]);

// dst gets dw x dh pixels (row length dst_stride, 0 = dw) sampled from sw x sh source pixels
// (row length src_stride, 0 = sw) in 16.16 steps of (size - 2) / destination size.
// B, G and R are written; the destination's fourth byte keeps its value. Sources narrower or
// lower than 2 pixels repeat their last column or row instead of reading past the block.
void gfx_scale_bilinear(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                        int32_t sh, int32_t src_stride, int32_t dst_stride);
// As gfx_scale_bilinear, the fourth byte weighted like B, G and R.
void gfx_scale_bilinear_rgba(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                             int32_t sw, int32_t sh, int32_t src_stride, int32_t dst_stride);
// Only rows y0 .. y1 - 1 of that picture, each as the whole call writes it: bands of rows
// can go to several threads.
void gfx_scale_bilinear_rgba_rows(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                  int32_t sw, int32_t sh, int32_t src_stride, int32_t dst_stride,
                                  int32_t y0, int32_t y1);
void gfx_scale_bilinear8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                         int32_t sh, int32_t src_stride, int32_t dst_stride);

// Packed dw x dh destination from a source of row length stride (0 = sw), in steps of
// (size - 1) / destination size through img_bilinear_weights; the fourth byte becomes 255.
// A source of one column or row repeats it (its neighbour would carry weight 0 anyway).
void img_scale_bilinear_opaque(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                               int32_t sw, int32_t sh, int32_t stride);

// Plain per-pixel versions; the fast ones above must match them bit for bit.
void gfx_scale_bilinear_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                            int32_t sw, int32_t sh, int32_t src_stride, int32_t dst_stride);
void gfx_scale_bilinear8_ref(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                             int32_t sw, int32_t sh, int32_t src_stride, int32_t dst_stride);
void gfx_scale_bilinear_rgba_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                 int32_t sw, int32_t sh, int32_t src_stride, int32_t dst_stride);
void img_scale_bilinear_opaque_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                   int32_t sw, int32_t sh, int32_t stride);
