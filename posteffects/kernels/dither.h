// DITHER's pixel work: the threshold matrices, their contraction toward mid-grey and the
// two-colour pass over the frame.
#pragma once
#include <cstdint>

// The matrix of `type` (0 4x4 ordered, 1 4x4 clustered, 2 8x8 dot, 3 16x16 dot, 4 16x16 random
// drawn now from the thread's generator) into m (256 bytes, rows of `side` entries), each entry
// u contracted to 128 + (128 - level) x (u - 128) / 128 (level 0..128). Returns the side
// (4, 8 or 16), or 0 for another type (m untouched).
int32_t pe_dither_matrix(int32_t type, int32_t level, uint8_t* m);
// Every pixel of the W x H frame becomes `high` where (B + G + R) / 3 > m[y mod side][x mod
// side], else `low` (whole pixels). side 4, 8 or 16; another side changes nothing.
void pe_dither_kernel(uint32_t* frame, const uint8_t* m, int32_t side, uint32_t high, uint32_t low);
void pe_dither_kernel_ref(uint32_t* frame, const uint8_t* m, int32_t side, uint32_t high, uint32_t low);
