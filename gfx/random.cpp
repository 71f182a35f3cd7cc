#include "gfx/random.h"

namespace {
thread_local uint32_t rand_state = 1;
}

int32_t gfx_rand() {
  rand_state = rand_state * 214013u + 2531011u;
  return static_cast<int32_t>((rand_state >> 16) & 32767u);
}

void gfx_srand(uint32_t seed) { rand_state = seed; }
uint32_t gfx_rand_state() { return rand_state; }
