// Rearranging kernels: tiles exchanged by a seeded multiply-with-carry sequence, and rows
// sorted by pixel value or by byte. Frames are screen_width x screen_height 32-bit pixels.
#pragma once
#include <cstdint>

// Two 16-bit multiply-with-carry halves (multipliers 36969 and 18000).
struct pe_mwc {
  uint32_t z, w;
};
uint32_t pe_mwc_next(pe_mwc* g);

// The tile grid of a swap: tile size, columns and rows, the widths of a partial last column
// and row (0: none), tile count, swap count and reach.
struct pe_block_grid {
  int32_t tw, th, nx, ny, part_w, part_h;
  int64_t n, swaps;
  int32_t reach;
};
// type 0 square a x a, 1 one-row strips a wide, 2 one-column strips a high; a 16..512,
// m 0..512 (clamped).
pe_block_grid pe_block_swap_grid(int32_t type, int32_t w, int32_t h, int32_t a, int32_t m);
// Fills `out` with the tiles of `in` after the swaps; `table` holds at least the grid's tile
// count (every tile has a pixel, so W x H entries always do). rand type 0 moves along both
// axes, 1 sideways only, 2 up and down only. out and in differ.
void pe_block_swap(uint32_t* out, const uint32_t* in, uint32_t* table, int32_t type, int32_t a, int32_t m,
                   int32_t rand_type, int32_t seed);

// Every row sorted in place: 0 pixels ascending as signed 32-bit values, 1 descending; 2 the
// luma written into every fourth byte, then the row's bytes ascending, 3 descending. Other
// types leave the frame.
void pe_pixel_sort(uint32_t* frame, int32_t type);
void pe_pixel_sort_ref(uint32_t* frame, int32_t type);
