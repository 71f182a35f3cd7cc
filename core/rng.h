// The engine's random numbers: a 15-bit linear congruential generator with its state per
// thread, so every thread draws its own reproducible sequence.
#pragma once
#include <cstdint>

constexpr int32_t eng_rand_max = 0x7FFF;

// Next value 0..32767: state = state x 214013 + 2531011, result bits 16..30.
int32_t eng_rand();
// The same step on a state the caller holds (a subsystem's own sequence).
int32_t eng_rand_r(uint32_t* state);
void eng_srand(uint32_t seed);
uint32_t eng_rand_state();

// The seed of the current engine run (fixed to 1 while frames are exported); render workers
// seed themselves from it.
extern uint32_t eng_run_seed;
