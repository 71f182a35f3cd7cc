#include "core/rng.h"

// One generator for the whole engine, its state per thread: a seeded run draws one
// reproducible sequence per thread, and the graphics library's names share it.
namespace {
thread_local uint32_t rand_state = 1;
}

uint32_t eng_run_seed = 1;

int32_t eng_rand_r(uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return static_cast<int32_t>((*state >> 16) & 32767u);
}

int32_t eng_rand() { return eng_rand_r(&rand_state); }

void eng_srand(uint32_t seed) { rand_state = seed; }
uint32_t eng_rand_state() { return rand_state; }
