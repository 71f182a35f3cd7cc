// The twister's parameter block and phase, and the per-frame walk it runs, for tests and
// benchmarks.
#pragma once
#include <cstdint>

struct twister_params {
  int32_t pic;   // index into the picture table
  int32_t gain;  // multiplier of the spectrum level, 0..255
  uint8_t fft;   // 1: the spectrum level shifts the picture's columns
  uint8_t spare[3];
};
static_assert(sizeof(twister_params) == 12);

// The phase f shared by every row.
float twister_phase();
void twister_set_phase(float f);
int32_t twister_picture_count();
