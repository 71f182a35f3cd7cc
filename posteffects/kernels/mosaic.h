// Mosaic kernels: blocks and runs of one colour, fixed 8 / 16 blocks flat, and the bilinear
// kinds through pe_bilinear_weights. Frames are w x h 32-bit pixels.
#pragma once
#include <cstdint>

// Kind 0 s x s blocks, 1 runs of s along rows, 2 runs of s down columns, each pixel taking its
// block's or run's first pixel (all four bytes); the last blocks are cut short by the frame.
// Another kind, or s below 2, changes nothing. In place.
void pe_mosaic_run(uint32_t* frame, int32_t w, int32_t h, int32_t kind, int32_t s);
void pe_mosaic_run_ref(uint32_t* frame, int32_t w, int32_t h, int32_t kind, int32_t s);

// Whole B x B blocks take their top-left pixel; columns and rows past the last whole block are
// left as they are. In place.
void pe_mosaic_flat(uint32_t* frame, int32_t w, int32_t h, int32_t block);
void pe_mosaic_flat_ref(uint32_t* frame, int32_t w, int32_t h, int32_t block);

// B x B blocks (8 or 16) blended from four corner values per byte B, G, R into dst; the fourth
// byte of dst is kept. smooth 0: the top-left pixels of the block and its right, lower and
// lower-right neighbours, samples clamped to the last column and row; smooth 1: the means of
// the block's four quadrants (samples of a partial block clamped likewise). Partial blocks at
// the right and bottom are clipped to the frame. dst and src must differ.
void pe_mosaic_bilinear(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t block, int32_t smooth);
// pe_mosaic_bilinear's AVX2 row form (on by default where the processor has it); off, the plain
// vector form runs. Returns whether the AVX2 form is now in use.
bool pe_mosaic_set_avx2(bool on);
void pe_mosaic_bilinear_ref(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t block,
                            int32_t smooth);

// The stage-facing forms on screen_width x screen_height: in place, or through the stage's
// work frame, which is then exchanged with *frame.
void pe_mosaic_kernel(uint32_t** frame, int32_t kind, int32_t size);
void pe_mosaic_block8(uint32_t** frame);
void pe_mosaic_block16(uint32_t** frame);
void pe_mosaic8_interpol(uint32_t** frame, int32_t stage);
void pe_mosaic8_smooth(uint32_t** frame, int32_t stage);
void pe_mosaic16_interpol(uint32_t** frame, int32_t stage);
void pe_mosaic16_smooth(uint32_t** frame, int32_t stage);
