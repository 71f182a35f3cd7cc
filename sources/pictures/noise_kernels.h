// The noise source's row blend: each colour byte of the work row becomes
// old_row[work byte] + new_row[picture byte], modulo 256; the fourth byte is kept. An 8-bit
// picture gives its byte to all three channels. old_row and new_row are colour-table rows.
#pragma once
#include <cstdint>

void noise_blend_row(uint32_t* work, const uint8_t* picture, uint8_t kind, int32_t n,
                     const uint8_t* old_row, const uint8_t* new_row);
void noise_blend_row_ref(uint32_t* work, const uint8_t* picture, uint8_t kind, int32_t n,
                         const uint8_t* old_row, const uint8_t* new_row);

// The same blend for a 32-bit picture where the two rows are the colour table's rule
// (coltab_formula) at levels old_level and new_level (0..255): arithmetic instead of reads,
// 16 bytes at a time. Same bytes as noise_blend_row_ref over those rows.
void noise_blend_row_levels(uint32_t* work, const uint8_t* picture, int32_t n, int32_t old_level,
                            int32_t new_level);
