// Per-pixel loop of GIF frame composition, apart from the placement and clipping. `_ref` is the
// plain definition; `_fast` gives the same pixels faster.
#pragma once
#include <cstdint>

// Draws one row of colour indices: dst[i] = colours[idx[i]], except where idx[i] equals
// `transparent` (-1: none), which leaves dst[i] as it was. `colours` has 256 entries.
void gif_row_draw_ref(uint32_t* dst, const uint8_t* idx, int32_t n, const uint32_t* colours,
                      int32_t transparent);
void gif_row_draw_fast(uint32_t* dst, const uint8_t* idx, int32_t n, const uint32_t* colours,
                       int32_t transparent);
