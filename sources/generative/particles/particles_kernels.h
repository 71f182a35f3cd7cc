// The particles source's hot loops. The pieces' integration, the tick's: every moving piece
// takes one step a millisecond, each step a sine and a cosine of both its turning angles. Then
// the reveal's alpha, set for every canvas pixel while the picture shows.
#pragma once
#include <cstdint>

#include "sources/generative/particles/particles.h"

// `steps` steps of one piece at `elapsed` ms, as written: the library's sine and cosine.
void particles_steps_ref(particles_piece* p, int32_t steps, int32_t elapsed);
// The same for the n pieces named by `index`, four side by side, bit for bit the plain steps:
// a short sine whose error is bounded decides every float it can prove, and a step whose
// rounding falls too near a float's edge to prove is taken again the plain way.
void particles_steps(particles_piece* pieces, const int32_t* index, int32_t n, int32_t steps,
                     int32_t elapsed);
// The same four or eight side by side (eight where the machine has 512-bit registers, else
// four), and whether it has.
void particles_steps_lanes(particles_piece* pieces, const int32_t* index, int32_t n, int32_t steps,
                           int32_t elapsed, int32_t lanes);
bool particles_wide_steps();
// The short sine and cosine of four angles (|x| up to particles_fast_angle), within
// 2^-50 of the library's; exposed for the test that holds it to that bound.
constexpr double particles_fast_angle = 65536.0;
void particles_sincos4(const double* x, double* s, double* c);

// The reveal's alpha: byte 3 of each of n pixels (4 bytes a pixel) set to table[level[i]], the
// other bytes untouched. The fast form takes 64 levels a time where the machine has byte
// permutes (AVX-512 VBMI), else the plain loop.
void particles_alpha_from_levels_ref(uint8_t* px, const uint8_t* level, int64_t n, const uint8_t* table);
void particles_alpha_from_levels(uint8_t* px, const uint8_t* level, int64_t n, const uint8_t* table);
