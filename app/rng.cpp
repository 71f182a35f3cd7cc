#include "app/rng.h"

#include "gfx/random.h"

// One generator for the whole engine: the engine's names share the graphics library's
// per-thread state, so a seeded run draws one reproducible sequence per thread.
uint32_t eng_run_seed = 1;

int32_t eng_rand() { return gfx_rand(); }
void eng_srand(uint32_t seed) { gfx_srand(seed); }
uint32_t eng_rand_state() { return gfx_rand_state(); }
