/*
 * Forwards to the core generator, so both names share one sequence.
 */
#include "gfx/random.h"

#include "core/rng.h"

int32_t gfx_rand() { return eng_rand(); }
void gfx_srand(uint32_t seed) { eng_srand(seed); }
uint32_t gfx_rand_state() { return eng_rand_state(); }
