// TrueType text: texts become 8-bit pictures with five grey levels (0, 64, 128, 192, 255).
// Faces come from the data pack or "dat/" and stay open; every call runs under one lock, so
// render threads may set text at the same time.
#pragma once
#include <cstdint>

#include "gfx/image.h"

constexpr int gfx_ttf_max_fonts = 32;
constexpr int gfx_ttf_max_name = 255;  // longer font names are refused

// Starts the font engine; logs "!! error freetype init !!" and stays unready on failure.
// A second call while ready does nothing.
void gfx_ttf_init();
// Closes every cached face and ends the engine. Afterwards the module is as before
// gfx_ttf_init: calls fail with "!! freetype uninitialised !!" until it is started again.
void gfx_ttf_done();
// 1 when the engine has started.
int gfx_ttf_ready();
// Number of faces in the cache (0..32).
int gfx_ttf_font_count();

// 0: the picture (kind 1) was made; 1 on any failure (logged). wide: two bytes a character,
// low byte first; length in bytes, -1 = up to the first zero byte (one-byte text). size is in
// points at 96 dpi. reuse: draw into the block the record holds when it is large enough (a
// smaller or missing block is replaced); otherwise a block the record holds is released and
// a new zeroed one allocated.
int gfx_ttf_text(const uint8_t* text, bool wide, int32_t length, const char* font, uint8_t size,
                 float advance_factor, float line_factor, image* out, int32_t margin_x,
                 int32_t margin_y, bool reuse);
