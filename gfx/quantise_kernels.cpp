/*
 * Maps 4-byte pixels to 16-bit histogram cell numbers, as a plain reference loop and as a
 * word-at-a-time loop that must agree with it.
 */
#include "gfx/quantise_kernels.h"

#include <cstring>

#include "gfx/kernel_clones.h"

void quant_cells_ref(const uint8_t* pixels, int32_t count, uint16_t* cells) {
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels + static_cast<int64_t>(i) * 4;
    const int32_t b = p[0], g = p[1], r = p[2];
    cells[i] = static_cast<uint16_t>(((r >> 3) + 1) * 1089 + ((g >> 3) + 1) * 33 + (b >> 3) + 1);
  }
}

// Whole 32-bit words and a constant offset (1089 + 33 + 1) so the loop vectorises.
SORM_CLONES void quant_cells_fast(const uint8_t* pixels, int32_t count, uint16_t* cells) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, pixels + static_cast<int64_t>(i) * 4, 4);
    const uint32_t b = (v >> 3) & 31, g = (v >> 11) & 31, r = (v >> 19) & 31;
    // White gives 31 x 1089 + 31 x 33 + 31 + 1123 = 35936, the last of the 35937 cells, so 16 bits
    // are enough.
    cells[i] = static_cast<uint16_t>(r * 1089 + g * 33 + b + 1123);
  }
}
