// Row kernels of the bilinear resamplers, apart from the code that steps through the picture.
#pragma once
#include <cstdint>

// What a 32-bit bilinear row does with the fourth byte of its destination pixels.
enum class bilinear_alpha : uint8_t { keep, compute, opaque };

// One destination row: column i samples r0/r1 at xs[i] and xs1[i] with the weight cell
// wrow[px[i]].
void bilinear_row32_fast(uint32_t* dst, int32_t dw, const uint32_t* r0, const uint32_t* r1,
                         const int32_t* xs, const int32_t* xs1, const uint8_t* px,
                         const uint8_t (*wrow)[4]);
// As above, the fourth byte weighted like the others.
void bilinear_row32_rgba_fast(uint32_t* dst, int32_t dw, const uint32_t* r0, const uint32_t* r1,
                              const int32_t* xs, const int32_t* xs1, const uint8_t* px,
                              const uint8_t (*wrow)[4]);
// As above, the fourth byte set to 255.
void bilinear_row32_opaque_fast(uint32_t* dst, int32_t dw, const uint32_t* r0,
                                const uint32_t* r1, const int32_t* xs, const int32_t* xs1,
                                const uint8_t* px, const uint8_t (*wrow)[4]);
void bilinear_row8_fast(uint8_t* dst, int32_t dw, const uint8_t* r0, const uint8_t* r1,
                        const int32_t* xs, const int32_t* xs1, const uint8_t* px,
                        const uint8_t (*wrow)[4]);

// The plain per-pixel reference of the 32-bit family. margin: the steps are
// (size - margin) / destination size (2 for the frame scalers, 1 for the opaque one).
// Only destination rows y0 .. y1 - 1 of the whole picture are written (y1 < 0: to the last).
void bilinear32_ref(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                    int32_t sh, int32_t src_stride, int32_t dst_stride, int margin,
                    bilinear_alpha alpha, const uint8_t (*weights)[4], int32_t y0 = 0,
                    int32_t y1 = -1);

// Whole-picture forms for steps of at most one source pixel per destination pixel (enlarging
// and same size), in vector lanes; bit for bit the references above. Sizes and pointers must
// have been checked. False, with nothing written, for a shrinking step.
bool bilinear32_lanes(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                      int32_t sh, int32_t src_stride, int32_t dst_stride, int margin,
                      bilinear_alpha alpha, const uint8_t (*weights)[4], int32_t y0 = 0,
                      int32_t y1 = -1);
// Weights are gfx_bilinear_weights' (the 8-bit reference's) or a table of the same values.
bool bilinear8_lanes(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                     int32_t sh, int32_t src_stride, int32_t dst_stride,
                     const uint8_t (*weights)[4]);
