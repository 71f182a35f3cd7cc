// Row kernels of the bilinear resamplers, apart from the code that steps through the picture.
#pragma once
#include <cstdint>

// One destination row: column i samples r0/r1 at xs[i] and xs1[i] with the weight cell
// wrow[px[i]].
void bilinear_row32_fast(uint32_t* dst, int32_t dw, const uint32_t* r0, const uint32_t* r1,
                         const int32_t* xs, const int32_t* xs1, const uint8_t* px,
                         const uint8_t (*wrow)[4]);
void bilinear_row8_fast(uint8_t* dst, int32_t dw, const uint8_t* r0, const uint8_t* r1,
                        const int32_t* xs, const int32_t* xs1, const uint8_t* px,
                        const uint8_t (*wrow)[4]);
