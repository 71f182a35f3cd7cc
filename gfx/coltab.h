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
// The dot sprite of colour c (0..31) and size k (0..39), (3k + 8) square, alpha over the colour
// of dotcol.tga as gfx_init read it. Built on its first use (a show draws few of the 1,280, which
// together hold 29 MB), from any thread; null outside the ranges or when memory runs out.
const image* gfx_dot_sprite(int c, int k);
// How many dot sprites exist now (each is made once after gfx_init).
int gfx_dot_sprites_built();

// Start-up of the graphics library. Safe to call again (tests): it rebuilds every table.
void gfx_init();
