#include "app/rng.h"

namespace {
thread_local uint32_t rng_state = 1;
}

uint32_t eng_run_seed = 1;

int32_t eng_rand() {
  rng_state = rng_state * 214013u + 2531011u;
  return static_cast<int32_t>((rng_state >> 16) & 0x7FFF);
}

void eng_srand(uint32_t seed) { rng_state = seed; }
uint32_t eng_rand_state() { return rng_state; }
