// The library's pseudo-random numbers: a 15-bit linear congruential generator whose state
// is per thread, so render threads never disturb each other and a seeded run repeats.
#pragma once
#include <cstdint>

// s = s x 214013 + 2531011 (mod 2^32); returns (s >> 16) & 32767.
int32_t gfx_rand();
void gfx_srand(uint32_t seed);
uint32_t gfx_rand_state();
