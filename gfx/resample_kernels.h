// Row kernels of the box resamplers and the doubler, apart from the code that walks rows.
#pragma once
#include <cstdint>

// Column i averages r0/r1 at x0[i] and x1[i]. rgba: the fourth byte averaged too, else kept.
void box4_row32_fast(uint32_t* dst, int32_t dw, const uint32_t* r0, const uint32_t* r1,
                     const int32_t* x0, const int32_t* x1, bool rgba);
void box4_row8_fast(uint8_t* dst, int32_t dw, const uint8_t* r0, const uint8_t* r1,
                    const int32_t* x0, const int32_t* x1);
void box4_row_grey8_fast(uint32_t* dst, int32_t dw, const uint8_t* r0, const uint8_t* r1,
                         const int32_t* x0, const int32_t* x1);
// Column i sums rows r[0..3] at xs[4i .. 4i + 3].
void box16_row32_fast(uint32_t* dst, int32_t dw, const uint32_t* const r[4], const int32_t* xs);
void box16_row8_fast(uint8_t* dst, int32_t dw, const uint8_t* const r[4], const int32_t* xs);
// 640 pixels from 320: copies at even columns, halves of neighbours at odd ones, the last
// column a second copy.
void upscale2x_row_fast(uint32_t* dst, const uint32_t* src);
// n pixels each the halves of a and b added (B, G, R; the fourth byte kept).
void halves_row_fast(uint32_t* dst, const uint32_t* a, const uint32_t* b, int32_t n);
