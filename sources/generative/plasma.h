// The "plasma" source: two 1920 x 1920 tables of summed sine waves seen through windows that
// glide with the engine clock, added under every pixel and mapped through a two-colour ramp.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

constexpr int32_t plasma_side = 1920;

struct plasma_waves {
  float s1x, s2x, s1y, s2y;  // start phases, radians
  float p1x, p2x, p1y, p2y;  // phase steps, radians per pixel
};

struct plasma_params {
  int32_t from_b, from_g, from_r;
  int32_t to_b, to_g, to_r;
  int32_t l1_tx, l1_ty;  // ms, 200..20000
  int32_t l2_tx, l2_ty;
  plasma_waves w1, w2;
  uint8_t gen1_request, gen2_request;
};

constexpr int32_t plasma_period_min = 200;
constexpr int32_t plasma_period_max = 20000;

int plasma_proc(int32_t msg, source_ctx* ctx);

// Fills one plasma_side x plasma_side table: 64 + 16 (sin ax + sin bx + sin ay + sin by).
void plasma_table_fill(uint8_t* table, const plasma_waves& w);
// The 257-entry ramp from one colour towards the other; entry 256 repeats entry 255.
void plasma_palette(const plasma_params& p, uint32_t* pal);
// Window corners of both layers at time t for a w x h frame, each within 0..1919.
void plasma_corners(const plasma_params& p, int32_t t, int32_t w, int32_t h, int32_t* x1,
                    int32_t* y1, int32_t* x2, int32_t* y2);
// Built-in waves the tables start from.
extern const plasma_waves plasma_init_waves[2];
