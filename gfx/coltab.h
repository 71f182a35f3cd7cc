// The colour table every opacity blend goes through, and the library's fixed tables,
// built once by gfx_init.
#pragma once
#include <cstdint>

#include "gfx/coltab_formula.h"
#include "gfx/image.h"

constexpr int coltab_rows = 384;
// coltab[row * 256 + value]. Rows 0..127 are the blend levels; row 256 + k repeats row 127 - k.
extern uint8_t* coltab;
// Cell (fy, fx) at fy * 16 + fx: weights of (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1).
extern uint8_t gfx_bilinear_weights[256][4];
extern double gfx_factorials[33];
// 36 x 27 icon pixel -> index into an 80 x 60 thumbnail; built by gfx_init, GUI or not.
extern int32_t* gfx_icon_remap;
extern image gfx_dot_colours;
extern image gfx_dot_sprites[32][40];  // [colour][size], size k is (3k + 8) square

// Start-up of the graphics library. Safe to call again (tests): it rebuilds every table.
void gfx_init();
