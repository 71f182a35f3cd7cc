// The random 4x4 block shuffle: one random arrangement of a block's sixteen pixels per call,
// applied to every whole 4x4 block of a frame.
#pragma once
#include <cstdint>

// Sixteen distinct offsets row x screen_width + column (row, column 0..3), drawn by rejection
// from the engine's generator (at least sixteen draws).
void pe_shuffle_4x4_table(int32_t* table);
// dst[block + r x W + c] = src[block + table[4r + c]] for every whole block; the last
// W mod 4 columns and H mod 4 rows of dst are not written. The frames must not overlap.
void pe_shuffle_4x4_apply(uint32_t* dst, const uint32_t* src, const int32_t* table);
void pe_shuffle_4x4_apply_ref(uint32_t* dst, const uint32_t* src, const int32_t* table);
// A fresh table, then the copy.
void pe_shuffle_4x4(uint32_t* dst, const uint32_t* src);
void pe_shuffle_4x4_ref(uint32_t* dst, const uint32_t* src);
