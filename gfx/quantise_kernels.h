// Per-pixel loop of the colour quantiser, apart from its box cutting. `_ref` is the plain
// definition; `_fast` gives the same cells faster.
#pragma once
#include <cstdint>

// Cell number of every pixel (bytes B, G, R, fourth byte ignored):
// ((r >> 3) + 1) x 1089 + ((g >> 3) + 1) x 33 + (b >> 3) + 1.
void quant_cells_ref(const uint8_t* pixels, int32_t count, uint16_t* cells);
void quant_cells_fast(const uint8_t* pixels, int32_t count, uint16_t* cells);
