// The noise source's row blend: each colour byte of the work row becomes
// old_row[work byte] + new_row[picture byte], modulo 256; the fourth byte is kept. An 8-bit
// picture gives its byte to all three channels. old_row and new_row are colour-table rows.
#pragma once
#include <cstdint>

void noise_blend_row(uint32_t* work, const uint8_t* picture, uint8_t kind, int32_t n,
                     const uint8_t* old_row, const uint8_t* new_row);
void noise_blend_row_ref(uint32_t* work, const uint8_t* picture, uint8_t kind, int32_t n,
                         const uint8_t* old_row, const uint8_t* new_row);
