// Squeezed row bands: a row redrawn as a centred band between black margins, sampled from the
// left part of one of two source rows; the wave form picks every row's margin so that a growing
// amount carries the picture from the first source over to the second.
#pragma once
#include <cstdint>

// Band from a while m < W/2, from b while m > W/2; m = 0 copies a, m = W copies b, and a
// margin below 0 or above W leaves the row black. dst never overlaps a or b.
void pe_row_squeeze(uint32_t* dst, const uint32_t* a, const uint32_t* b, int32_t m);
void pe_row_squeeze_ref(uint32_t* dst, const uint32_t* a, const uint32_t* b, int32_t m);

// Every row y as pe_row_squeeze with a margin from a sine of (H - y) and a slope growing with
// amount (>= 0; amount 0 copies a).
void pe_wave_squeeze(uint32_t* dst, const uint32_t* a, const uint32_t* b, int32_t amount);
void pe_wave_squeeze_ref(uint32_t* dst, const uint32_t* a, const uint32_t* b, int32_t amount);
// Row y's margin, clamped to 0..W (shared by both forms).
int32_t pe_wave_squeeze_margin(int32_t y, int32_t amount);
