// OFFSET's per-frame look-up: dst pixel i := the 32-bit value at byte offset map[i] of src
// (src_pixels pixels); an offset outside the source gives 0. The fast form checks four offsets
// at once and keeps four look-ups in flight.
#pragma once
#include <cstdint>

void pe_offset_remap(const uint32_t* src, int64_t src_pixels, uint32_t* dst, const int32_t* map, int64_t n);
void pe_offset_remap_ref(const uint32_t* src, int64_t src_pixels, uint32_t* dst, const int32_t* map, int64_t n);
