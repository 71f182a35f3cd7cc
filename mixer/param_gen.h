// Parameter generators: a beat-locked wave plus a random part, stepped by their owner once per
// frame or tick. The mixer owns five, every post-effect chain six.
#pragma once
#include <cstdint>

struct param_gen {
  int32_t on;    // the owner's switch; the step ignores it
  int32_t wave;  // 0 sine, 1 saw, 2 square, 3..7 triangle
  int32_t rand;  // random amplitude 0..127
  int32_t sin;   // wave amplitude 0..127
  int32_t freq;  // cycles per 32 beats
  int32_t off;   // phase offset in 128ths of the 32-beat cycle
  int32_t len;   // duty: the wave runs in the first (len+1)/128 of a cycle
  int32_t hold;  // outputs change only after hold x scale units of time step
  float phase;
  int32_t hold_count;
  int32_t out1;
  int32_t out2;
  int32_t offset;
  int32_t panel[2];  // kept by the GUI's generator panel
  uint8_t inv;
  uint8_t neg;
};

// Clears the record; freq 8, len 127.
void gen_init(param_gen* g);
// Advances the generator by `dt` units and recomputes both outputs. The beat mode follows
// `clock_tick_count`; with `eng_gen_old` set the generator runs free on its own phase.
void gen_step(param_gen* g, int32_t dt, int32_t scale);
// value + out1 brought into [lo, hi]: wrapped when `wrap` is 1, clamped otherwise.
int32_t gen_apply(int32_t value, const param_gen* g, int32_t lo, int32_t hi, int wrap);

// The level every beat-mode output is scaled by (/ 127); the mixer state's
// `mix_gen_master_level`.
int32_t gen_master_level();
// Pair codes 12, 34 and 56 add generators (1, 2), (3, 4), (5, 6) of the six-generator `set`
// to (x, y), each brought into its range as gen_apply does. Other codes leave the pair.
void gen_apply_pair(int32_t* x, int32_t* y, const param_gen* set, int32_t code, int32_t xlo,
                    int32_t xhi, int32_t ylo, int32_t yhi, int wrap);
