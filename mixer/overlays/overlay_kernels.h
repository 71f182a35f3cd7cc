// Per-pixel kernels of the overlay generators, apart from the code that drives them.
#pragma once
#include <cstdint>

// Moves byte `chan_a` (0 blue, 1 green, 2 red) of every pixel s pixels left and byte `chan_b`
// s pixels right, in place, row by row; the s pixels each move uncovers take the mirror image
// of their neighbours. s is clamped to 0..w - 1. The other bytes are never touched.
void overlay_rgb_split_rows(uint32_t* frame, int32_t w, int32_t h, int32_t s, int chan_a,
                            int chan_b);
// The same, one byte at a time as the moves are defined (tests compare the two). Channel A
// moves over the whole frame first, then channel B.
void overlay_rgb_split_rows_ref(uint32_t* frame, int32_t w, int32_t h, int32_t s, int chan_a,
                                int chan_b);
