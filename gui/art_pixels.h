// Pixel helpers for the small pictures drawn in code (tabs, icons, strips, page marks): every
// write is clipped to the picture; an 8-bit picture takes the colour's low byte, a 32-bit one
// the colour made opaque.
#pragma once
#include <cstdint>

#include "gfx/image.h"

void gui_art_put(image* p, int32_t x, int32_t y, uint32_t c);
void gui_art_fill(image* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c);
// The one-pixel outline of the w x h rectangle at (x, y).
void gui_art_frame(image* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c);
// Every pixel within r of (cx, cy).
void gui_art_disc(image* p, int32_t cx, int32_t cy, int32_t r, uint32_t c);
// Text in the proportional 6 x 6 font; a glyph that does not fit whole is left out.
void gui_art_text(image* p, int32_t x, int32_t y, uint32_t c, const char* t);
